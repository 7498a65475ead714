/*
 * Turns the file name of a compiler message into a Linux path, and an editor command into an
 * argument list. `LocateMessageFile` passes the name and each search folder it tries through
 * `LinuxForm`, which leaves drive paths to the mapper and only swaps separators in the rest.
 * Relative names are then tested on disk, beside the source first. `EditorArguments` touches no
 * disk and takes its path as given.
 */
#include "ui/run/message_files.h"

#include "console/launch.h"
#include "console/wine_paths.h"
#include "shell/files.h"

namespace velmoran::ui {

bool IsWindowsDrivePath(std::string_view path) noexcept {
  // The size test comes first so that the indexing stays in range. "C:a.pas" has no separator
  // after the colon, so it does not count as a drive path.
  if (path.size() < 3 || path[1] != ':' || (path[2] != '\\' && path[2] != '/')) return false;
  const char drive = path[0];
  return (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
}

std::optional<std::string> MapThroughWinePrefix(std::string_view windowsPath) {
  return console::ToLinuxPath(windowsPath, console::ReadWineDrives(console::WinePrefix()));
}

namespace {

// A path as a compiler printed it, in Linux form: a drive path through
// `mapper`, backslashes as separators otherwise.
std::optional<std::string> LinuxForm(std::string_view path, const WindowsPathMapper& mapper) {
  // Calling an empty `std::function` would throw, so without a mapper a drive path counts as
  // unmapped.
  if (IsWindowsDrivePath(path)) return mapper ? mapper(path) : std::nullopt;
  std::string converted(path);
  for (char& c : converted) {
    if (c == '\\') c = '/';
  }
  return converted;
}

}  // namespace

std::optional<std::string> LocateMessageFile(std::string_view file, const std::string& sourcePath,
                                             const WindowsPathMapper& mapper,
                                             const std::vector<std::string>& searchFolders) {
  std::optional<std::string> path = LinuxForm(file, mapper);
  if (!path) return std::nullopt;
  if (path->empty() || path->front() != '/') {
    const std::size_t slash = sourcePath.find_last_of('/');
    // For "/a.pas" the slash is at 0 and the folder is empty, which still gives "/name" below.
    const std::string folder = slash == std::string::npos ? std::string(".") : sourcePath.substr(0, slash);
    const std::string besideSource = folder + '/' + *path;
    if (shell::FileExistsDated(besideSource)) return shell::ResolveLetterCase(besideSource);
    for (const std::string& entry : searchFolders) {
      const std::optional<std::string> searched = LinuxForm(entry, mapper);
      // An empty entry would turn the candidate into "/name", a file in the root folder.
      if (!searched || searched->empty()) continue;
      const std::string candidate = *searched + '/' + *path;
      if (shell::FileExistsDated(candidate)) return shell::ResolveLetterCase(candidate);
    }
    // Nothing was found, so the result is only the expected place; a returned path does not prove
    // that the file exists.
    return shell::ResolveLetterCase(besideSource);
  }
  return shell::ResolveLetterCase(*path);
}

std::vector<std::string> EditorArguments(std::string_view command, const std::string& file,
                                         std::uint32_t line, std::uint32_t column) {
  const std::string lineText = std::to_string(line == 0 ? 1 : line);
  const std::string columnText = std::to_string(column == 0 ? 1 : column);
  std::vector<std::string> arguments = console::SplitWindowsCommandLine(command);
  for (std::string& argument : arguments) {
    // Built apart from `argument`, so inserted text is never scanned again: a file name containing
    // %l keeps it.
    std::string out;
    out.reserve(argument.size() + file.size());
    for (std::size_t i = 0; i < argument.size(); ++i) {
      if (argument[i] != '%' || i + 1 == argument.size()) {
        out += argument[i];
        continue;
      }
      switch (argument[i + 1]) {
        case 'f': out += file; break;
        case 'l': out += lineText; break;
        case 'c': out += columnText; break;
        case '%': out += '%'; break;
        // `continue` skips the `++i` below, so the next character is handled on its own turn.
        default: out += argument[i]; continue;  // not a placeholder: kept as written
      }
      ++i;
    }
    argument = std::move(out);
  }
  return arguments;
}

}  // namespace velmoran::ui
