/*
 * Checks how files are tested for existence, read and replaced, using real files in temporary
 * directories. The saves are held to two promises: readers meet the old or the new content whole,
 * and a plain save keeps the file's owner, mode and links. Several tests fork a child to act as
 * another user, or to be killed while it writes; a child that ends by itself leaves through _exit,
 * so it never runs on into the parent's tests. Process-wide settings such as the umask, the
 * current folder and the file-size limit are put back after use.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <chrono>
#include <csignal>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "shell/files.h"
#include "shell/profile.h"
#include "testing/expect_throw.h"
#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {

using FilesTest = testing::TempDirTest;

// Dates the file at noon on 15 June of that year in local time; the middle of the year keeps the
// year the same in any time zone. With tm_isdst at -1, mktime works out summer time itself. A
// failed assertion returns only from this helper, so the calling test goes on.
void SetLocalYear(const std::string& path, int year) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = 5;
  tm.tm_mday = 15;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  const utimbuf times{t, t};
  ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

TEST_F(FilesTest, ExistenceTest) {
  Write(Path("Hello.exe"), "x");
  Write(Path("Old.EXE"), "x");
  SetLocalYear(Path("Old.EXE"), 1979);
  Write(Path("Edge.EXE"), "x");
  // Mid-1979 is refused below and mid-1980 accepted, which makes 1980 the first year that counts.
  SetLocalYear(Path("Edge.EXE"), 1980);
  std::filesystem::create_directory(Path("Folder.EXE"));
  std::filesystem::create_symlink(Path("Hello.exe"), Path("link.EXE"));

  const std::pair<std::string, bool> cases[] = {
      {"", false},
      {Path("Hello.exe"), true},
      {Path("Hello.EXE"), true},   // the compiler's letter case counts
      {Path("HELLO.exe"), true},
      {Path("Hello.ex"), false},
      {Path("Missing.EXE"), false},
      {Path("Old.EXE"), false},     // dated before 1980
      {Path("Edge.EXE"), true},
      {Path("Folder.EXE"), false},  // a folder named like the target
      {Path("folder.exe"), false},
      {Path("link.EXE"), true},
      {Path("nofolder/Hello.exe"), false},
      {dir_.Path() + "/", false},
  };
  for (const auto& [path, exists] : cases) EXPECT_EQ(FileExistsDated(path), exists) << path;
}

TEST_F(FilesTest, ExistenceTestInTheCurrentFolder) {
  // The current folder belongs to the whole process, so it is put back at the end. The checks in
  // between are EXPECTs, because an ASSERT would return early and leave later tests in this
  // folder.
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_.Path());
  EXPECT_FALSE(FileExistsDated(".EXE"));
  Write(".exe", "x");
  EXPECT_TRUE(FileExistsDated(".EXE"));  // no source chosen: the bare target
  std::filesystem::current_path(cwd);
}

TEST_F(FilesTest, SaveReplacesWholeAndKeepsPermissions) {
  const std::string path = Path("Make.bat");
  // The old content is longer than the new, so bytes left over from it would show in the
  // comparison.
  Write(path, "old content that is longer");
  ::chmod(path.c_str(), 0750);
  SaveFileReplacing(path, "new");
  EXPECT_EQ(Read(path), "new");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1) << "no temporary left";
}

TEST_F(FilesTest, SavedScriptsCanBeRun) {
  const auto modeOf = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  };
  const mode_t mask = ::umask(077);  // the new file's mode is the one asked for, whatever the mask
  // Under the mask 077 a file merely created with mode 0755 would end up as 0700, so finding 0755
  // shows that the mask had no say.
  SaveScriptReplacing(Path("new.sh"), "#!/bin/sh\n", 0755);
  ::umask(mask);
  EXPECT_EQ(Read(Path("new.sh")), "#!/bin/sh\n");
  EXPECT_EQ(modeOf(Path("new.sh")), 0755u);

  // In these rows each class that may read the file also gets to run it, and no bit is lost. For
  // 0640 the read bits are 0440; moved down two places they are 0110, which gives 0750. 0751 has
  // those bits already and stays as it is.
  const std::pair<mode_t, mode_t> existing[] = {{0644, 0755}, {0600, 0700}, {0640, 0750}, {0751, 0751}};
  for (const auto& [before, after] : existing) {
    const std::string path = Path("old.sh");
    Write(path, "old");
    ::chmod(path.c_str(), before);
    SaveScriptReplacing(path, "new", 0755);
    EXPECT_EQ(Read(path), "new");
    EXPECT_EQ(modeOf(path), after) << std::oct << before;
  }
  // A link is followed: the file it names becomes runnable.
  Write(Path("target.sh"), "x");
  ::chmod(Path("target.sh").c_str(), 0644);
  std::filesystem::create_symlink(Path("target.sh"), Path("link.sh"));
  SaveScriptReplacing(Path("link.sh"), "y", 0755);
  EXPECT_EQ(Read(Path("target.sh")), "y");
  EXPECT_EQ(modeOf(Path("target.sh")), 0755u);
  EXPECT_THROW(SaveScriptReplacing(Path("none/x.sh"), "x", 0755), InOutError);
}

TEST_F(FilesTest, SaveErrorsLeaveTheOldFileWhole) {
  // Renaming a temporary over a file needs only a writable folder, so the refusal of a 0444 file
  // has to come from a check of the file itself.
  Write(Path("ro.bat"), "keep");
  ::chmod(Path("ro.bat").c_str(), 0444);
  std::filesystem::create_directory(Path("folder"));
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {Path("ro.bat"), "Cannot create file \"" + Path("ro.bat") + "\". Permission denied"},
      {Path("folder"), "Cannot create file \"" + Path("folder") + "\". Is a directory"},
      {Path("none/x.bat"),
       "Cannot create file \"" + Path("none/x.bat") + "\". No such file or directory"},
  };
  for (const Case& k : cases) {
    testing::ExpectThrowWithMessage<InOutError>([&] { SaveFileReplacing(k.path, "new"); }, k.message, k.path);
  }
  EXPECT_EQ(Read(Path("ro.bat")), "keep");
}

TEST_F(FilesTest, WriteStoppingShortIsAStreamWriteErrorAndKeepsTheOldFile) {
  const std::string path = Path("Makefile");
  Write(path, "old makefile");
  // A file-size limit makes the write stop short, as a full disk would.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past the limit fails with an error; the signal's default action
  // would end the test process.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // Only the soft limit is lowered: an unprivileged process could not raise a lowered hard limit
  // again.
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds for every regular file this process writes, so the message is only kept here
  // and compared once the old limit is back.
  std::string message;
  try {
    SaveFileReplacing(path, std::string(4096, 'x'));
  } catch (const InOutError& e) {
    message = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(message, "Stream write error");
  EXPECT_EQ(Read(path), "old makefile");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1) << "no temporary left";
}

}  // namespace
}  // namespace velmoran::shell

namespace velmoran::shell {
namespace {

using FileKeepingTest = testing::TempDirTest;

// Uses lstat, so a symbolic link is described itself and not the file it names; the S_ISLNK checks
// below rest on that. When the call fails, the check is reported and a zeroed struct is returned.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Entries of the folder other than `keep`: temporaries left behind.
std::vector<std::string> Litter(const std::string& folder, const std::vector<std::string>& keep) {
  std::vector<std::string> litter;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(keep.begin(), keep.end(), name) == keep.end()) litter.push_back(name);
  }
  return litter;
}

// Runs `write` in a child as an unprivileged user (uid and gid 65534) when
// we are root, since root may create files in any folder; returns whether it
// succeeded.
bool WriteAsUnprivileged(const std::function<void()>& write) {
  // An ordinary user is already bound by the folder's permissions, so the write can run in this
  // process.
  if (::geteuid() != 0) {
    try {
      write();
      return true;
    } catch (const InOutError&) {
      return false;
    }
  }
  const pid_t child = ::fork();
  if (child == 0) {
    // The group is changed first, since after setuid the process no longer has the right to change
    // it.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    try {
      write();
    } catch (const InOutError&) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(FileKeepingTest, FileInAReadOnlyFolderIsWrittenInPlace) {
  const std::string path = Write("Make.bat", "old");
  ::chown(path.c_str(), 65534, 65534);
  ::chmod(path.c_str(), 0644);
  ::chmod(dir_.Path().c_str(), 0555);
  // The folder's mode 0555 lets an ordinary user add no entry, so no temporary can be made beside
  // the file. An unchanged inode number shows that the file itself was written.
  const ino_t inode = StatOf(path).st_ino;
  EXPECT_TRUE(WriteAsUnprivileged([&] { SaveFileReplacing(path, "new content"); }));
  // A second, shorter write tests that the file is cut to its new length: "short" laid over "new
  // content" without a cut would read "shortontent".
  EXPECT_TRUE(WriteAsUnprivileged([&] { SaveFileReplacing(path, "short"); }));
  EXPECT_EQ(Read(path), "short");
  EXPECT_EQ(StatOf(path).st_ino, inode);
  // A new file there cannot be made at all.
  EXPECT_FALSE(WriteAsUnprivileged([&] { SaveFileReplacing(Path("new.bat"), "x"); }));
  ::chmod(dir_.Path().c_str(), 0755);
  EXPECT_FALSE(std::filesystem::exists(Path("new.bat")));
}

TEST_F(FileKeepingTest, OwnerGroupModeAndLinksStay) {
  const std::string owned = Write("owned.INI", "[APPS]\r\nMAKE=m\r\n");
  // The two ids differ, so an owner and group that were swapped would show.
  ASSERT_EQ(::chown(owned.c_str(), 4321, 4322), 0);
  ::chmod(owned.c_str(), 0640);
  const std::string linked = Write("linked.bat", "old");
  std::filesystem::create_hard_link(linked, Path("partner.bat"));
  std::filesystem::create_symlink("target.mak", Path("link.mak"));  // target missing
  std::filesystem::create_directory(Path("sub"));
  const std::string target = Write("sub/real.bat", "old");
  std::filesystem::create_symlink("sub/real.bat", Path("rel.bat"));

  // A profile write has to keep owner and mode as a plain save does. The new key goes to the end
  // of its section, with the CRLF line end the file already uses.
  ProfileFile(owned).WriteString("APPS", "DCC32", "d");
  // A rename would give linked.bat a new inode and leave partner.bat reading "old". "new" read
  // through the partner, with the link count still 2, shows that the shared file was written.
  SaveFileReplacing(linked, "new");
  // A rename onto the link's own name would put a plain file in its place. The save has to go to
  // the file the link names, and make it when it does not exist yet.
  SaveFileReplacing(Path("link.mak"), "made");
  SaveFileReplacing(Path("rel.bat"), "through");

  EXPECT_EQ(Read(owned), "[APPS]\r\nMAKE=m\r\nDCC32=d\r\n");
  EXPECT_EQ(StatOf(owned).st_uid, 4321u);
  EXPECT_EQ(StatOf(owned).st_gid, 4322u);
  EXPECT_EQ(StatOf(owned).st_mode & 07777, 0640u);
  EXPECT_EQ(Read(Path("partner.bat")), "new");
  EXPECT_EQ(StatOf(linked).st_nlink, 2u);
  EXPECT_TRUE(S_ISLNK(StatOf(Path("link.mak")).st_mode));
  EXPECT_EQ(Read(Path("target.mak")), "made");
  EXPECT_TRUE(S_ISLNK(StatOf(Path("rel.bat")).st_mode));
  EXPECT_EQ(Read(target), "through");
  EXPECT_TRUE(Litter(dir_.Path(), {"owned.INI", "linked.bat", "partner.bat", "link.mak", "target.mak",
                                   "sub", "rel.bat"}).empty());
}

TEST_F(FileKeepingTest, OnlyBoundedRegularFilesAreReadOrWritten) {
  ASSERT_EQ(::mkfifo(Path("fifo.INI").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", Path("zero.INI"));
  {
    std::ofstream big(Path("big.INI"), std::ios::binary);
    // One byte written at offset kMaxReadSize makes the file kMaxReadSize + 1 bytes long, just one
    // over the limit, without writing all that lies before it.
    big.seekp(static_cast<std::streamoff>(kMaxReadSize));
    big.put('x');
  }
  // Opening a FIFO for reading normally waits for a writer, and /dev/zero never ends, so a reader
  // without these bounds would hang here or fill the memory.
  for (const char* name : {"fifo.INI", "zero.INI", "big.INI"}) {
    const std::string path = Path(name);
    errno = 0;
    EXPECT_FALSE(ReadWholeFile(path)) << name;
    // ENOENT means that there is no file. A file that is there but cannot be read must not look
    // like a missing one, or a caller could take it for empty and write over it.
    EXPECT_NE(errno, ENOENT) << name;
    ProfileFile ini(path);
    EXPECT_EQ(ini.ReadString("APPS", "DCC32", "DCC32.EXE"), "DCC32.EXE") << name;
    testing::ExpectThrowWithMessage<InOutError>([&] { ini.WriteString("APPS", "DCC32", "d"); },
                                                "Unable to write to " + path, name);
  }
  EXPECT_TRUE(S_ISFIFO(StatOf(Path("fifo.INI")).st_mode));
  EXPECT_TRUE(S_ISLNK(StatOf(Path("zero.INI")).st_mode));
  EXPECT_EQ(std::filesystem::file_size(Path("big.INI")), kMaxReadSize + 1);
}

TEST_F(FileKeepingTest, AKilledWriterLeavesAWholeFileAndLitterOnlyUntilTheNextWrite) {
  const std::string path = Path("velmoran.INI");
  const std::string first = "[APPS]\r\nDCC32=" + std::string(100000, 'a') + "\r\n";
  const std::string second = "[APPS]\r\nDCC32=" + std::string(200000, 'b') + "\r\n";
  SaveFileReplacing(path, first);
  // The wait grows from 20 to 48 milliseconds (20 + 7 * 4), so the kills land at different points
  // of the writing. The two contents differ in letter and length, so a mixed or shortened file
  // equals neither.
  for (int round = 0; round < 5; ++round) {
    const pid_t child = ::fork();
    if (child == 0) {
      // The loop is meant to outlast the wait, so that the kill finds it at work; SIGKILL cannot
      // be caught, so the child gets no chance to tidy up.
      for (int i = 0; i < 100000; ++i) ReplaceFile(path, i % 2 == 0 ? second : first);
      ::_exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + 7 * round));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const std::string now = Read(path);
    EXPECT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
  }
  // A temporary as a killed writer leaves it.
  Write(".velmoran.INI.velmoran-Ab12Cd", "half");
  Write(".other.INI.velmoran-Ab12Cd", "not ours to remove");
  SaveFileReplacing(path, first);
  EXPECT_EQ(Read(path), first);
  // Temporaries are matched by the name of the file being saved: the one for velmoran.INI is gone,
  // the one for other.INI stays.
  EXPECT_EQ(Litter(dir_.Path(), {"velmoran.INI"}), std::vector<std::string>{".other.INI.velmoran-Ab12Cd"});
}

}  // namespace
}  // namespace velmoran::shell

namespace velmoran::shell {
namespace {

using LockTest = testing::TempDirTest;

// Runs `act` in a child process as the unprivileged user "nobody"; its exit
// code, or -1 when it could not become that user.
int AsNobody(const std::function<int()>& act) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(act());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // 255 is kept for a failed change of user, so act has to return a value from 0 to 254 to be told
  // apart from it.
  return WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

// Any local user who can open the folder could hold a lock on it, and every
// write then waited and failed. The lock is now a file of ours that no other
// user can open.
TEST_F(LockTest, AnotherUserHoldingTheFolderHoldsNoWriteUp) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  ::chmod(dir_.Path().c_str(), 0755);
  const std::string path = Write("velmoran.INI", "old");
  // The pipe fixes the order: the child sends its byte only once it holds the folder's lock, and
  // the parent's read waits for that byte. The parent closes its own write end first, so a child
  // that dies early makes the read return 0 instead of waiting for ever.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::close(ready[0]);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    // A read-only descriptor is enough for an exclusive flock, and the lock lasts as long as the
    // child stays in pause.
    const int folder = ::open(dir_.Path().c_str(), O_RDONLY | O_DIRECTORY);
    if (folder < 0 || ::flock(folder, LOCK_EX) != 0) ::_exit(3);
    (void)!::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the other user holds the folder";
  ::close(ready[0]);

  Write(".velmoran.INI.velmoran-Zz99Yy", "left by a killed writer");
  EXPECT_NO_THROW(SaveFileReplacing(path, "new"));
  EXPECT_EQ(ReadWholeFileLocked(path), "new");
  // The leftover's removal shows that the write got its lock, since a write without one removes no
  // temporary, as the next test checks.
  EXPECT_FALSE(std::filesystem::exists(Path(".velmoran.INI.velmoran-Zz99Yy")));
  // While a write goes on, its lock file is ours, 0600, and closed to the
  // other user; the write takes it away again, and a read makes none.
  const std::string lock = Path(".velmoran.INI.velmoran-lock");
  struct stat st {};
  int lockStat = -1;
  int otherOpens = -1;
  // The callback runs while the lock is held, the only time the lock file can be looked at. It
  // just records what it finds; the checks follow after the update.
  EXPECT_EQ(UpdateFile(path, false,
                       [&](const std::optional<std::string>&) {
                         lockStat = ::lstat(lock.c_str(), &st);
                         // Asking for EACCES by name keeps a missing lock file, which would give
                         // ENOENT, from passing as a closed one. A failed change of user gives -1
                         // and does not pass either.
                         otherOpens = AsNobody([&] { return ::open(lock.c_str(), O_RDONLY) < 0 && errno == EACCES ? 0 : 1; });
                         return std::string("newer");
                       }),
            WriteResult::Ok);
  ASSERT_EQ(lockStat, 0);
  EXPECT_EQ(st.st_mode & 07777, 0600U);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(otherOpens, 0);
  EXPECT_FALSE(std::filesystem::exists(lock));
  EXPECT_EQ(ReadWholeFileLocked(path), "newer");
  EXPECT_FALSE(std::filesystem::exists(lock));
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
}

// A lock file that is not ours to lock (another user's, a link planted by
// name) gives no lock: the write goes on, follows no link, and removes no
// temporary, since another writer may be at work.
TEST_F(LockTest, ALockFileThatIsNotOursGivesNoLock) {
  // The first round plants a link to a missing file, which would come into being if the lock were
  // opened through the link. The second uses a file owned by uid 65534, which only root can set
  // up.
  for (const bool link : {true, false}) {
    const std::string path = Write("Make.bat", "old");
    const std::string lockPath = Path(".Make.bat.velmoran-lock");
    if (link) {
      std::filesystem::create_symlink(Path("victim"), lockPath);
    } else {
      if (::geteuid() != 0) continue;
      Write(".Make.bat.velmoran-lock", "");
      ::chown(lockPath.c_str(), 65534, 65534);
    }
    Write(".Make.bat.velmoran-Ab12Cd", "maybe another writer's");
    SaveFileReplacing(path, "new");
    EXPECT_EQ(Read(path), "new") << link;
    EXPECT_FALSE(std::filesystem::exists(Path("victim"))) << link;
    EXPECT_TRUE(std::filesystem::exists(Path(".Make.bat.velmoran-Ab12Cd"))) << link;
    // exists follows a link, and this one's target is missing, so the link round needs is_symlink
    // to see that the entry is still there.
    EXPECT_TRUE(std::filesystem::is_symlink(lockPath) || std::filesystem::exists(lockPath)) << link;
    std::filesystem::remove(lockPath);
    std::filesystem::remove(Path(".Make.bat.velmoran-Ab12Cd"));
  }
}

}  // namespace
}  // namespace velmoran::shell

namespace velmoran::shell {
namespace {

// A source is read at every opening: reading must leave nothing behind, no
// lock file either, whether the file is there or not.
TEST(ReadWholeFileLocked, LeavesTheFolderAsItWas) {
  testing::TempDir dir;
  EXPECT_EQ(ReadWholeFileLocked(dir.Path("Hello.velmoran")), std::nullopt);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 0);
  dir.Write("Hello.velmoran", "[Options]\r\n");
  EXPECT_EQ(ReadWholeFileLocked(dir.Path("Hello.velmoran")), "[Options]\r\n");
  EXPECT_EQ(ReadFileBeside(dir.Path("Hello.velmoran")).text, "[Options]\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// A file written in place (it has another hard link) is never read half
// written: the read waits for the write, which holds the file's own lock.
TEST(ReadWholeFileLocked, NeverSeesAWriteInPlaceHalfDone) {
  testing::TempDir dir;
  const std::string path = dir.Path("velmoran.INI");
  // The contents are 65536 and 1048576 bytes long, so each write changes the length as well as the
  // letter, and a read in the middle of one matches neither string.
  const std::string first(1 << 16, 'a');
  const std::string second(1 << 20, 'b');
  dir.Write("velmoran.INI", first);
  std::filesystem::create_hard_link(path, dir.Path("partner.INI"));
  const pid_t child = ::fork();
  if (child == 0) {
    // This loop has no end of its own; the parent's SIGKILL stops it.
    for (int i = 0;; ++i) ReplaceFile(path, i % 2 == 0 ? second : first);
  }
  int torn = 0;
  for (int i = 0; i < 500; ++i) {
    const std::optional<std::string> now = ReadWholeFileLocked(path);
    // The file exists throughout, so a read that returns nothing counts as a failure too.
    if (!now || (*now != first && *now != second)) ++torn;
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(torn, 0);
  // Two links left at the end show that no write replaced the file by a rename, so the reads above
  // did meet writes in place.
  EXPECT_EQ(std::filesystem::hard_link_count(path), 2u);
}

}  // namespace
}  // namespace velmoran::shell
