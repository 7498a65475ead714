// What keeps a recent source from opening on Linux: a FIFO, a device.
#include "shell/recent_sources.h"

#include <sys/stat.h>

#include <filesystem>

#include "shell/profile.h"
#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {

using RecentSourcesFileTest = testing::TempDirTest;

// A recent entry that cannot be opened is taken off with the true reason,
// and telling it opens nothing (a FIFO would wait for a writer).
TEST_F(RecentSourcesFileTest, TheReasonAnEntryCannotBeOpened) {
  ASSERT_EQ(::mkfifo(Path("pipe.dpr").c_str(), 0644), 0);
  std::filesystem::create_directory(Path("folder.dpr"));
  const std::pair<std::string, std::string> cases[] = {
      {Write("Hello.dpr", ""), ""},
      {Path("gone.dpr"), "no longer exists"},
      {Path("Hello.dpr/inside.dpr"), "no longer exists"},
      {"/dev/zero", "is not a regular file"},
      {Path("pipe.dpr"), "is not a regular file"},
      {Path("folder.dpr"), "is not a regular file"},
  };
  for (const auto& [path, problem] : cases) EXPECT_EQ(RecentSourceProblem(path), problem) << path;
}

}  // namespace
}  // namespace velmoran::shell
