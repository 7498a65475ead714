#include "shell/message_files.h"

#include "console/launch.h"
#include "shell/files.h"

namespace velmoran::shell {

bool IsWindowsDrivePath(std::string_view path) noexcept {
  if (path.size() < 3 || path[1] != ':' || (path[2] != '\\' && path[2] != '/')) return false;
  const char drive = path[0];
  return (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
}

namespace {

// A path as a compiler printed it, in Linux form: a drive path through
// `mapper`, backslashes as separators otherwise, without a leading "./"
// (the same file, and a name that ends another path the same way).
std::optional<std::string> LinuxForm(std::string_view path, const WindowsPathMapper& mapper) {
  if (IsWindowsDrivePath(path)) return mapper ? mapper(path) : std::nullopt;
  std::string converted(path);
  for (char& c : converted) {
    if (c == '\\') c = '/';
  }
  while (converted.starts_with("./")) converted.erase(0, 2);
  return converted;
}

// A drive path comes here as it is where no mapping is needed (Windows).
bool IsWhole(const std::string& path) { return (!path.empty() && path.front() == '/') || IsWindowsDrivePath(path); }

// `path` taken from `folder` unless it is whole.
std::string From(const std::string& folder, const std::string& path) {
  return IsWhole(path) ? path : folder + '/' + path;
}

std::string FolderOf(const std::string& path) {
  // A Windows path (a drive's, a share's) may be written with backslashes.
  const bool windows = IsWindowsDrivePath(path) || path.starts_with("\\\\");
  const std::size_t slash = windows ? path.find_last_of("/\\") : path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Whether `path` names the file printed as `name`: the same path, or one
// that ends in it after a folder separator.
bool EndsInName(const std::string& path, const std::string& name) {
  if (path == name) return true;
  return path.size() > name.size() && path.ends_with(name) && path[path.size() - name.size() - 1] == '/';
}

std::optional<std::string> Existing(const std::string& candidate) {
  if (!FileExistsDated(candidate)) return std::nullopt;
  return ResolveLetterCase(candidate);
}

}  // namespace

std::optional<std::string> LocateMessageFile(std::string_view file, const MessageFileSearch& search,
                                             const WindowsPathMapper& mapper) {
  const std::optional<std::string> name = LinuxForm(file, mapper);
  if (!name || name->empty()) return std::nullopt;
  if (IsWhole(*name)) return Existing(*name);

  const std::string sourceFolder = FolderOf(search.sourcePath);
  // The compiled files in Linux form, whole, latest first.
  std::vector<std::string> compiled;
  for (auto it = search.compiledFiles.rbegin(); it != search.compiledFiles.rend(); ++it) {
    const std::optional<std::string> path = LinuxForm(*it, mapper);
    if (path && !path->empty()) compiled.push_back(From(sourceFolder, *path));
  }
  for (const std::string& path : compiled) {
    // The compiler said which file it was; another of the same name would
    // be the wrong one.
    if (EndsInName(path, *name)) return Existing(path);
  }

  if (auto found = Existing(From(sourceFolder, *name))) return found;
  for (const std::vector<std::string>* folders : {&search.unitFolders, &search.includeFolders}) {
    for (const std::string& entry : *folders) {
      const std::optional<std::string> folder = LinuxForm(entry, mapper);
      if (!folder || folder->empty()) continue;
      if (auto found = Existing(From(From(sourceFolder, *folder), *name))) return found;
    }
  }
  for (const std::string& path : compiled) {
    if (auto found = Existing(From(FolderOf(path), *name))) return found;
  }
  return std::nullopt;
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

}  // namespace velmoran::shell
