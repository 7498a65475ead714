#include "shell/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "base/errors.h"
#include "base/posix.h"
#include "base/text.h"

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

struct DirCloser {
  void operator()(DIR* d) const noexcept { ::closedir(d); }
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
    if (!base::EqualsNoCase(entry->d_name, name)) continue;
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
  const base::UniqueFd fd = base::OpenFd(path, O_RDONLY);
  if (!fd.Valid()) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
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
  base::UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  // No temporary beside it means the file itself could not be created there
  // either; errno from mkostemp tells why.
  if (fd.Get() < 0) return WriteResult::CreateFailed;

  mode_t mode;
  if (exists) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  const bool written = WriteAll(fd.Get(), bytes) && ::fchmod(fd.Get(), mode) == 0 &&
                       ::fsync(fd.Get()) == 0;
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
      throw InOutError("Cannot create file \"" + path + "\". " + base::SystemErrorText(errno));
    case WriteResult::WriteFailed:
      throw InOutError("Stream write error");
  }
}

}  // namespace velmoran::shell
