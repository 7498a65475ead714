/*
 * Cuts and joins paths as text, without asking the file system. Both scans run backwards, so the
 * last delimiter or dot decides.
 */
#include "compose/paths.h"

namespace velmoran::compose {

std::string_view FileNamePart(std::string_view path) noexcept {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsPathDelimiter(path[i - 1])) return path.substr(i);
  }
  return path;
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  // Without a dot in the last part, the whole path is kept.
  std::size_t keep = path.size();
  for (std::size_t i = path.size(); i > 0; --i) {
    const char c = path[i - 1];
    if (c == '.') {
      keep = i - 1;
      break;
    }
    // A dot further left belongs to a folder: "/my.src/prog" keeps it.
    if (IsPathDelimiter(c)) break;
  }
  std::string result;
  result.reserve(keep + ext.size());
  result.append(path.substr(0, keep));
  result.append(ext);
  return result;
}

std::string OutputPath(std::string_view sourcePath, std::string_view outputDirectory,
                       std::string_view targetPath) {
  if (outputDirectory.empty()) return std::string(targetPath);
  std::string path;
  // "/src/a.pas" with folder "out" and target "/src/a.exe" gives "/src/out/a.exe".
  if (!IsPathDelimiter(outputDirectory.front())) {
    path = sourcePath.substr(0, sourcePath.size() - FileNamePart(sourcePath).size());
  }
  path += outputDirectory;
  if (!IsPathDelimiter(path.back())) path += '/';
  path += FileNamePart(targetPath);
  return path;
}

}  // namespace velmoran::compose
