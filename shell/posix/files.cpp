#include "shell/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <filesystem>
#include <memory>

#include "base/posix.h"
#include "base/text.h"
#include "shell/posix/folder_access.h"

namespace velmoran::shell {
namespace {

using namespace folder_access;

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

// The path an open descriptor leads to, as the kernel knows it.
std::optional<std::string> OpenPath(int fd) {
  char buffer[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(n));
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
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  const base::UniqueFd fd = base::OpenFd(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!fd.Valid()) return std::nullopt;
  return ReadOpenFile(fd.Get());
}

std::optional<std::string> ReadWholeFileLocked(const std::string& path) {
  const base::UniqueFd fd = base::OpenFd(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!fd.Valid()) return std::nullopt;
  return ReadOpenFileLocked(fd.Get());
}

BesideRead ReadFileBeside(const std::string& path) {
  BesideRead read;
  const std::string name = NameOf(path);
  if (!PlainName(name)) {
    read.error = EINVAL;
    return read;
  }
  const Folder folder(FolderOf(path));
  if (!folder.Valid()) {
    read.error = errno;
    return read;
  }
  const int at = folder.Get();
  struct stat st {};
  if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    read.error = errno;
    return read;
  }
  read.link = S_ISLNK(st.st_mode);
  const base::UniqueFd fd(OpenAt(at, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | (read.link ? 0 : O_NOFOLLOW)));
  if (read.link) {
    // Read only when the file it leads to is in the folder (or below it):
    // where it leads is checked on the open file, so no change of the link
    // in between can send the read elsewhere.
    const std::optional<std::string> inside = OpenPath(at);
    const std::optional<std::string> target = fd.Valid() ? OpenPath(fd.Get()) : std::nullopt;
    const std::string prefix = inside && *inside != "/" ? *inside + "/" : "/";
    if (!inside || !target || !target->starts_with(prefix)) {
      read.outside = true;
      read.error = ELOOP;
      return read;
    }
  }
  if (!fd.Valid()) {
    read.error = errno;
    return read;
  }
  errno = 0;
  read.text = ReadOpenFileLocked(fd.Get());
  if (!read.text) read.error = errno;
  return read;
}

PathFacts LookUpPath(const std::string& path, bool followLinks) {
  struct stat st {};
  if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return {errno, false};
  return {0, S_ISREG(st.st_mode)};
}

std::vector<std::string> MakeMissingFolders(const std::string& base, const std::vector<std::string>& folders) {
  std::vector<std::string> made;
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    const std::filesystem::path path = std::filesystem::path(base) / folder;  // an absolute folder stays itself
    std::error_code error;
    if (std::filesystem::exists(path, error) || error) continue;
    if (std::filesystem::create_directories(path, error) && !error) made.push_back(folder);
  }
  return made;
}

void MakeFolderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
}

}  // namespace velmoran::shell
