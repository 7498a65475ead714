#include "shell/response_file.h"

#include <algorithm>
#include <cerrno>

#include "base/errors.h"
#include "shell/error_text.h"
#include "shell/windows/file_handles.h"

namespace velmoran::shell {
namespace {

[[noreturn]] void Refuse(const std::string& path, int error) {
  throw InOutError("Cannot create file \"" + path + "\". " + ErrorText(error));
}

// Never through a link: a stale file of ours (a plain file, left by a run
// that was killed) is removed first, anything else refused.
base::UniqueHandle CreateNew(const std::string& path) {
  const std::wstring wide = windows::WidePath(path);
  for (int attempt = 0; attempt < 2; ++attempt) {
    base::UniqueHandle handle(
        ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle.Valid()) return handle;
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      errno = windows::ErrnoFor(error);
      return {};
    }
    {
      const windows::PinnedFolder folder(windows::FolderOf(path));
      const base::UniqueHandle old = windows::OpenNoFollow(path, FILE_READ_ATTRIBUTES);
      const std::optional<windows::HandleFacts> facts = old.Valid() ? windows::FactsOf(old.Get()) : std::nullopt;
      if (!folder.Valid() || !facts || !facts->Regular() || facts->ReadOnly() ||
          !folder.IsOwnEntry(old.Get(), windows::NameOf(path))) {
        errno = EEXIST;
        return {};
      }
    }
    if (!::DeleteFileW(wide.c_str())) {
      windows::SetErrnoFromLastError();
      return {};
    }
  }
  errno = EEXIST;
  return {};
}

}  // namespace

ResponseFileOnDisk::ResponseFileOnDisk(const std::string& folder, const std::string& name, const std::string& text)
    : path_(folder.empty() || folder.back() == '\\' || folder.back() == '/' ? folder + name : folder + "\\" + name) {
  base::UniqueHandle handle = CreateNew(path_);
  if (!handle.Valid()) Refuse(path_, errno);
  std::string_view rest = text;
  while (!rest.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 30));
    if (!::WriteFile(handle.Get(), rest.data(), chunk, &written, nullptr) || written == 0) {
      const int error = windows::ErrnoFor(::GetLastError());
      handle.Reset();
      ::DeleteFileW(windows::WidePath(path_).c_str());
      Refuse(path_, error);
    }
    rest.remove_prefix(written);
  }
  if (!handle.Close()) {
    const int error = windows::ErrnoFor(::GetLastError());
    ::DeleteFileW(windows::WidePath(path_).c_str());
    Refuse(path_, error);
  }
}

ResponseFileOnDisk::~ResponseFileOnDisk() { ::DeleteFileW(windows::WidePath(path_).c_str()); }

}  // namespace velmoran::shell
