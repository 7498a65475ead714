/*
 * Splits paths, opens names relative to a held folder descriptor, and reads regular files into
 * memory with a size bound, under a shared flock if asked. The reads return nullopt with the cause
 * in errno, so a caller has to look at errno before another call changes it. They start at the
 * descriptor's current offset and leave closing it to the caller.
 */
#include "shell/posix/folder_access.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "shell/files.h"

namespace velmoran::shell::folder_access {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/etc" the slash is at 0 and is itself kept, giving "/"; "a/b" gives "a".
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // A path ending in a slash gives an empty name, which PlainName refuses.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool LockWithin(int fd, int operation) {
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  auto pause = std::chrono::microseconds(200);
  while (::flock(fd, operation | LOCK_NB) != 0) {
    // The deadline is looked at only after a failed try, so a free lock is taken at once; errors
    // other than a held lock or a signal end the wait early.
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(10000));
  }
  return true;
}

Folder::Folder(const std::string& path) : fd_(base::OpenFd(path, O_PATH | O_DIRECTORY)) {}

bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

int OpenAt(int folder, const std::string& name, int flags, mode_t mode) {
  int fd = -1;
  do {
    fd = ::openat(folder, name.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::optional<std::string> ReadOpenFile(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return std::nullopt;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxReadSize) {
    errno = EFBIG;
    return std::nullopt;
  }
  std::string text;
  text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  for (;;) {
    // The file may grow while it is read; the bound holds all the same.
    if (got == text.size()) {
      if (text.size() > kMaxReadSize) {
        errno = EFBIG;
        return std::nullopt;
      }
      // One byte past the bound is allowed for, so a file of exactly kMaxReadSize still reaches
      // the read that returns 0, while a longer one fills the extra byte and ends in EFBIG.
      text.resize(std::min(std::max<std::size_t>(text.size() * 2, 4096), kMaxReadSize + 1));
    }
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

std::optional<std::string> ReadOpenFileLocked(int fd) {
  struct stat st {};
  // Only a regular file is locked: an flock on a device or a pipe of
  // someone else's would mean nothing.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) (void)LockWithin(fd, LOCK_SH);
  // Reached without the lock too, when the wait ran out or the file is not regular; the latter is
  // refused here.
  return ReadOpenFile(fd);
}

}  // namespace velmoran::shell::folder_access
