#include "shell/response_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/errors.h"
#include "base/posix.h"

namespace velmoran::shell {
namespace {

[[noreturn]] void Refuse(const std::string& path, int error) {
  throw InOutError("Cannot create file \"" + path + "\". " + base::SystemErrorText(error));
}

// Short, whatever the source is called: a name that fills the system's
// limit on its own still has a response file.
constexpr const char* kFileName = "/args";

}  // namespace

std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

ResponseFileOnDisk::ResponseFileOnDisk(const std::string& text) {
  const std::string pattern = TemporaryFolder() + "/velmoran-args-XXXXXX";
  std::string made = pattern;
  if (::mkdtemp(made.data()) == nullptr) Refuse(pattern, errno);
  folder_ = made;
  path_ = folder_ + kFileName;
  // The folder is new and ours alone, so nothing can stand in the way; the
  // flags still say what is meant.
  base::UniqueFd fd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  const auto fail = [&](int error) {
    fd.Reset();
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
    Refuse(path_, error);
  };
  if (!fd.Valid()) fail(errno);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd.Get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  if (!fd.Close()) fail(errno);
}

ResponseFileOnDisk::~ResponseFileOnDisk() {
  ::unlink(path_.c_str());
  ::rmdir(folder_.c_str());
}

}  // namespace velmoran::shell
