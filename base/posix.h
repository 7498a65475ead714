#pragma once
// The POSIX helpers shared by the process layer and the shell: a descriptor
// that closes itself and the system's error text.
#include <string>

namespace velmoran::base {

// Closes descriptors for a UniqueFd; the process layer's system-call seam is
// one, so that tests see every close.
class FdCloser {
 public:
  virtual int Close(int fd) = 0;

 protected:
  FdCloser() = default;
  FdCloser(const FdCloser&) = default;
  FdCloser& operator=(const FdCloser&) = default;
  ~FdCloser() = default;
};

// A descriptor closed when it goes out of scope, by `closer` when given and
// by close() otherwise. close() is not retried on EINTR: Linux releases the
// descriptor even then.
class UniqueFd {
 public:
  UniqueFd() noexcept = default;
  explicit UniqueFd(int fd, FdCloser* closer = nullptr) noexcept : fd_(fd), closer_(closer) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const noexcept { return fd_; }
  bool Valid() const noexcept { return fd_ >= 0; }
  // Closes the held descriptor, if any, and holds `fd` instead.
  void Reset(int fd = -1) noexcept;
  // Closes now and reports the result; a failed close can mean lost data.
  bool Close() noexcept;

 private:
  int fd_ = -1;
  FdCloser* closer_ = nullptr;
};

// Opens `path` with `flags` (O_CLOEXEC added), retrying when interrupted;
// the descriptor is invalid, with errno set, when the open fails.
UniqueFd OpenFd(const std::string& path, int flags);

// The system's message for an errno value, with trailing blanks, control
// characters and full stops removed.
std::string SystemErrorText(int error);

}  // namespace velmoran::base
