#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

#include <csignal>
#include <ctime>

#include "base/errors.h"
#include "shell/files.h"
#include "testing/expect_throw.h"
#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {

using FilesTest = testing::TempDirTest;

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
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir_.Path());
  EXPECT_FALSE(FileExistsDated(".EXE"));
  Write(".exe", "x");
  EXPECT_TRUE(FileExistsDated(".EXE"));  // no source chosen: the bare target
  std::filesystem::current_path(cwd);
}

TEST_F(FilesTest, SaveReplacesWholeAndKeepsPermissions) {
  const std::string path = Path("Make.bat");
  Write(path, "old content that is longer");
  ::chmod(path.c_str(), 0750);
  SaveFileReplacing(path, "new");
  EXPECT_EQ(Read(path), "new");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1) << "no temporary left";
}

TEST_F(FilesTest, SaveErrorsLeaveTheOldFileWhole) {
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
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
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
