/*
 * Turns a file name from a compiler message into a path on this system, and an editor command into
 * an argument list. LocateMessageFile hands drive paths to its mapper, a role MapThroughWinePrefix
 * fits, and takes other relative names from the source's folder. EditorArguments puts a path, line
 * and column into the command's placeholders.
 */
#include "ui/message_files.h"

#include "console/launch.h"
#include "console/wine_paths.h"
#include "shell/files.h"

namespace velmoran::ui {

// The separator after the colon is required: "C:a.pas" is relative to the drive's current folder
// and does not count.
bool IsWindowsDrivePath(std::string_view path) noexcept {
  if (path.size() < 3 || path[1] != ':' || (path[2] != '\\' && path[2] != '/')) return false;
  const char drive = path[0];
  return (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
}

std::optional<std::string> MapThroughWinePrefix(std::string_view windowsPath) {
  return console::ToLinuxPath(windowsPath, console::ReadWineDrives(console::WinePrefix()));
}

std::optional<std::string> LocateMessageFile(std::string_view file, const std::string& sourcePath,
                                             const WindowsPathMapper& mapper) {
  std::string path;
  if (IsWindowsDrivePath(file)) {
    std::optional<std::string> mapped = mapper ? mapper(file) : std::nullopt;
    // A drive path without a mapper or a mapping gives no result; it is never tried as a relative
    // name.
    if (!mapped) return std::nullopt;
    path = std::move(*mapped);
  } else {
    path.assign(file);
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    if (path.empty() || path.front() != '/') {
      // With the source /p/main.pas, "..\inc\a.inc" becomes /p/../inc/a.inc. A source without a
      // slash gives the folder ".".
      const std::size_t slash = sourcePath.find_last_of('/');
      const std::string folder = slash == std::string::npos ? std::string(".") : sourcePath.substr(0, slash);
      path = folder + '/' + path;
    }
  }
  return shell::ResolveLetterCase(path);
}

std::vector<std::string> EditorArguments(std::string_view command, const std::string& file,
                                         std::uint32_t line, std::uint32_t column) {
  const std::string lineText = std::to_string(line == 0 ? 1 : line);
  const std::string columnText = std::to_string(column == 0 ? 1 : column);
  std::vector<std::string> arguments = console::SplitWindowsCommandLine(command);
  for (std::string& argument : arguments) {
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
        default: out += argument[i]; continue;  // not a placeholder: kept as written
      }
      ++i;
    }
    argument = std::move(out);
  }
  return arguments;
}

}  // namespace velmoran::ui
