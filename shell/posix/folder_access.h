#pragma once
// What the file reads and writes of the shell share: a folder opened once,
// names looked up in it, flocks with a bounded wait and bounded reads of an
// open file.
#include <dirent.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "base/posix.h"

namespace velmoran::shell::folder_access {

// How long a write waits for another writer of the same file, and a read or
// a write in place for the other side.
inline constexpr auto kLockWait = std::chrono::seconds(5);

struct DirCloser {
  void operator()(DIR* d) const noexcept { ::closedir(d); }
};

// The folder part of a path ("." for a bare name) and its last part.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// A name that stands for one entry of its folder.
bool PlainName(const std::string& name);

// openat with O_CLOEXEC, repeated when a signal interrupts it.
int OpenAt(int folder, const std::string& name, int flags, mode_t mode = 0);

// Takes an flock on `fd`, waiting at most kLockWait; false when it could not
// be had.
bool LockWithin(int fd, int operation);

// A folder opened once, so that every name used in it (the file, its lock,
// its temporaries, its backup) is looked up in that very folder, whatever
// happens to the path that led there.
class Folder {
 public:
  explicit Folder(const std::string& path);
  bool Valid() const noexcept { return fd_.Valid(); }
  int Get() const noexcept { return fd_.Get(); }

 private:
  base::UniqueFd fd_;
};

// The whole content of an open regular file, bounded by kMaxReadSize.
std::optional<std::string> ReadOpenFile(int fd);

// The same under the file's own shared lock, which a write in place holds
// exclusively; a write by rename never changes what an open file holds.
std::optional<std::string> ReadOpenFileLocked(int fd);

}  // namespace velmoran::shell::folder_access
