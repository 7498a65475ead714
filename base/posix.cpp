/*
 * Implements the owning descriptor, for which a negative value means nothing to close, and the
 * open and error text helpers beside it.
 */
#include "base/posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>
#include <utility>

#include "base/error_text.h"

namespace velmoran::base {

void UniqueFd::Reset(int fd) noexcept {
  if (fd_ >= 0) {
    if (closer_ != nullptr) {
      closer_->Close(fd_);
    } else {
      ::close(fd_);
    }
  }
  fd_ = fd;
}

bool UniqueFd::Close() noexcept {
  const int fd = fd_;
  // Cleared before the close, so that neither a second Close nor the destructor closes the same
  // number again.
  fd_ = -1;
  if (fd < 0) return true;
  return (closer_ != nullptr ? closer_->Close(fd) : ::close(fd)) == 0;
}

UniqueFd OpenFd(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return UniqueFd(fd);
}

std::string SystemErrorText(int error) {
  char buffer[256] = {};
  // The GNU strerror_r may return a static string instead of filling the buffer.
  const auto result = ::strerror_r(error, buffer, sizeof buffer);
  std::string text;
  // The return type tells the variants apart: GNU's char* is the text itself, while the POSIX int
  // is 0 when buffer was filled.
  if constexpr (std::is_same_v<std::decay_t<decltype(result)>, char*>) {
    text = result;
  } else {
    text = result == 0 ? buffer : "Unknown error " + std::to_string(error);
  }
  return WithoutTrailingStop(std::move(text));
}

}  // namespace velmoran::base
