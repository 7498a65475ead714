/*
 * Maps paths between Linux and a Wine prefix's drive letters by text alone, whether or not the
 * files exist; only ReadWineDrives looks at the disk. It turns the prefix's links into a drive
 * list, which the conversions then take as a parameter, so no state is shared. They rely on the
 * form it gives: upper-case letters and roots without a trailing slash. ToWindowsParams finds the
 * paths in a parameter string and hands each to ToWindowsPath.
 */
#include "console/wine_paths.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace velmoran::console {

namespace {

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }
bool IsAsciiLetter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Upper(char c) noexcept { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The length of `root` when it holds `path` (on a component boundary), else 0.
std::size_t MatchLength(std::string_view path, const std::string& root) noexcept {
  // Needs its own case: the boundary check below would look for a second slash after "/" and
  // refuse "/src".
  if (root == "/") return 1;
  if (!path.starts_with(root)) return 0;
  // Keeps "/home/me" from claiming "/home/meg/a.pas": the byte after the root must be a slash,
  // unless the path ends there.
  if (path.size() != root.size() && path[root.size()] != '/') return 0;
  return root.size();
}

}  // namespace

WineDrives DefaultWineDrives() { return {{'Z', "/"}}; }

std::string ToWindowsPath(std::string_view linuxPath, const WineDrives& drives) {
  if (!linuxPath.starts_with('/')) return std::string(linuxPath);
  const WineDrive* best = nullptr;
  std::size_t bestLength = 0;
  for (const WineDrive& d : drives) {
    const std::size_t length = MatchLength(linuxPath, d.root);
    // Being strict, this keeps the first of two drives with equal roots, and a length of 0 never
    // wins. With C: at "/p/drive_c" and Z: at "/", "/p/drive_c/a.pas" matches 10 against 1 and
    // becomes "C:\a.pas".
    if (length > bestLength) best = &d, bestLength = length;
  }
  if (best == nullptr) return std::string(linuxPath);
  std::string out{best->letter, ':'};
  // The root "/" keeps its slash as the drive's backslash.
  std::string_view rest = linuxPath.substr(best->root == "/" ? 0 : bestLength);
  // The path was the drive's root itself; without the slash the result would be a bare "C:", which
  // names no folder from the root.
  if (rest.empty()) rest = "/";
  for (const char c : rest) out.push_back(c == '/' ? '\\' : c);
  return out;
}

std::optional<std::string> ToLinuxPath(std::string_view windowsPath, const WineDrives& drives) {
  if (windowsPath.size() < 2 || !IsAsciiLetter(windowsPath[0]) || windowsPath[1] != ':') return std::nullopt;
  std::string_view rest = windowsPath.substr(2);
  if (!rest.empty() && rest[0] != '\\' && rest[0] != '/') return std::nullopt;  // relative to a drive's folder
  const auto drive = std::find_if(drives.begin(), drives.end(),
                                  [&](const WineDrive& d) { return d.letter == Upper(windowsPath[0]); });
  if (drive == drives.end()) return std::nullopt;
  if (rest.size() <= 1) return drive->root;  // the drive's root folder itself
  // The rest already begins with a slash, so a root of "/" adds nothing: "Z:\src" gives "/src",
  // not "//src".
  std::string out = drive->root == "/" ? std::string() : drive->root;
  for (const char c : rest) out.push_back(c == '\\' ? '/' : c);
  return out;
}

std::string ToWindowsParams(std::string_view params, const WineDrives& drives) {
  std::string out;
  out.reserve(params.size() + 16);
  const std::size_t n = params.size();
  // In `-I/src;/lib "/a b/c"` with Z: at "/", the switch, the ";" and the opening quote each set
  // pathMayStart, giving `-IZ:\src;Z:\lib "Z:\a b\c"`. A slash met while it is false, as in "a/b",
  // is copied.
  bool quoted = false;
  bool wordStart = true;  // nothing but an opening quote since the last blank
  bool pathMayStart = true;
  std::size_t i = 0;
  while (i < n) {
    const char c = params[i];
    if (!quoted && IsBlank(c)) {
      out.push_back(c);
      ++i;
      wordStart = pathMayStart = true;
    } else if (c == '"') {
      out.push_back(c);
      ++i;
      quoted = !quoted;
      // An opening quote leaves wordStart as it was, so a switch inside quotes, as in `"-I/a b"`,
      // is still seen.
      pathMayStart = quoted;
      if (!quoted) wordStart = false;
    } else if (c == ';') {
      out.push_back(c);
      ++i;
      wordStart = false;
      pathMayStart = true;
    } else if (c == '/' && pathMayStart) {
      std::size_t end = i;
      while (end < n && params[end] != '"' && params[end] != ';' && (quoted || !IsBlank(params[end]))) ++end;
      out += ToWindowsPath(params.substr(i, end - i), drives);
      i = end;
      wordStart = pathMayStart = false;
    } else if (c == '-' && wordStart) {
      std::size_t end = i + 1;
      while (end < n && IsAsciiLetter(params[end])) ++end;
      out.append(params.substr(i, end - i));
      // At least one letter is needed, so the slash in "-/x" starts no path.
      pathMayStart = end > i + 1;
      wordStart = false;
      i = end;
    } else {
      out.push_back(c);
      ++i;
      wordStart = pathMayStart = false;
    }
  }
  return out;
}

std::string WinePrefix() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0') return prefix;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "") + "/.wine";
}

WineDrives ReadWineDrives(const std::string& prefix) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(prefix) / "dosdevices";
  WineDrives drives;
  std::error_code error;
  // The error_code forms don't throw: a missing folder just leaves the list empty, and a failure
  // midway keeps the drives already read.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    // "c:" is a drive; "c::" is its raw device and "com1" a port.
    if (name.size() != 2 || name[1] != ':' || !IsAsciiLetter(name[0])) continue;
    std::error_code linkError;
    const fs::path target = fs::read_symlink(it->path(), linkError);
    if (linkError) continue;
    // A relative link counts from dosdevices itself: "../drive_c" becomes the prefix's "drive_c".
    // The ".." is resolved as text, without following further links.
    std::string root = (target.is_absolute() ? target : folder / target).lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    drives.push_back({Upper(name[0]), std::move(root)});
  }
  if (drives.empty()) return DefaultWineDrives();
  // Directory order is unspecified; sorting makes the choice between drives with equal roots the
  // same on each run.
  std::sort(drives.begin(), drives.end(), [](const WineDrive& a, const WineDrive& b) { return a.letter < b.letter; });
  return drives;
}

}  // namespace velmoran::console
