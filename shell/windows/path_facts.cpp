/*
 * Tests whether paths lead to files and creates folders along with their missing parents. Lookups
 * hand failure back as false or as an errno value beside the regular-file flag. Folder making goes
 * from MakeFolderOf through MakeMissingFolders, which settles the base and trailing separators, to
 * MakeFolders, which climbs to the nearest existing parent and creates downwards.
 */
#include <cerrno>

#include "shell/files.h"
#include "shell/windows/file_handles.h"

// What stands at a path on Windows, and making folders, with the wide calls.
namespace velmoran::shell {

using windows::WidePath;

std::string ResolveLetterCase(const std::string& path) {
  // Windows finds a file whatever the letter case of its name.
  return path;
}

bool FileExistsDated(const std::string& path) {
  // A directory search for exactly that path; a wildcard would find others.
  if (path.empty() || path.find_first_of("*?") != std::string::npos) return false;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(WidePath(path).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  ::FindClose(search);
  if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  // Only the success of the conversion counts, the date itself is dropped. DOS dates begin in
  // 1980, so a file stamped 1975 yields false.
  FILETIME local{};
  WORD date = 0;
  WORD time = 0;
  return ::FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) && ::FileTimeToDosDateTime(&local, &date, &time);
}

PathFacts LookUpPath(const std::string& path, bool followLinks) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a directory could not be opened and would come back as an
  // error.
  const base::UniqueHandle handle =
      followLinks ? base::UniqueHandle(::CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr))
                  : windows::OpenNoFollow(path, FILE_READ_ATTRIBUTES);
  if (!handle.Valid()) return {windows::ErrnoFor(::GetLastError()), false};
  const std::optional<windows::HandleFacts> facts = windows::FactsOf(handle.Get());
  if (!facts) return {windows::ErrnoFor(::GetLastError()), false};
  return {0, facts->Regular()};
}

namespace {

// Makes `folder` with its missing parents; true when it made it.
bool MakeFolders(const std::wstring& folder) {
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return false;
  const std::size_t separator = folder.find_last_of(L"\\/");
  // The colon test ends the climb at a drive: for "C:\a" the parent would be "C:", which is no
  // folder to create.
  if (separator != std::wstring::npos && separator > 0 && folder[separator - 1] != L':') {
    // The result is ignored because a parent that could not be made also fails the call below.
    MakeFolders(folder.substr(0, separator));
  }
  return ::CreateDirectoryW(folder.c_str(), nullptr) != 0;
}

bool AbsolutePath(const std::string& path) {
  return path.starts_with('\\') || path.starts_with('/') ||
         (path.size() >= 2 && path[1] == ':');
}

}  // namespace

std::vector<std::string> MakeMissingFolders(const std::string& base, const std::vector<std::string>& folders) {
  std::vector<std::string> made;
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    std::string path = AbsolutePath(folder) || base.empty() ? folder : base + "\\" + folder;
    // With a trailing separator, "a\b\" would have "a\b" made as its own parent, then fail as
    // already existing and go unreported. "C:\" keeps its separator, since "C:" means the drive's
    // current folder.
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/') && path[path.size() - 2] != ':')
      path.pop_back();
    // Records the caller's spelling, not the joined path; parents made on the way are not listed.
    if (MakeFolders(WidePath(path))) made.push_back(folder);
  }
  return made;
}

void MakeFolderOf(const std::string& path) {
  const std::string folder = windows::FolderOf(path);
  if (folder != ".") MakeMissingFolders({}, {folder});
}

}  // namespace velmoran::shell
