#include "shell/response_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/errors.h"
#include "base/posix.h"

namespace velmoran::shell {
namespace {

[[noreturn]] void Refuse(const std::string& path, int error) {
  throw InOutError("Cannot create file \"" + path + "\". " + base::SystemErrorText(error));
}

// Never through a link, never over a file that is not ours.
int CreateNew(const std::string& path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      errno = EEXIST;
      return -1;
    }
    if (::unlink(path.c_str()) != 0) return -1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

ResponseFileOnDisk::ResponseFileOnDisk(const std::string& folder, const std::string& name, const std::string& text)
    : path_(folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name) {
  const int fd = CreateNew(path_);
  if (fd < 0) Refuse(path_, errno);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(path_.c_str());
      Refuse(path_, error);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(path_.c_str());
    Refuse(path_, error);
  }
}

ResponseFileOnDisk::~ResponseFileOnDisk() { ::unlink(path_.c_str()); }

}  // namespace velmoran::shell
