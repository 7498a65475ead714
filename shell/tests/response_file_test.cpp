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

TEST_F(ResponseFileTest, WrittenForTheRunAndGoneAfterIt) {
  const std::string folder = Path("");
  {
    const ResponseFileOnDisk file(folder, ".Main.pas.velmoran-args", "-Fu/a\n-Fu/b\n");
    EXPECT_EQ(Read(file.Path()), "-Fu/a\n-Fu/b\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(std::filesystem::exists(Path(".Main.pas.velmoran-args")));
  // One left by a killed run is ours and replaced.
  Write(".Main.pas.velmoran-args", "stale");
  {
    const ResponseFileOnDisk file(folder, ".Main.pas.velmoran-args", "-Fu/new\n");
    EXPECT_EQ(Read(file.Path()), "-Fu/new\n");
  }
  // A link there is never followed nor removed.
  const std::string target = Write("elsewhere", "keep");
  ASSERT_EQ(::symlink(target.c_str(), Path(".Main.pas.velmoran-args").c_str()), 0);
  testing::ExpectThrowWithMessage<InOutError>(
      [&] { ResponseFileOnDisk(folder, ".Main.pas.velmoran-args", "-Fu/x\n"); },
      "Cannot create file \"" + Path(".Main.pas.velmoran-args") + "\". File exists");
  EXPECT_EQ(Read(target), "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(Path(".Main.pas.velmoran-args")));
}

// What the limits let through, the system starts: arguments filling them
// start a program with this very environment.
TEST(SystemCommandLineLimits, ArgumentsThatFitStartAProgram) {
  const compose::CommandLineLimits limits = SystemCommandLineLimits(false);
  ASSERT_GT(limits.totalBytes, 1u << 20);
  std::vector<std::string> args{"/bin/true"};
  const std::string word(limits.argumentBytes, 'a');
  while (compose::ArgumentsTooLong(args, limits).empty()) args.push_back(word);
  args.pop_back();
  std::size_t rest = limits.totalBytes;
  for (const std::string& a : args) rest -= a.size() + 1 + sizeof(void*);
  if (rest > 2 * sizeof(void*) + 1) args.push_back(std::string(rest - 2 * sizeof(void*) - 1, 'b'));
  ASSERT_TRUE(compose::ArgumentsTooLong(args, limits).empty());
  std::vector<char*> argv;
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
