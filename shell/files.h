#pragma once
// File-system rules of the shell: the existence test, bounded reads of
// regular files only, and whole-file writes that never leave a half-written
// file behind where the folder allows it and keep what the user set up
// around a file (owner, group, permissions, hard and symbolic links).
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::shell {

// True when `path` names a regular file (not a folder) whose last-write time,
// in local time, falls in the years 1980 to 2107. When the exact name is
// absent, a file in the same folder whose name differs only in ASCII letter
// case counts too, since the compiler may write Hello.exe for Hello.EXE.
bool FileExistsDated(const std::string& path);

// `path` itself when anything by that exact name exists; otherwise the name
// in its folder that differs from it only in ASCII letter case (a dated
// regular file first), or `path` unchanged when there is none. Files that
// Windows would find whatever their case are found the same way here. The
// path is never cleaned up lexically: "a/link/../b" stays as it is, so that
// the system resolves it.
std::string ResolveLetterCase(const std::string& path);

// Larger files are not read: far above any configuration file, and a bound
// on the memory a stray link (to a huge file) can take.
inline constexpr std::size_t kMaxReadSize = std::size_t{16} << 20;

// The whole content of a regular file of at most kMaxReadSize bytes, opened
// without blocking (a FIFO never stalls the caller). nullopt with errno set
// when it cannot be read: ENOENT when absent, EINVAL when it is not a
// regular file, EFBIG when it is too large.
std::optional<std::string> ReadWholeFile(const std::string& path);

// The same under a shared lock on the file itself, which a write in place
// holds exclusively (see UpdateFile), so that such a write by another
// Velmoran is never seen half done. A lock that cannot be had within a few
// seconds is not waited for. Nothing is made in the folder.
std::optional<std::string> ReadWholeFileLocked(const std::string& path);

// What reading a file kept beside a source found.
struct BesideRead {
  std::optional<std::string> text;  // nullopt when it was not read
  int error = 0;                    // the errno of a read that failed (ENOENT: absent)
  // The name is a symbolic link: such a file is never written.
  bool link = false;
  // ... and it leads out of the folder, or nowhere: it was not read (ELOOP).
  bool outside = false;
};

// Reads the file `path` names in its folder, as ReadWholeFileLocked does,
// when it is a regular file there, or a symbolic link to a file inside that
// folder (or a folder below it); a link that leads anywhere else is not
// followed. Nothing is made in the folder, no lock file either.
BesideRead ReadFileBeside(const std::string& path);

enum class WriteResult { Ok, CreateFailed, WriteFailed, ReadFailed, BackupFailed };

// The new content of a file from its current one (nullopt when there is no
// file yet).
using ContentChange = std::function<std::string(const std::optional<std::string>& old)>;

// Writes a file under an exclusive lock, which every write of this module
// takes, so concurrent writers never lose each other's changes. The lock is
// an flock on ".<name>.velmoran-lock" beside the file, mode 0600 and ours
// (no other user can open it, so none can hold the writes up); the writer
// removes it when done. Readers take no part in it. A name taken by another user's file or link gives
// no lock: the write goes on without it and leaves stale temporaries alone.
// `change` is given the content read under that lock, right before the write
// (only when `readOld`). A symbolic link is followed to the file it names
// (created when missing), never replaced.
//
// The new content goes to a temporary ".<name>.velmoran-XXXXXX" in the same
// folder and is renamed over the file once complete, so a failure leaves the
// old file whole. Where that rename would change what the user set up (the
// file has other hard links, or its owner or group cannot be given to the
// new file) or is not allowed (the folder is not writable, or sticky), the
// file itself is written instead, after its space has been reserved, under
// the file's own exclusive lock (which readers share; one held longer than
// a few seconds is not waited for).
// Temporaries of the same file left by a killed writer are removed after
// each successful write.
//
// Only regular files are written; anything else, and a file without any
// write permission bit (read-only, for root too, as on Windows), is
// CreateFailed with errno set. WriteFailed: the writing stopped short;
// ReadFailed: the old content could not be read.
WriteResult UpdateFile(const std::string& path, bool readOld, const ContentChange& change);

// UpdateFile for a file Velmoran keeps beside a source on its own account:
// the file, its lock and its temporaries are made and written in the folder
// `path` names and nowhere else. A symbolic link by that name is never
// written through (CreateFailed, ELOOP), and a file with other hard links is
// parted from them by the rename, or not written (EMLINK), since they may be
// anywhere. With `backupName`, an existing file is first copied to that
// name in the same folder (a link there is replaced, not followed);
// BackupFailed, with nothing changed, when the copy cannot be made.
WriteResult UpdateFileBeside(const std::string& path, bool readOld, const ContentChange& change,
                             const std::string& backupName = {});

// UpdateFile with fixed content.
WriteResult ReplaceFile(const std::string& path, std::string_view bytes);

// ReplaceFile, raising InOutError on failure: `Cannot create file "<path>". <system text>`
// when the file cannot be created, "Stream write error" when writing stops short.
void SaveFileReplacing(const std::string& path, std::string_view bytes);

// SaveFileReplacing for a script that is to be run. A new file gets
// `newMode`; an existing one keeps its mode and gains a run bit wherever it
// has a read bit, so a private script stays private. Where the mode cannot
// be changed (the file has another owner) the written file is kept as it is:
// the shell still runs it when named.
void SaveScriptReplacing(const std::string& path, std::string_view bytes, unsigned newMode);

// What stands at `path`, links followed unless `followLinks` is false: no
// error and whether it is a regular file, or the errno of the look-up.
struct PathFacts {
  int error = 0;
  bool regular = false;
};
PathFacts LookUpPath(const std::string& path, bool followLinks = true);

// Makes each folder of `folders` that does not exist yet, with its missing
// parents; a relative one is taken from `base`. Returns those it made, as
// given; a folder that cannot be made is left for the compiler to report.
// fpc writes into its output folders but never makes them.
std::vector<std::string> MakeMissingFolders(const std::string& base, const std::vector<std::string>& folders);

// Makes the folder `path` lies in, with its missing parents; one that
// cannot be made is left for the write into it to report.
void MakeFolderOf(const std::string& path);

}  // namespace velmoran::shell
