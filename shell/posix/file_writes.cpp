// The writes of shell/files.h: a temporary renamed over the file, or the
// file written in place, under a lock beside it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

#include "base/errors.h"
#include "base/posix.h"
#include "base/text.h"
#include "shell/files.h"
#include "shell/posix/folder_access.h"

namespace velmoran::shell {
namespace {

using namespace folder_access;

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
// Marks our temporaries: ".<name>" + kTempMarker + six characters.
constexpr std::string_view kTempMarker = ".velmoran-";
constexpr std::size_t kTempSuffix = 6;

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
// only its owner can open. Only writers take it, and each removes it when
// done, so it is seen only while a write is going on. Where it cannot be
// had as ours (a folder that takes no new file, a file or link of another
// user by that name) there is no lock, and the caller goes on without one.
constexpr std::string_view kLockMarker = ".velmoran-lock";

class FileLock {
 public:
  FileLock(int folder, const std::string& name) : folder_(folder), name_("." + name + std::string(kLockMarker)) {
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
      fd_.Reset(OpenAt(folder_, name_, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0600));
      struct stat st {};
      if (!fd_.Valid() || ::fstat(fd_.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        fd_.Reset();
        return;
      }
      if ((st.st_mode & 07777) != 0600) ::fchmod(fd_.Get(), 0600);
      auto pause = std::chrono::microseconds(200);
      while (::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0) {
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
      if (::fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
          now.st_ino == st.st_ino)
        break;
      fd_.Reset();
    }
    held_ = true;
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() {
    // Removed while still locked, so no one can take a lock on it that
    // others would not see.
    if (held_) ::unlinkat(folder_, name_.c_str(), 0);
  }

  bool Held() const noexcept { return held_; }
  bool TimedOut() const noexcept { return timedOut_; }

 private:
  int folder_;
  std::string name_;
  base::UniqueFd fd_;  // closing it releases the lock
  bool held_ = false;
  bool timedOut_ = false;
};

// Under the file's lock no other Velmoran is writing it, so every temporary
// of this file is left over from a writer that was killed.
void RemoveStaleTemporaries(int folder, const std::string& name, bool lockHeld) {
  if (!lockHeld) return;
  const int listing = OpenAt(folder, ".", O_RDONLY | O_DIRECTORY);
  if (listing < 0) return;
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(listing));
  if (!dir) {
    ::close(listing);
    return;
  }
  const std::string prefix = "." + name + std::string(kTempMarker);
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view entryName = entry->d_name;
    if (entryName.size() != prefix.size() + kTempSuffix || !entryName.starts_with(prefix)) continue;
    struct stat st {};
    if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(folder, entry->d_name, 0);
  }
}

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A new temporary ".<name>.velmoran-XXXXXX" of ours in the folder, made
// there and nowhere else: an existing name, a link among them, is never
// opened.
int MakeTemporary(int folder, const std::string& name, std::string& tempName) {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = "." + name + std::string(kTempMarker);
    for (std::size_t i = 0; i < kTempSuffix; ++i) tempName += kLetters[random() % kLetters.size()];
    const int fd = OpenAt(folder, tempName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

enum class RenameOutcome { Done, NotPossible, WriteFailed };

// Writes a complete temporary and renames it over `name`. NotPossible,
// with errno set and nothing changed, when the folder takes no new file or
// refuses the rename, or the old file's owner and group cannot be kept.
RenameOutcome WriteByRename(int folder, const std::string& name, std::string_view bytes, const struct stat* old) {
  std::string temp;
  base::UniqueFd fd(MakeTemporary(folder, name, temp));
  if (!fd.Valid()) return RenameOutcome::NotPossible;
  const auto discard = [&](RenameOutcome outcome) {
    const int saved = errno;
    fd.Reset();
    ::unlinkat(folder, temp.c_str(), 0);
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
  if (::renameat(folder, temp.c_str(), folder, name.c_str()) != 0) {
    // A sticky folder or a file mounted in place refuses the rename; the
    // file itself can still be written.
    const bool refused = errno == EPERM || errno == EACCES || errno == EBUSY || errno == EROFS;
    return discard(refused ? RenameOutcome::NotPossible : RenameOutcome::WriteFailed);
  }
  return RenameOutcome::Done;
}

// Writes the file itself, keeping its inode and with it every link, owner,
// group and permission. Its space is reserved first, so a full disk or a
// size limit stops the write before the old content is touched. A reader
// holds the file's own lock while it reads, so it never sees half of this.
WriteResult WriteInPlace(int folder, const std::string& name, std::string_view bytes, bool singleLink) {
  base::UniqueFd fd(OpenAt(folder, name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW));
  if (!fd.Valid()) return WriteResult::CreateFailed;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return WriteResult::CreateFailed;
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return WriteResult::CreateFailed;
  }
  if (singleLink && st.st_nlink > 1) {
    errno = EMLINK;
    return WriteResult::CreateFailed;
  }
  // A reader that holds on longer than any read takes is no reader of ours:
  // the write goes on.
  (void)LockWithin(fd.Get(), LOCK_EX);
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

// A copy of `name`'s content as `backup` in the same folder, written as
// every file here is (a temporary renamed over it), so a link by that name
// is replaced, never followed.
bool CopyAside(int folder, const std::string& name, const std::string& backup, mode_t mode) {
  base::UniqueFd from(OpenAt(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!from.Valid()) return false;
  std::string temp;
  base::UniqueFd to(MakeTemporary(folder, backup, temp));
  if (!to.Valid()) return false;
  const auto discard = [&] {
    const int saved = errno;
    to.Reset();
    ::unlinkat(folder, temp.c_str(), 0);
    errno = saved;
    return false;
  };
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(from.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return discard();
    if (n == 0) break;
    if (!WriteAll(to.Get(), std::string_view(buffer, static_cast<std::size_t>(n)))) return discard();
  }
  if (::fchmod(to.Get(), mode & 0777) != 0 || ::fsync(to.Get()) != 0 || !to.Close()) return discard();
  if (::renameat(folder, temp.c_str(), folder, backup.c_str()) != 0) return discard();
  return true;
}

// How a write treats the name it is given.
struct WriteRules {
  // The file is kept beside a source on Velmoran's own account: never
  // written through a link, nor in place when it has other hard links (they
  // may be anywhere).
  bool beside = false;
  std::string backup;  // where the old file is copied first; empty for none
};

WriteResult UpdateIn(const Folder& folder, const std::string& name, bool readOld, const ContentChange& change,
                     const WriteRules& rules) {
  if (!PlainName(name)) {
    errno = EINVAL;
    return WriteResult::CreateFailed;
  }
  const int at = folder.Get();
  const FileLock lock(at, name);
  if (lock.TimedOut()) {
    errno = EWOULDBLOCK;
    return WriteResult::CreateFailed;
  }

  struct stat old {};
  const bool exists = ::fstatat(at, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return WriteResult::CreateFailed;
  if (exists) {
    // Only a regular file is written: renaming over a folder, a device or a
    // pipe would destroy it, and a link found here (it was followed before,
    // or is not to be) may lead anywhere. A file without any write
    // permission bit is read-only, for root too, as a read-only file is on
    // Windows.
    if (!S_ISREG(old.st_mode)) {
      errno = S_ISDIR(old.st_mode) ? EISDIR : S_ISLNK(old.st_mode) ? ELOOP : EINVAL;
      return WriteResult::CreateFailed;
    }
    if ((old.st_mode & 0222) == 0 || ::faccessat(at, name.c_str(), W_OK, 0) != 0) {
      errno = EACCES;
      return WriteResult::CreateFailed;
    }
  }

  std::optional<std::string> oldContent;
  if (readOld && exists) {
    const base::UniqueFd fd(OpenAt(at, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (fd.Valid()) oldContent = ReadOpenFile(fd.Get());
    if (!oldContent) return WriteResult::ReadFailed;
  }
  const std::string bytes = change(oldContent);

  if (exists && !rules.backup.empty()) {
    if (!CopyAside(at, name, rules.backup, old.st_mode)) return WriteResult::BackupFailed;
    RemoveStaleTemporaries(at, rules.backup, lock.Held());
  }
  // A file with other hard links is written in place: a rename would part
  // it from them. Beside a source it is parted from them all the same.
  if (!exists || old.st_nlink == 1 || rules.beside) {
    const RenameOutcome outcome = WriteByRename(at, name, bytes, exists ? &old : nullptr);
    if (outcome == RenameOutcome::Done) {
      RemoveStaleTemporaries(at, name, lock.Held());
      return WriteResult::Ok;
    }
    if (outcome == RenameOutcome::WriteFailed) return WriteResult::WriteFailed;
    if (!exists) return WriteResult::CreateFailed;
  }
  const WriteResult result = WriteInPlace(at, name, bytes, rules.beside);
  if (result == WriteResult::Ok) RemoveStaleTemporaries(at, name, lock.Held());
  return result;
}

}  // namespace

WriteResult UpdateFile(const std::string& path, bool readOld, const ContentChange& change) {
  const std::optional<std::string> followed = FollowLinks(path);
  if (!followed) return WriteResult::CreateFailed;
  const Folder folder(FolderOf(*followed));
  if (!folder.Valid()) return WriteResult::CreateFailed;
  return UpdateIn(folder, NameOf(*followed), readOld, change, {});
}

WriteResult UpdateFileBeside(const std::string& path, bool readOld, const ContentChange& change,
                             const std::string& backupName) {
  const std::string name = NameOf(path);
  if (!PlainName(name) || (!backupName.empty() && !PlainName(backupName))) {
    errno = EINVAL;
    return WriteResult::CreateFailed;
  }
  const Folder folder(FolderOf(path));
  if (!folder.Valid()) return WriteResult::CreateFailed;
  return UpdateIn(folder, name, readOld, change, WriteRules{true, backupName});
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

}  // namespace velmoran::shell
