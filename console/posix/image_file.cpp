// The classifier's file access on Linux: pread on a descriptor, errno values
// mapped onto the classic file-error table.
#include "console/image_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/errors.h"
#include "console/image_kind.h"

namespace velmoran::console {

// Takes errno values and ReadAt's kShortRead alike. A code without a case keeps its number: a
// directory opens read-only, but reading it gives EISDIR, hence "I/O error 21".
std::string FileErrorMessage(int error) {
  switch (error) {
    case kShortRead:
      return "Read beyond end of file";
    case ENOENT:
      return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG:
      return "Invalid filename";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case EACCES:
    case EPERM:
      return "File access denied";
    default:
      return "I/O error " + std::to_string(error);
  }
}

namespace detail {

ImageFile::ImageFile(const std::string& fileName) {
  int fd;
  do {
    fd = ::open(fileName.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  // Throwing here means the destructor never runs, so no invalid descriptor gets closed.
  if (fd < 0) throw InOutError(FileErrorMessage(errno));
  handle_ = fd;
}

ImageFile::~ImageFile() { ::close(static_cast<int>(handle_)); }

// Returns 0 only once all `size` bytes are in `out`; after an error `out` may be partly filled.
int ImageFile::ReadAt(std::int64_t position, unsigned char* out, std::size_t size) const noexcept {
  if (position < 0) return EINVAL;
  std::size_t done = 0;
  while (done < size) {
    // pread may deliver less than asked: if 40 of 64 bytes arrive, the next round asks for 24 at
    // position + 40.
    const ssize_t got = ::pread(static_cast<int>(handle_), out + done, size - done,
                                static_cast<off_t>(position) + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return kShortRead;
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

}  // namespace detail
}  // namespace velmoran::console
