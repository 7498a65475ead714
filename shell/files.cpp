#include "shell/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <type_traits>

#include "base/errors.h"

namespace velmoran::shell {
namespace {

// The DOS date range: a last-write time outside it cannot be told as a DOS
// date, and such a file does not count as present.
constexpr int kFirstDosYear = 1980;
constexpr int kLastDosYear = 2107;

bool DatedRegularFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::tm local{};
  const std::time_t t = st.st_mtime;
  if (::localtime_r(&t, &local) == nullptr) return false;
  const int year = local.tm_year + 1900;
  return year >= kFirstDosYear && year <= kLastDosYear;
}

bool EqualsNoCase(const char* a, const std::string& b) {
  if (std::strlen(a) != b.size()) return false;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    const auto lx = (x >= 'A' && x <= 'Z') ? x + 32 : x;
    const auto ly = (y >= 'A' && y <= 'Z') ? y + 32 : y;
    if (lx != ly) return false;
  }
  return true;
}

struct DirCloser {
  void operator()(DIR* d) const noexcept { ::closedir(d); }
};

class FdGuard {
 public:
  explicit FdGuard(int fd) noexcept : fd_(fd) {}
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }
  // Closes now and reports the result; a failed close can mean lost data.
  bool Close() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string ResolveLetterCase(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) == 0) return path;

  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return path;
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return path;
  // Prefer a regular file when several names differ only in case.
  std::string found;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!EqualsNoCase(entry->d_name, name)) continue;
    std::string candidate = slash == std::string::npos ? std::string(entry->d_name)
                                                       : path.substr(0, slash + 1) + entry->d_name;
    if (DatedRegularFile(candidate)) return candidate;
    if (found.empty()) found = std::move(candidate);
  }
  return found.empty() ? path : found;
}

bool FileExistsDated(const std::string& path) {
  return !path.empty() && DatedRegularFile(ResolveLetterCase(path));
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  FdGuard fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

WriteResult ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  // Write through a symbolic link to the file it names, not over the link.
  std::string target = path;
  if (char resolved[PATH_MAX]; ::realpath(path.c_str(), resolved) != nullptr) target = resolved;

  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists) {
    // Only a regular file is replaced: renaming over a folder, a device or a
    // pipe would destroy it. A file without any write permission bit is
    // read-only, for root too, as a read-only file is on Windows.
    if (!S_ISREG(old.st_mode)) {
      errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
      return WriteResult::CreateFailed;
    }
    if ((old.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
      errno = EACCES;
      return WriteResult::CreateFailed;
    }
  }

  std::string temp = target + ".XXXXXX";
  FdGuard fd(::mkostemp(temp.data(), O_CLOEXEC));
  // No temporary beside it means the file itself could not be created there
  // either; errno from mkostemp tells why.
  if (fd.get() < 0) return WriteResult::CreateFailed;

  mode_t mode;
  if (exists) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const bool written = WriteAll(fd.get(), bytes) && ::fchmod(fd.get(), mode) == 0 &&
                       ::fsync(fd.get()) == 0;
  const int writeErrno = errno;
  if (!fd.Close() || !written || ::rename(temp.c_str(), target.c_str()) != 0) {
    const int savedErrno = written ? errno : writeErrno;
    ::unlink(temp.c_str());
    errno = savedErrno;
    return WriteResult::WriteFailed;
  }
  return WriteResult::Ok;
}

void SaveFileReplacing(const std::string& path, std::string_view bytes) {
  switch (ReplaceFileAtomically(path, bytes)) {
    case WriteResult::Ok:
      return;
    case WriteResult::CreateFailed:
      throw EInOutError("Cannot create file \"" + path + "\". " + SystemErrorText(errno));
    case WriteResult::WriteFailed:
      throw EInOutError("Stream write error");
  }
}

std::string SystemErrorText(int error) {
  char buffer[256] = {};
  // The GNU strerror_r may return a static string instead of filling the buffer.
  const auto result = ::strerror_r(error, buffer, sizeof buffer);
  std::string text;
  if constexpr (std::is_same_v<std::decay_t<decltype(result)>, char*>) {
    text = result;
  } else {
    text = result == 0 ? buffer : "Unknown error " + std::to_string(error);
  }
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.back());
    if (c <= 0x20 || c == '.') {
      text.pop_back();
    } else {
      break;
    }
  }
  return text;
}

}  // namespace velmoran::shell
