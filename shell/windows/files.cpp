#include "shell/files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <random>
#include <thread>

#include "shell/windows/file_handles.h"

// The file rules on Windows: wide calls for every path, whole-file writes
// through a temporary put in place by MoveFileExW or ReplaceFileW, never
// through a reparse point beside a source, and locks with LockFileEx.
namespace velmoran::shell {
namespace {

using windows::FactsOf;
using windows::HandleFacts;
using windows::PinnedFolder;
using windows::SetErrnoFromLastError;
using windows::WidePath;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// How long a write waits for another writer of the same file, and a read, a
// rename or a write in place for the other side.
constexpr auto kLockWait = std::chrono::seconds(5);
constexpr std::string_view kTempMarker = ".velmoran-";
constexpr std::size_t kTempSuffix = 6;
constexpr std::string_view kLockMarker = ".velmoran-lock";

// Waits a little longer each time, until the deadline; false once it is past.
class Backoff {
 public:
  Backoff() : deadline_(std::chrono::steady_clock::now() + kLockWait) {}
  bool Wait() {
    if (std::chrono::steady_clock::now() >= deadline_) return false;
    std::this_thread::sleep_for(pause_);
    pause_ = std::min(pause_ * 2, std::chrono::microseconds(10000));
    return true;
  }

 private:
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::microseconds pause_{200};
};

// The whole file's range for LockFileEx.
bool LockWhole(HANDLE handle, DWORD flags) {
  OVERLAPPED at{};
  Backoff backoff;
  while (!::LockFileEx(handle, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at)) {
    if (::GetLastError() != ERROR_LOCK_VIOLATION || !backoff.Wait()) return false;
  }
  return true;
}

base::UniqueHandle OpenForReading(const std::string& path) {
  return base::UniqueHandle(::CreateFileW(WidePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool WriteAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) {
      SetErrnoFromLastError();
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

// The whole content of an open regular file, bounded by kMaxReadSize.
std::optional<std::string> ReadOpenFile(HANDLE handle) {
  const std::optional<HandleFacts> facts = FactsOf(handle);
  if (!facts) {
    SetErrnoFromLastError();
    return std::nullopt;
  }
  if (facts->Folder() || !facts->disk) {
    errno = facts->Folder() ? EISDIR : EINVAL;
    return std::nullopt;
  }
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle, &size)) {
    SetErrnoFromLastError();
    return std::nullopt;
  }
  if (static_cast<unsigned long long>(size.QuadPart) > kMaxReadSize) {
    errno = EFBIG;
    return std::nullopt;
  }
  std::string text(static_cast<std::size_t>(size.QuadPart), '\0');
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
    DWORD n = 0;
    if (!::ReadFile(handle, text.data() + got, static_cast<DWORD>(text.size() - got), &n, nullptr)) {
      SetErrnoFromLastError();
      return std::nullopt;
    }
    if (n == 0) break;
    got += n;
  }
  text.resize(got);
  return text;
}

// The same under a shared lock of the file, which a write in place holds
// exclusively; one held longer than a few seconds is not waited for.
std::optional<std::string> ReadOpenFileLocked(HANDLE handle) {
  const std::optional<HandleFacts> facts = FactsOf(handle);
  const bool locked = facts && facts->Regular() && LockWhole(handle, 0);
  std::optional<std::string> text = ReadOpenFile(handle);
  if (locked) {
    OVERLAPPED at{};
    ::UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &at);
  }
  return text;
}

// The writers' lock beside a file: ".<name>" + kLockMarker, locked with
// LockFileEx and marked for deletion by the writer before it lets go, so it
// is seen only while a write goes on. Where it cannot be had (a folder that
// takes no new file, a folder or a link by that name) there is no lock and
// the caller goes on without one.
class FileLock {
 public:
  FileLock(const PinnedFolder& folder, const std::string& name)
      : path_(folder.PathOf("." + name + std::string(kLockMarker))) {
    Backoff backoff;
    for (;;) {
      if (!Open()) {
        // Another writer's lock file marked for deletion refuses new opens
        // on Windows until its last handle closes.
        if (::GetLastError() == ERROR_ACCESS_DENIED && Present() && backoff.Wait()) continue;
        return;
      }
      const std::optional<HandleFacts> facts = FactsOf(handle_.Get());
      if (!facts || !facts->Regular() || !folder.IsOwnEntry(handle_.Get(), NameOf())) {
        handle_.Reset();
        return;
      }
      if (!LockWhole(handle_.Get(), LOCKFILE_EXCLUSIVE_LOCK)) {
        timedOut_ = ::GetLastError() == ERROR_LOCK_VIOLATION;
        handle_.Reset();
        return;
      }
      // The writer before us may have marked the file we locked for
      // deletion (Wine still opens such a file): the lock is taken anew.
      FILE_STANDARD_INFO standard{};
      if (::GetFileInformationByHandleEx(handle_.Get(), FileStandardInfo, &standard, sizeof standard) &&
          !standard.DeletePending)
        break;
      handle_.Reset();
      if (!backoff.Wait()) return;
    }
    held_ = true;
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() {
    if (!held_) return;
    // Marked while still locked, so no one takes a lock on it that others
    // would not see; it goes when the last handle closes.
    FILE_DISPOSITION_INFO dispose{TRUE};
    ::SetFileInformationByHandle(handle_.Get(), FileDispositionInfo, &dispose, sizeof dispose);
  }

  bool Held() const noexcept { return held_; }
  bool TimedOut() const noexcept { return timedOut_; }

 private:
  std::string NameOf() const { return windows::NameOf(path_); }
  // The lock file as it is, or new. Never created through a link: Wine
  // follows a Unix link even for the link's own name, so a name that is
  // there and yet leads nowhere (a dangling link) is left alone.
  bool Open() {
    const std::wstring wide = WidePath(path_);
    constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE | DELETE;
    // Twice: another writer may make the file between the two calls.
    for (int attempt = 0; attempt < 2; ++attempt) {
      handle_.Reset(::CreateFileW(wide.c_str(), kAccess, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
      if (handle_.Valid() || ::GetLastError() != ERROR_FILE_NOT_FOUND) return handle_.Valid();
      handle_.Reset(::CreateFileW(wide.c_str(), kAccess, kShareAll, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
      if (handle_.Valid() || ::GetLastError() != ERROR_FILE_EXISTS) return handle_.Valid();
    }
    ::SetLastError(ERROR_CANT_RESOLVE_FILENAME);
    return false;
  }
  bool Present() const {
    const DWORD attributes = ::GetFileAttributesW(WidePath(path_).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
      return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY)) == 0;
    const DWORD error = ::GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_FILE_NOT_FOUND;
  }

  std::string path_;
  base::UniqueHandle handle_;  // closing it releases the lock
  bool held_ = false;
  bool timedOut_ = false;
};

// Under the file's lock no other Velmoran is writing it, so every temporary
// of this file is left over from a writer that was killed.
void RemoveStaleTemporaries(const PinnedFolder& folder, const std::string& name, bool lockHeld) {
  if (!lockHeld) return;
  const std::string prefix = "." + name + std::string(kTempMarker);
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileExW(WidePath(folder.PathOf(prefix + "*")).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // The pattern matches short names too: the long name decides.
    const std::string entry = base::Narrow(found.cFileName);
    if (entry.size() != prefix.size() + kTempSuffix || !entry.starts_with(prefix)) continue;
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    ::DeleteFileW(WidePath(folder.PathOf(entry)).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

// A new temporary ".<name>.velmoran-XXXXXX" of ours in the folder, made
// there and nowhere else: an existing name, a link among them, is never
// opened.
base::UniqueHandle MakeTemporary(const PinnedFolder& folder, const std::string& name, std::string& tempPath) {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string tempName = "." + name + std::string(kTempMarker);
    for (std::size_t i = 0; i < kTempSuffix; ++i) tempName += kLetters[random() % kLetters.size()];
    tempPath = folder.PathOf(tempName);
    base::UniqueHandle handle(::CreateFileW(WidePath(tempPath).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                            nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (handle.Valid()) return handle;
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      errno = windows::ErrnoFor(error);
      return {};
    }
  }
  errno = EEXIST;
  return {};
}

enum class RenameOutcome { Done, NotPossible, WriteFailed };

// Puts the complete temporary in place of `target`. A file another program
// holds open refuses to be replaced for that while: the rename is retried
// for a few seconds. `keep`: ReplaceFileW, which keeps the old file's
// attributes and access rights; otherwise MoveFileExW, which replaces the
// name itself, a link by that name included, never what it leads to.
bool PutInPlace(const std::string& temp, const std::string& target, bool keep) {
  const std::wstring from = WidePath(temp);
  const std::wstring to = WidePath(target);
  Backoff backoff;
  for (;;) {
    const bool done =
        keep ? ::ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                              REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr) != 0
             : ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (done) return true;
    const DWORD error = ::GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || !backoff.Wait()) {
      errno = windows::ErrnoFor(error);
      return false;
    }
  }
}

// The attributes a replaced file hands on to the new one. ReplaceFileW
// would keep them itself; Wine's does not.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

RenameOutcome WriteByRename(const PinnedFolder& folder, const std::string& name, std::string_view bytes,
                            bool keepOld, DWORD oldAttributes = 0) {
  std::string temp;
  base::UniqueHandle handle = MakeTemporary(folder, name, temp);
  if (!handle.Valid()) return RenameOutcome::NotPossible;
  const auto discard = [&](RenameOutcome outcome) {
    const int saved = errno;
    handle.Reset();
    ::DeleteFileW(WidePath(temp).c_str());
    errno = saved;
    return outcome;
  };
  if (!WriteAll(handle.Get(), bytes)) return discard(RenameOutcome::WriteFailed);
  if (!::FlushFileBuffers(handle.Get()) || !handle.Close()) {
    SetErrnoFromLastError();
    return discard(RenameOutcome::WriteFailed);
  }
  if ((oldAttributes & kKeptAttributes) != 0)
    ::SetFileAttributesW(WidePath(temp).c_str(), oldAttributes & kKeptAttributes);
  if (!PutInPlace(temp, folder.PathOf(name), keepOld)) {
    // A folder that refuses the rename leaves the file itself to be written.
    const bool refused = errno == EACCES || errno == EBUSY || errno == EROFS;
    return discard(refused ? RenameOutcome::NotPossible : RenameOutcome::WriteFailed);
  }
  return RenameOutcome::Done;
}

// Writes the file itself, keeping it and with it every link and access
// right. Its space is reserved first, so a full disk stops the write before
// the old content is touched. A reader holds its shared lock while it reads.
WriteResult WriteInPlace(const PinnedFolder& folder, const std::string& name, std::string_view bytes, bool beside) {
  const base::UniqueHandle handle(::CreateFileW(WidePath(folder.PathOf(name)).c_str(), GENERIC_READ | GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, beside ? FILE_FLAG_OPEN_REPARSE_POINT : 0, nullptr));
  if (!handle.Valid()) {
    SetErrnoFromLastError();
    return WriteResult::CreateFailed;
  }
  const std::optional<HandleFacts> facts = FactsOf(handle.Get());
  if (!facts || !facts->Regular() || (beside && !folder.IsOwnEntry(handle.Get(), name))) {
    errno = !facts ? EIO : facts->Folder() ? EISDIR : !facts->disk ? EINVAL : ELOOP;
    return WriteResult::CreateFailed;
  }
  if (beside && facts->links > 1) {
    errno = EMLINK;
    return WriteResult::CreateFailed;
  }
  // A reader that holds on longer than any read takes is no reader of ours.
  (void)LockWhole(handle.Get(), LOCKFILE_EXCLUSIVE_LOCK);
  FILE_ALLOCATION_INFO reserve{};
  reserve.AllocationSize.QuadPart = static_cast<LONGLONG>(bytes.size());
  if (!bytes.empty() &&
      !::SetFileInformationByHandle(handle.Get(), FileAllocationInfo, &reserve, sizeof reserve) &&
      (::GetLastError() == ERROR_DISK_FULL || ::GetLastError() == ERROR_HANDLE_DISK_FULL)) {
    errno = ENOSPC;
    return WriteResult::WriteFailed;
  }
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(handle.Get(), start, nullptr, FILE_BEGIN) || !WriteAll(handle.Get(), bytes) ||
      !::SetEndOfFile(handle.Get()) || !::FlushFileBuffers(handle.Get())) {
    if (errno == 0) SetErrnoFromLastError();
    return WriteResult::WriteFailed;
  }
  return WriteResult::Ok;
}

// A copy of `name`'s content as `backup` in the same folder, put in place as
// every file here is, so a link by that name is replaced, never followed.
bool CopyAside(const PinnedFolder& folder, const std::string& name, const std::string& backup) {
  const base::UniqueHandle from = windows::OpenNoFollow(folder.PathOf(name), GENERIC_READ);
  if (!from.Valid()) {
    SetErrnoFromLastError();
    return false;
  }
  const std::optional<std::string> content = ReadOpenFile(from.Get());
  if (!content) return false;
  return WriteByRename(folder, backup, *content, false) == RenameOutcome::Done;
}

struct WriteRules {
  // The file is kept beside a source on Velmoran's own account: never
  // written through a link, nor in place when it has other hard links.
  bool beside = false;
  std::string backup;
};

WriteResult UpdateIn(const PinnedFolder& folder, const std::string& name, bool readOld, const ContentChange& change,
                     const WriteRules& rules) {
  if (!windows::PlainName(name)) {
    errno = EINVAL;
    return WriteResult::CreateFailed;
  }
  const FileLock lock(folder, name);
  if (lock.TimedOut()) {
    errno = EWOULDBLOCK;
    return WriteResult::CreateFailed;
  }

  const std::string path = folder.PathOf(name);
  // Closed before the file is replaced: a file open anywhere refuses that.
  base::UniqueHandle existing = windows::OpenNoFollow(path, FILE_READ_ATTRIBUTES);
  const DWORD openError = existing.Valid() ? ERROR_SUCCESS : ::GetLastError();
  if (!existing.Valid() && openError != ERROR_FILE_NOT_FOUND) {
    errno = windows::ErrnoFor(openError);
    return WriteResult::CreateFailed;
  }
  const bool exists = existing.Valid();
  std::optional<HandleFacts> old;
  if (exists) {
    // Only a regular file is written: replacing a folder or a device would
    // destroy it, and a link found here may lead anywhere. A read-only
    // file stays as it is.
    old = FactsOf(existing.Get());
    if (!old || old->Folder() || old->Link() || !old->disk || !folder.IsOwnEntry(existing.Get(), name)) {
      errno = !old ? windows::ErrnoFor(::GetLastError()) : old->Folder() ? EISDIR : !old->disk ? EINVAL : ELOOP;
      return WriteResult::CreateFailed;
    }
    if (old->ReadOnly()) {
      errno = EACCES;
      return WriteResult::CreateFailed;
    }
    existing.Reset();
  }

  std::optional<std::string> oldContent;
  if (readOld && exists) {
    const base::UniqueHandle reader = windows::OpenNoFollow(path, GENERIC_READ);
    if (reader.Valid()) {
      oldContent = ReadOpenFile(reader.Get());
    } else {
      SetErrnoFromLastError();
    }
    if (!oldContent) return WriteResult::ReadFailed;
  }
  const std::string bytes = change(oldContent);

  if (exists && !rules.backup.empty()) {
    if (!CopyAside(folder, name, rules.backup)) return WriteResult::BackupFailed;
    RemoveStaleTemporaries(folder, rules.backup, lock.Held());
  }
  // A file with other hard links is written in place: a rename would part
  // it from them. Beside a source it is parted from them all the same.
  if (!exists || old->links == 1 || rules.beside) {
    const RenameOutcome outcome =
        WriteByRename(folder, name, bytes, exists && !rules.beside, exists ? old->attributes : 0);
    if (outcome == RenameOutcome::Done) {
      RemoveStaleTemporaries(folder, name, lock.Held());
      return WriteResult::Ok;
    }
    if (outcome == RenameOutcome::WriteFailed) return WriteResult::WriteFailed;
    if (!exists) return WriteResult::CreateFailed;
  }
  errno = 0;
  const WriteResult result = WriteInPlace(folder, name, bytes, rules.beside);
  if (result == WriteResult::Ok) RemoveStaleTemporaries(folder, name, lock.Held());
  return result;
}

// The file a path names once links are followed, when it exists; the path
// itself otherwise (it is then made, in its own folder). The system's final
// path tells, since Wine shows a Unix link as a plain file.
std::string Followed(const std::string& path) {
  const base::UniqueHandle target = OpenForReading(path);
  const std::optional<HandleFacts> facts = target.Valid() ? FactsOf(target.Get()) : std::nullopt;
  if (!facts || !facts->Regular()) return path;
  const std::optional<std::wstring> final = windows::FinalPath(target.Get());
  return final ? base::Narrow(*final) : path;
}

// `name` as the folder spells it, so that a file found in another letter
// case keeps its name when it is replaced; `name` itself when it is not there.
std::string SpellingOnDisk(const PinnedFolder& folder, const std::string& name) {
  if (!windows::PlainName(name)) return name;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileExW(WidePath(folder.PathOf(name)).c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return name;
  ::FindClose(search);
  std::string spelled = base::Narrow(found.cFileName);
  return windows::SameName(base::Wide(spelled), base::Wide(name)) ? spelled : name;
}

std::optional<std::string> ReadPath(const std::string& path, bool locked) {
  const base::UniqueHandle handle = OpenForReading(path);
  if (!handle.Valid()) {
    SetErrnoFromLastError();
    return std::nullopt;
  }
  return locked ? ReadOpenFileLocked(handle.Get()) : ReadOpenFile(handle.Get());
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path) { return ReadPath(path, false); }

std::optional<std::string> ReadWholeFileLocked(const std::string& path) { return ReadPath(path, true); }

BesideRead ReadFileBeside(const std::string& path) {
  BesideRead read;
  const std::string name = windows::NameOf(path);
  if (!windows::PlainName(name)) {
    read.error = EINVAL;
    return read;
  }
  const PinnedFolder folder(windows::FolderOf(path));
  if (!folder.Valid()) {
    read.error = errno;
    return read;
  }
  base::UniqueHandle handle = windows::OpenNoFollow(folder.PathOf(name), GENERIC_READ);
  if (!handle.Valid()) {
    read.error = windows::ErrnoFor(::GetLastError());
    return read;
  }
  read.link = !folder.IsOwnEntry(handle.Get(), name);
  if (read.link) {
    // Read only when the file it leads to is in the folder (or below it),
    // checked on the file opened, so no change of the link in between can
    // send the read elsewhere.
    handle = OpenForReading(folder.PathOf(name));
    if (!handle.Valid() || !folder.Contains(handle.Get())) {
      read.outside = true;
      read.error = ELOOP;
      return read;
    }
  }
  errno = 0;
  read.text = ReadOpenFileLocked(handle.Get());
  if (!read.text) read.error = errno;
  return read;
}

WriteResult UpdateFile(const std::string& path, bool readOld, const ContentChange& change) {
  const std::string followed = Followed(path);
  const PinnedFolder folder(windows::FolderOf(followed));
  if (!folder.Valid()) return WriteResult::CreateFailed;
  return UpdateIn(folder, SpellingOnDisk(folder, windows::NameOf(followed)), readOld, change, {});
}

WriteResult UpdateFileBeside(const std::string& path, bool readOld, const ContentChange& change,
                             const std::string& backupName) {
  const std::string name = windows::NameOf(path);
  if (!windows::PlainName(name) || (!backupName.empty() && !windows::PlainName(backupName))) {
    errno = EINVAL;
    return WriteResult::CreateFailed;
  }
  const PinnedFolder folder(windows::FolderOf(path));
  if (!folder.Valid()) return WriteResult::CreateFailed;
  return UpdateIn(folder, SpellingOnDisk(folder, name), readOld, change,
                  WriteRules{true, SpellingOnDisk(folder, backupName)});
}

void SaveScriptReplacing(const std::string& path, std::string_view bytes, unsigned /*newMode*/) {
  // Windows runs a batch file by its extension: there is no mode to set.
  SaveFileReplacing(path, bytes);
}

}  // namespace velmoran::shell
