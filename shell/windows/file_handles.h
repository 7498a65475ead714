#pragma once
// The Windows side of the shell's files, shared by its modules: UTF-8 paths
// at the wide calls, Windows errors as errno values (the shell's file rules
// report errno on every system), what an open file is, and a folder held
// open so that the names used in it stay in it.
#include <windows.h>
// <windows.h> calls ReplaceFileW so; shell::ReplaceFile is ours.
#undef ReplaceFile

#include <optional>
#include <string>
#include <string_view>

#include "base/win32.h"

namespace velmoran::shell::windows {

// The errno value the shell reports for a Windows error code.
int ErrnoFor(DWORD error) noexcept;
// errno := ErrnoFor(GetLastError()).
void SetErrnoFromLastError() noexcept;

// The wide form of a UTF-8 path for the system's calls.
inline std::wstring WidePath(const std::string& path) { return base::Wide(path); }

// The folder and the name of a path, split at its last "\" or "/" (or the
// drive's colon): "C:\src\a.pas" gives "C:\src" and "a.pas", "a.pas" gives
// "." and "a.pas", "C:\a.pas" gives "C:\" and "a.pas".
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// A name that stands for one entry of its folder and nothing else: no
// separator, no drive or stream colon, no wildcard, and no trailing dot or
// blank (which Windows would drop, naming another file).
bool PlainName(std::string_view name) noexcept;

// What an open handle is.
struct HandleFacts {
  DWORD attributes = 0;
  DWORD reparseTag = 0;
  DWORD links = 1;
  bool disk = false;  // a file on a disk, not a device or a pipe
  bool Folder() const noexcept { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  // A symbolic link, a junction or another reparse point that names a
  // different place; other reparse points (a cloud placeholder) are files.
  bool Link() const noexcept {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(reparseTag);
  }
  bool ReadOnly() const noexcept { return (attributes & FILE_ATTRIBUTE_READONLY) != 0; }
  bool Regular() const noexcept { return disk && !Folder() && !Link(); }
};
std::optional<HandleFacts> FactsOf(HANDLE handle);

// The path the system reaches an open file by, links resolved, without the
// "\\?\" prefix; nullopt when it cannot tell.
std::optional<std::wstring> FinalPath(HANDLE handle);

// Equal as Windows compares names: without regard to letter case.
bool SameName(std::wstring_view a, std::wstring_view b) noexcept;

// Opens `path` without following a link by its name (the link itself is
// opened), any folder included, sharing everything.
base::UniqueHandle OpenNoFollow(const std::string& path, DWORD access);

// A folder opened once and held open without sharing its deletion, so that
// it cannot be renamed or replaced while names are used in it, and what the
// system resolves it to.
class PinnedFolder {
 public:
  explicit PinnedFolder(const std::string& path);
  bool Valid() const noexcept { return handle_.Valid(); }
  // `name` in the folder, as a path for the system's calls.
  std::string PathOf(std::string_view name) const;
  // Whether the open file `handle` is the entry `name` of this folder
  // itself and not something a link by that name leads to. Wine shows a
  // Unix symbolic link as a plain file but resolves it in the final path,
  // so the final path is compared as well as the reparse point.
  bool IsOwnEntry(HANDLE handle, std::string_view name) const;
  // Whether the open file lies in this folder or a folder below it.
  bool Contains(HANDLE handle) const;

 private:
  std::string path_;
  base::UniqueHandle handle_;
  std::optional<std::wstring> final_;
};

}  // namespace velmoran::shell::windows
