/*
 * Turns Windows error codes into errno values, splits UTF-8 paths and asks the system what an open
 * handle is. PinnedFolder builds on the rest: it opens a folder, checks it with FactsOf, keeps its
 * FinalPath and later compares other handles' final paths with that. These checks go by handles,
 * not names, so an entry is opened first and then tested.
 */
#include "shell/windows/file_handles.h"

#include <cerrno>

namespace velmoran::shell::windows {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A drive's colon counts as the separator when no slash follows it: "C:a.pas" gives 1, so the
// folder is "C:" and the name "a.pas".
std::size_t LastSeparator(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (path.size() >= 2 && path[1] == ':' && (slash == std::string::npos || slash < 2)) return 1;
  return slash;
}

}  // namespace

// Callers act on the value: a rename refused with EACCES, EBUSY or EROFS falls back to writing in
// place, so moving a code to another group changes what they do. A code not listed becomes EIO.
int ErrnoFor(DWORD error) noexcept {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_SHARING_VIOLATION:
      return EBUSY;
    case ERROR_LOCK_VIOLATION:
      return EWOULDBLOCK;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NOT_SUPPORTED:
      return EINVAL;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    default:
      return EIO;
  }
}

void SetErrnoFromLastError() noexcept { errno = ErrnoFor(::GetLastError()); }

std::string FolderOf(const std::string& path) {
  const std::size_t at = LastSeparator(path);
  if (at == std::string::npos) return ".";
  // A drive's root keeps its separator: "C:" alone is the drive's current folder.
  if (at == 0 || (at == 2 && path[1] == ':') || (at == 1 && path[1] == ':')) return path.substr(0, at + 1);
  return path.substr(0, at);
}

std::string NameOf(const std::string& path) {
  const std::size_t at = LastSeparator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

bool PlainName(std::string_view name) noexcept {
  if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ') return false;
  for (const char c : name) {
    // In a signed char the bytes of UTF-8 letters are negative and would count as control
    // characters below 0x20.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::optional<HandleFacts> FactsOf(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
  HandleFacts facts;
  facts.attributes = info.dwFileAttributes;
  facts.links = info.nNumberOfLinks;
  if ((facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag))
    facts.reparseTag = tag.ReparseTag;
  facts.disk = ::GetFileType(handle) == FILE_TYPE_DISK;
  return facts;
}

std::optional<std::wstring> FinalPath(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return std::nullopt;
    // On success n leaves out the closing null and so is below the buffer's size; when the buffer
    // is too small n includes it, and the call is repeated with more room.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(n + 1);
  }
  // Tested before the shorter prefix it begins with: "\\?\UNC\server\share" is cut at index 7, the
  // backslash before "server", and one more in front gives "\\server\share".
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\" + path.substr(7);
  if (path.starts_with(L"\\\\?\\")) path.erase(0, 4);
  return path;
}

bool SameName(std::wstring_view a, std::wstring_view b) noexcept {
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

base::UniqueHandle OpenNoFollow(const std::string& path, DWORD access) {
  // Without backup semantics CreateFileW would refuse to open a folder.
  return base::UniqueHandle(::CreateFileW(WidePath(path).c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Leaving out FILE_SHARE_DELETE is what pins the folder. On failure the handle ends up invalid and
// errno tells why, so callers test Valid() first.
PinnedFolder::PinnedFolder(const std::string& path)
    : path_(path),
      handle_(::CreateFileW(WidePath(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                            nullptr)) {
  if (!handle_.Valid()) {
    SetErrnoFromLastError();
    return;
  }
  const std::optional<HandleFacts> facts = FactsOf(handle_.Get());
  if (!facts || !facts->Folder()) {
    handle_.Reset();
    errno = ENOTDIR;
    return;
  }
  // May be empty though the folder is valid; IsOwnEntry and Contains then answer false.
  final_ = FinalPath(handle_.Get());
}

std::string PinnedFolder::PathOf(std::string_view name) const {
  // A bare "C:" gets no backslash, which would turn the drive's current folder into its root.
  if (path_.empty() || path_.back() == '\\' || path_.back() == '/' || path_.back() == ':')
    return path_ + std::string(name);
  return path_ + "\\" + std::string(name);
}

bool PinnedFolder::IsOwnEntry(HANDLE handle, std::string_view name) const {
  const std::optional<HandleFacts> facts = FactsOf(handle);
  if (!facts || facts->Link()) return false;
  const std::optional<std::wstring> file = FinalPath(handle);
  if (!final_ || !file) return false;
  std::wstring expected = *final_;
  if (!expected.ends_with(L'\\')) expected += L'\\';
  return SameName(*file, expected + base::Wide(name));
}

bool PinnedFolder::Contains(HANDLE handle) const {
  const std::optional<std::wstring> file = FinalPath(handle);
  if (!final_ || !file) return false;
  std::wstring prefix = *final_;
  if (!prefix.ends_with(L'\\')) prefix += L'\\';
  // The closing backslash in the prefix keeps "C:\srcs\a.pas" out of "C:\src"; the size test
  // leaves out the folder itself.
  return file->size() > prefix.size() && SameName(std::wstring_view(*file).substr(0, prefix.size()), prefix);
}

}  // namespace velmoran::shell::windows
