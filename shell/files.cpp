#include "shell/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <thread>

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


// Hops through symbolic links before giving up, as the kernel does.
constexpr int kMaxLinkHops = 40;
// How long a write waits for another writer of the same folder.
constexpr auto kLockWait = std::chrono::seconds(5);
// Marks our temporaries: ".<name>" + kTempMarker + six characters.
constexpr std::string_view kTempMarker = ".velmoran-";
constexpr std::size_t kTempSuffix = 6;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names once the symbolic links of its last part are
// followed, whether or not that file exists. Relative link targets are
// joined to the link's folder as they are, for the system to resolve.
std::optional<std::string> FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) {
      if (n >= 0) errno = ENAMETOOLONG;
      return std::nullopt;
    }
    const std::string link(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = current.rfind('/');
    current = link.front() == '/' || slash == std::string::npos ? link : current.substr(0, slash + 1) + link;
  }
  errno = ELOOP;
  return std::nullopt;
}

// The lock beside a file: ".<name>" + kLockMarker, mode 0600. A lock on the
// file itself would not outlive the rename that replaces it, and a lock on
// the folder could be held by anyone who can open the folder; this file
// only its owner can open. A writer removes it when done, so only a reader
// leaves one behind. Where it cannot be had as ours (a folder that takes no
// new file, a file or link of another user by that name) there is no lock,
// and the caller goes on without one.
constexpr std::string_view kLockMarker = ".velmoran-lock";

class FileLock {
 public:
  FileLock(const std::string& folder, const std::string& name, int operation)
      : path_(folder + "/." + name + std::string(kLockMarker)), exclusive_(operation == LOCK_EX) {
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
      fd_.Reset(::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
      struct stat st {};
      if (!fd_.Valid() || ::fstat(fd_.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        fd_.Reset();
        return;
      }
      if ((st.st_mode & 07777) != 0600) ::fchmod(fd_.Get(), 0600);
      auto pause = std::chrono::microseconds(200);
      while (::flock(fd_.Get(), operation | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
          timedOut_ = errno == EWOULDBLOCK;
          fd_.Reset();
          return;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
      }
      // The writer before us may have removed the file we locked: then the
      // lock counts for nothing and is taken anew on the file now there.
      struct stat now {};
      if (::lstat(path_.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) break;
      fd_.Reset();
    }
    held_ = true;
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() {
    // Removed while still locked, so no one can take a lock on it that
    // others would not see.
    if (held_ && exclusive_) ::unlink(path_.c_str());
  }

  bool Held() const noexcept { return held_; }
  bool TimedOut() const noexcept { return timedOut_; }

 private:
  std::string path_;
  bool exclusive_;
  base::UniqueFd fd_;  // closing it releases the lock
  bool held_ = false;
  bool timedOut_ = false;
};

// Under the file's lock no other Velmoran is writing it, so every temporary
// of this file is left over from a writer that was killed.
void RemoveStaleTemporaries(const std::string& folder, const std::string& name, bool lockHeld) {
  if (!lockHeld) return;
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return;
  const std::string prefix = "." + name + std::string(kTempMarker);
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view entryName = entry->d_name;
    if (entryName.size() != prefix.size() + kTempSuffix || !entryName.starts_with(prefix)) continue;
    const std::string stale = folder + "/" + std::string(entryName);
    struct stat st {};
    if (::lstat(stale.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(stale.c_str());
  }
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

enum class RenameOutcome { Done, NotPossible, WriteFailed };

// Writes a complete temporary and renames it over `target`. NotPossible,
// with errno set and nothing changed, when the folder takes no new file or
// refuses the rename, or the old file's owner and group cannot be kept.
RenameOutcome WriteByRename(const std::string& target, const std::string& folder, std::string_view bytes,
                            const struct stat* old) {
  std::string temp = folder + "/." + NameOf(target) + std::string(kTempMarker) + std::string(kTempSuffix, 'X');
  base::UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd.Valid()) return RenameOutcome::NotPossible;
  const auto discard = [&](RenameOutcome outcome) {
    const int saved = errno;
    fd.Reset();
    ::unlink(temp.c_str());
    errno = saved;
    return outcome;
  };
  struct stat made {};
  if (::fstat(fd.Get(), &made) != 0) return discard(RenameOutcome::WriteFailed);
  if (old != nullptr && (made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
      ::fchown(fd.Get(), old->st_uid, old->st_gid) != 0) {
    return discard(RenameOutcome::NotPossible);
  }
  // After the chown, which may clear the set-user-ID bits.
  const mode_t mode = old != nullptr ? (old->st_mode & 07777) : NewFileMode();
  if (!WriteAll(fd.Get(), bytes) || ::fchmod(fd.Get(), mode) != 0 || ::fsync(fd.Get()) != 0) {
    return discard(RenameOutcome::WriteFailed);
  }
  if (!fd.Close()) return discard(RenameOutcome::WriteFailed);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    // A sticky folder or a file mounted in place refuses the rename; the
    // file itself can still be written.
    const bool refused = errno == EPERM || errno == EACCES || errno == EBUSY || errno == EROFS;
    return discard(refused ? RenameOutcome::NotPossible : RenameOutcome::WriteFailed);
  }
  return RenameOutcome::Done;
}

// Writes the file itself, keeping its inode and with it every link, owner,
// group and permission. Its space is reserved first, so a full disk or a
// size limit stops the write before the old content is touched.
WriteResult WriteInPlace(const std::string& target, std::string_view bytes) {
  base::UniqueFd fd = base::OpenFd(target, O_WRONLY | O_NONBLOCK | O_NOCTTY);
  if (!fd.Valid()) return WriteResult::CreateFailed;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return WriteResult::CreateFailed;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return WriteResult::CreateFailed;
  }
  if (!bytes.empty()) {
    const int reserved = ::posix_fallocate(fd.Get(), 0, static_cast<off_t>(bytes.size()));
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
      errno = reserved;
      return WriteResult::WriteFailed;
    }
  }
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::pwrite(fd.Get(), bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return WriteResult::WriteFailed;
    }
    at += static_cast<std::size_t>(n);
  }
  if (::ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd.Get()) != 0 || !fd.Close()) {
    return WriteResult::WriteFailed;
  }
  return WriteResult::Ok;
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
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return std::nullopt;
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
      text.resize(std::min(std::max<std::size_t>(text.size() * 2, 4096), kMaxReadSize + 1));
    }
    const ssize_t n = ::read(fd.Get(), text.data() + got, text.size() - got);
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

std::optional<std::string> ReadWholeFileLocked(const std::string& path) {
  const std::string target = FollowLinks(path).value_or(path);
  // Nothing to read, nothing to lock: a lock file would otherwise be left
  // beside every source that has no project file yet.
  if (struct stat st {}; ::lstat(target.c_str(), &st) != 0 && errno == ENOENT) return std::nullopt;
  const FileLock lock(FolderOf(target), NameOf(target), LOCK_SH);
  return ReadWholeFile(target);
}

WriteResult UpdateFile(const std::string& path, bool readOld, const ContentChange& change) {
  const std::optional<std::string> followed = FollowLinks(path);
  if (!followed) return WriteResult::CreateFailed;
  const std::string& target = *followed;
  const std::string folder = FolderOf(target);
  const FileLock lock(folder, NameOf(target), LOCK_EX);
  if (lock.TimedOut()) {
    errno = EWOULDBLOCK;
    return WriteResult::CreateFailed;
  }

  struct stat old {};
  const bool exists = ::lstat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return WriteResult::CreateFailed;
  if (exists) {
    // Only a regular file is written: renaming over a folder, a device or a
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

  std::optional<std::string> oldContent;
  if (readOld && exists) {
    oldContent = ReadWholeFile(target);
    if (!oldContent) return WriteResult::ReadFailed;
  }
  const std::string bytes = change(oldContent);

  // A file with other hard links is written in place: a rename would part
  // it from them.
  if (!exists || old.st_nlink == 1) {
    const RenameOutcome outcome = WriteByRename(target, folder, bytes, exists ? &old : nullptr);
    if (outcome == RenameOutcome::Done) {
      RemoveStaleTemporaries(folder, NameOf(target), lock.Held());
      return WriteResult::Ok;
    }
    if (outcome == RenameOutcome::WriteFailed) return WriteResult::WriteFailed;
    if (!exists) return WriteResult::CreateFailed;
  }
  const WriteResult result = WriteInPlace(target, bytes);
  if (result == WriteResult::Ok) RemoveStaleTemporaries(folder, NameOf(target), lock.Held());
  return result;
}

WriteResult ReplaceFile(const std::string& path, std::string_view bytes) {
  return UpdateFile(path, false, [bytes](const std::optional<std::string>&) { return std::string(bytes); });
}

void SaveFileReplacing(const std::string& path, std::string_view bytes) {
  switch (ReplaceFile(path, bytes)) {
    case WriteResult::Ok:
      return;
    case WriteResult::CreateFailed:
    case WriteResult::ReadFailed:
      throw InOutError("Cannot create file \"" + path + "\". " + base::SystemErrorText(errno));
    case WriteResult::WriteFailed:
      throw InOutError("Stream write error");
  }
}

void SaveScriptReplacing(const std::string& path, std::string_view bytes, unsigned newMode) {
  struct stat before {};
  const bool existed = ::stat(path.c_str(), &before) == 0;
  SaveFileReplacing(path, bytes);
  struct stat after {};
  if (::stat(path.c_str(), &after) != 0) return;
  const mode_t mode =
      existed ? static_cast<mode_t>((after.st_mode & 07777) | ((after.st_mode & 0444) >> 2))
              : static_cast<mode_t>(newMode & 07777);
  (void)::chmod(path.c_str(), mode);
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

}  // namespace velmoran::shell
