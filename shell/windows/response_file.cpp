#include "shell/response_file.h"

#include <algorithm>
#include <cerrno>
#include <random>

#include "base/errors.h"
#include "shell/error_text.h"
#include "shell/windows/file_handles.h"

namespace velmoran::shell {
namespace {

[[noreturn]] void Refuse(const std::string& path, int error) {
  throw InOutError("Cannot create file \"" + path + "\". " + ErrorText(error));
}

// Short, whatever the source is called: a name that fills the system's
// limit on its own still has a response file.
constexpr const char* kFileName = "\\args";

// A new folder of our own under the user's temporary folder; a name that
// is taken (by us or anybody) is never reused, so nothing planted is used.
std::string MakeOwnFolder() {
  const std::string base = TemporaryFolder() + "\\velmoran-args-";
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = base + std::to_string(random() % 1000000000u);
    if (::CreateDirectoryW(windows::WidePath(candidate).c_str(), nullptr)) return candidate;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      windows::SetErrnoFromLastError();
      Refuse(candidate, errno);
    }
  }
  Refuse(base + "...", EEXIST);
}

}  // namespace

std::string TemporaryFolder() {
  wchar_t buffer[MAX_PATH + 2] = {};
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, buffer);
  std::string folder = n > 0 && n <= MAX_PATH + 1 ? base::Narrow(std::wstring_view(buffer, n)) : std::string(".");
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}

ResponseFileOnDisk::ResponseFileOnDisk(const std::string& text) {
  folder_ = MakeOwnFolder();
  path_ = folder_ + kFileName;
  base::UniqueHandle handle(::CreateFileW(windows::WidePath(path_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
  const auto fail = [&](int error) {
    handle.Reset();
    ::DeleteFileW(windows::WidePath(path_).c_str());
    ::RemoveDirectoryW(windows::WidePath(folder_).c_str());
    Refuse(path_, error);
  };
  if (!handle.Valid()) fail(windows::ErrnoFor(::GetLastError()));
  std::string_view rest = text;
  while (!rest.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1u << 30));
    if (!::WriteFile(handle.Get(), rest.data(), chunk, &written, nullptr) || written == 0)
      fail(windows::ErrnoFor(::GetLastError()));
    rest.remove_prefix(written);
  }
  if (!handle.Close()) fail(windows::ErrnoFor(::GetLastError()));
}

ResponseFileOnDisk::~ResponseFileOnDisk() {
  ::DeleteFileW(windows::WidePath(path_).c_str());
  ::RemoveDirectoryW(windows::WidePath(folder_).c_str());
}

}  // namespace velmoran::shell
