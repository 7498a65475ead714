/*
 * Expands a path's macros in one pass from left to right, appending literal text and values to a
 * separate output. Values are not scanned again, so a "$(" inside a folder name stays literal. One
 * macro without a value fails the whole text, and no half-expanded path comes back.
 */
#include "shell/lazarus_macros.h"

#include "base/text.h"

namespace velmoran::shell {
namespace {

// The IDE's $(SrcOS): the source family of the target OS.
std::string SourceOs(std::string_view os) {
  if (os.starts_with("win") || os == "wince") return "win";
  if (os == "linux" || os == "freebsd" || os == "openbsd" || os == "netbsd" || os == "darwin" ||
      os == "solaris" || os == "haiku" || os == "android" || os == "aix" || os == "dragonfly")
    return "unix";
  return std::string(os);
}

// $(ProjPath) ends with a separator in the IDE; a path that adds its own
// ("$(ProjPath)/lib") would get two.
void AppendFolder(std::string& out, std::string_view folder, std::string_view rest) {
  out += folder;
  // `rest` is what follows the macro: for folder "/p", both "$(ProjPath)lib" and "$(ProjPath)/lib"
  // give "/p/lib", and a macro at the very end gets no separator.
  if (!rest.starts_with('/') && !rest.starts_with('\\') && !rest.empty() && !folder.ends_with('/')) out += '/';
}

}  // namespace

std::optional<std::string> ExpandLazarusMacros(std::string_view text, const LazarusMacros& macros) {
  std::string out;
  while (!text.empty()) {
    const std::size_t start = text.find("$(");
    // With no further "$(", `start` is npos and this copies the whole tail before the loop ends.
    out += text.substr(0, start);
    if (start == std::string_view::npos) break;
    const std::size_t close = text.find(')', start);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(start + 2, close - start - 2);
    // Moved past the macro before the branches below, because AppendFolder must see the text after
    // it.
    text = text.substr(close + 1);
    if (base::EqualsNoCase(name, "TargetOS")) {
      out += macros.target.os;
    } else if (base::EqualsNoCase(name, "TargetCPU")) {
      out += macros.target.cpu;
    } else if (base::EqualsNoCase(name, "SrcOS")) {
      out += SourceOs(macros.target.os);
    } else if (base::EqualsNoCase(name, "ProjPath") && !macros.projectFolder.empty()) {
      AppendFolder(out, macros.projectFolder, text);
    } else if (base::EqualsNoCase(name, "ProjOutDir") && !macros.projectOutputFolder.empty()) {
      AppendFolder(out, macros.projectOutputFolder, text);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace velmoran::shell
