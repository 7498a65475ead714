// The classifier's file access on Windows: the file opened by its UTF-16
// name, read at positions; the system's error codes are the classic
// file-error table's own.
#include "console/image_file.h"

#include <windows.h>

#include "base/errors.h"
#include "base/win32.h"
#include "console/image_kind.h"

namespace velmoran::console {

// Takes system codes and kShortRead, which ReadAt returns in place of the system's end-of-file
// code; a code without a case keeps its number, so 32 gives "I/O error 32".
std::string FileErrorMessage(int error) {
  switch (error) {
    case kShortRead:
      return "Read beyond end of file";
    case ERROR_FILE_NOT_FOUND:
      return "File not found";
    case ERROR_PATH_NOT_FOUND:
      return "Invalid filename";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "Too many open files";
    case ERROR_ACCESS_DENIED:
      return "File access denied";
    default:
      return "I/O error " + std::to_string(error);
  }
}

namespace detail {
namespace {

HANDLE AsHandle(std::intptr_t handle) noexcept { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

ImageFile::ImageFile(const std::string& fileName) {
  // The sharing flags let other processes go on writing, renaming or deleting the file while it is
  // open here.
  const HANDLE file = ::CreateFileW(base::Wide(fileName).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  // A throw here leaves the object unconstructed, so the destructor does not run and CloseHandle
  // is not called on the invalid value.
  if (file == INVALID_HANDLE_VALUE) throw InOutError(FileErrorMessage(static_cast<int>(::GetLastError())));
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

ImageFile::~ImageFile() { ::CloseHandle(AsHandle(handle_)); }

int ImageFile::ReadAt(std::int64_t position, unsigned char* out, std::size_t size) const noexcept {
  if (position < 0) return ERROR_NEGATIVE_SEEK;
  std::size_t done = 0;
  while (done < size) {
    // The offset goes in with each read as two 32-bit halves, so no read depends on where an
    // earlier one stopped: 0x100000010 gives OffsetHigh 1 and Offset 0x10.
    const auto at = static_cast<std::uint64_t>(position) + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    if (!::ReadFile(AsHandle(handle_), out + done, static_cast<DWORD>(size - done), &got, &where)) {
      const DWORD error = ::GetLastError();
      return error == ERROR_HANDLE_EOF ? kShortRead : static_cast<int>(error);
    }
    // A successful read of no bytes would leave `done` as it was and loop forever.
    if (got == 0) return kShortRead;
    done += got;
  }
  return 0;
}

}  // namespace detail
}  // namespace velmoran::console
