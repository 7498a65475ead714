/*
 * Picks the linked file's name out of a compiler's output line, makes it a full path and tests
 * whether that lies under a folder.
 */
#include "shell/built_program.h"

#include <filesystem>

namespace velmoran::shell {

std::optional<std::string_view> LinkedFile(std::string_view line) noexcept {
  if (line.starts_with('(')) {
    // "(9015) Linking bin/Hello" loses everything through ") ".
    const std::size_t close = line.find(") ");
    if (close == std::string_view::npos) return std::nullopt;
    line.remove_prefix(close + 2);
  }
  constexpr std::string_view kLinking = "Linking ";
  if (!line.starts_with(kLinking) || line.size() == kLinking.size()) return std::nullopt;
  line.remove_prefix(kLinking.size());
  // A CR LF line end leaves its CR.
  if (line.ends_with('\r')) line.remove_suffix(1);
  // "Linking " followed by a lone CR gets this far with no name left.
  if (line.empty()) return std::nullopt;
  return line;
}

std::string FromFolder(std::string_view file, const std::string& folder) {
  if (file.starts_with('/') || folder.empty()) return std::string(file);
  return folder.back() == '/' ? folder + std::string(file) : folder + "/" + std::string(file);
}

// Neither path has to exist in full; a failed lookup counts as outside.
bool InsideFolder(const std::string& path, const std::string& folder) {
  std::error_code error;
  const std::filesystem::path real = std::filesystem::weakly_canonical(path, error);
  if (error) return false;
  const std::filesystem::path home = std::filesystem::weakly_canonical(folder, error);
  if (error) return false;
  auto p = real.begin();
  for (auto h = home.begin(); h != home.end(); ++h, ++p) {
    // A trailing separator gives an empty last element.
    if (h->empty()) break;
    // Comparing whole elements keeps /a/bc out of /a/b.
    if (p == real.end() || *p != *h) return false;
  }
  // The folder itself is not inside itself.
  return p != real.end();
}

}  // namespace velmoran::shell
