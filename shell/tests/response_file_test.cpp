/*
 * Checks two things needed to start a compiler with many arguments: a response file that lives as
 * long as its object, and the size limits that decide whether arguments fit on a command line. The
 * file tests point TMPDIR at the test's own folder, so that they can see what is made there and
 * what remains after the destructor. The limits test fills the command line up to the limit and
 * starts a real program with it.
 */
#include "shell/response_file.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "base/errors.h"
#include "compose/line_limits.h"
#include "shell/line_limits.h"
#include "testing/expect_throw.h"
#include "testing/temp_dir.h"

extern char** environ;

namespace velmoran::shell {
namespace {

using ResponseFileTest = testing::TempDirTest;

// In a new folder of its own, whatever the source's folder holds; the file
// and the folder go after the run, and only they.
TEST_F(ResponseFileTest, WrittenInAFolderOfItsOwnAndGoneAfterIt) {
  ::setenv("TMPDIR", dir_.Path().c_str(), 1);
  std::string folder;
  {
    // TMPDIR matters only while the constructor runs, so it can be unset straight after.
    const ResponseFileOnDisk file("-Fu/a\n-Fu/b\n");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(Read(file.Path()), "-Fu/a\n-Fu/b\n");
    // Copied out because the path is still needed after the object is destroyed.
    folder = std::filesystem::path(file.Path()).parent_path();
    EXPECT_EQ(std::filesystem::path(folder).parent_path(), dir_.Path());
    struct stat st {};
    ASSERT_EQ(::stat(file.Path().c_str(), &st), 0);
    // Only the owner may read the file, and only the owner may enter its folder.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
  // Two at once do not meet.
  const ResponseFileOnDisk one("1\n");
  const ResponseFileOnDisk two("2\n");
  EXPECT_NE(one.Path(), two.Path());
  EXPECT_EQ(Read(one.Path()), "1\n");
}

TEST_F(ResponseFileTest, WhatOthersPutInItsFolderStays) {
  ::setenv("TMPDIR", dir_.Path().c_str(), 1);
  std::string folder;
  {
    const ResponseFileOnDisk file("-Fu/a\n");
    ::unsetenv("TMPDIR");
    folder = std::filesystem::path(file.Path()).parent_path();
    // Write takes a name relative to the test folder, so that prefix and its slash are cut off:
    // with "/tmp/x" the name starts at index 7.
    Write(folder.substr(dir_.Path().size() + 1) + "/theirs", "keep");
  }
  // The object's own file is deleted, but a folder that still holds something else is kept.
  EXPECT_FALSE(std::filesystem::exists(folder + "/args"));
  EXPECT_EQ(Read(folder + "/theirs"), "keep");
}

TEST_F(ResponseFileTest, AFolderThatCannotBeMadeIsSaid) {
  ::setenv("TMPDIR", Path("missing").c_str(), 1);
  // The X's stay in the message because no folder was made to give them real letters.
  testing::ExpectThrowWithMessage<InOutError>(
      [] { ResponseFileOnDisk("-Fu/x\n"); },
      "Cannot create file \"" + Path("missing") + "/velmoran-args-XXXXXX\". No such file or directory");
  ::unsetenv("TMPDIR");
}

// What the limits let through, the system starts: arguments filling them
// start a program with this very environment.
TEST(SystemCommandLineLimits, ArgumentsThatFitStartAProgram) {
  const compose::CommandLineLimits limits = SystemCommandLineLimits(false);
  ASSERT_GT(limits.totalBytes, 1u << 20);
  std::vector<std::string> args{"/bin/true"};
  const std::string word(limits.argumentBytes, 'a');
  while (compose::ArgumentsTooLong(args, limits).empty()) args.push_back(word);
  // The loop stops at the first word too many, so that one is taken off again.
  args.pop_back();
  std::size_t rest = limits.totalBytes;
  // Each argument costs its bytes, a closing NUL and one pointer in argv.
  for (const std::string& a : args) rest -= a.size() + 1 + sizeof(void*);
  // The last argument uses up what remains, less one pointer. With 8-byte pointers and rest = 100
  // it has 83 letters and costs 83 + 1 + 8 = 92, leaving 8. The condition keeps the unsigned
  // subtraction from wrapping.
  if (rest > 2 * sizeof(void*) + 1) args.push_back(std::string(rest - 2 * sizeof(void*) - 1, 'b'));
  ASSERT_TRUE(compose::ArgumentsTooLong(args, limits).empty());
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here on.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(SystemCommandLineLimits(true).windows);
}

}  // namespace
}  // namespace velmoran::shell
