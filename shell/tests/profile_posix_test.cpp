// Profile writes by processes of their own, started with fork.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <fstream>
#include <random>

#include "base/errors.h"
#include "base/text.h"
#include "shell/profile.h"
#include "testing/expect_throw.h"
#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {
using ProfileWritersTest = testing::TempDirTest;

// Two processes write to different sections of one file at the same time. A write that put back
// text read before the other's latest write would drop keys, and the loop at the end would find
// the gap.
TEST_F(ProfileWritersTest, ConcurrentProcessesKeepEveryKey) {
  const std::string path = Path("velmoran.INI");
  Write(path, "; kept\r\n[APPS]\r\nMAKE=m\r\n");
  constexpr int kWriters = 2;
  constexpr int kMaxKeys = 150;
  pid_t children[kWriters];
  for (int w = 0; w < kWriters; ++w) {
    children[w] = ::fork();
    if (children[w] == 0) {
      // Each writer adds its own keys for a bounded time, then tells how many.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
      int written = 0;
      try {
        ProfileFile ini(path);
        while (written < kMaxKeys && std::chrono::steady_clock::now() < deadline) {
          ini.WriteString(w == 0 ? "APPS" : "WINDOW", "K" + std::to_string(written), std::to_string(w));
          ++written;
        }
      } catch (const InOutError&) {
        ::_exit(1);
      }
      // The count travels through a file because a forked child's memory is not the parent's. The
      // temporary stream closes at the end of the statement, so its data is out before _exit,
      // which runs no destructors.
      std::ofstream(Path("count" + std::to_string(w))) << written;
      ::_exit(0);
    }
  }
  // Both writers must have ended before the text is read, or it could still change.
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string text = Read(path);
  EXPECT_TRUE(text.starts_with("; kept\r\n[APPS]\r\nMAKE=m\r\n"));
  for (int w = 0; w < kWriters; ++w) {
    const int written = std::stoi(Read(Path("count" + std::to_string(w))));
    // Without this, a writer that stored no key would pass the loop below unchecked.
    EXPECT_GT(written, 0);
    for (int i = 0; i < written; ++i) {
      EXPECT_EQ(FindProfileValue(text, w == 0 ? "APPS" : "WINDOW", "K" + std::to_string(i)), std::to_string(w))
          << "writer " << w << " key " << i;
    }
  }
}

}  // namespace
}  // namespace velmoran::shell
