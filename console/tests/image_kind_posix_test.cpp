// The classifier's file errors as Linux reports them.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "console/image_kind.h"
#include "testing/expect_throw.h"
#include "testing/temp_dir.h"

namespace velmoran::console {
namespace {

TEST(ImageKind, OpenFailuresUseTheFileErrorMessages) {
  const testing::TempDir dir;
  // A regular file, so that a path going through it as if it were a folder fails with ENOTDIR. The
  // 300-letter name below fails differently, with ENAMETOOLONG, as Linux file systems commonly
  // stop at 255 bytes, yet both must give the same message.
  const std::string plain = dir.Write("plain", "MZ");
  const struct {
    std::string path;
    const char* message;
  } cases[] = {
      {dir.Path() + "/missing.exe", "File not found"},
      {plain + "/below-a-file.exe", "Invalid filename"},
      {dir.Path() + "/" + std::string(300, 'n'), "Invalid filename"},
      {dir.Path(), "I/O error 21"},  // a folder opens, but reading it fails with EISDIR
  };
  for (const auto& c : cases) {
    ImageKind kind{};
    std::int32_t subsystem = 0;
    testing::ExpectThrowWithMessage<InOutError>([&] { GetImageKind(c.path, kind, subsystem); }, c.message,
                                                c.path);
  }
}

// Pairs of errno values share one text: the process's own descriptor limit and the system-wide
// one, then the two kinds of refusal. EIO stands for codes without a text of their own, which show
// their number, 5 on Linux.
TEST(ImageKind, FileErrorTable) {
  EXPECT_EQ(FileErrorMessage(EMFILE), "Too many open files");
  EXPECT_EQ(FileErrorMessage(ENFILE), "Too many open files");
  EXPECT_EQ(FileErrorMessage(EACCES), "File access denied");
  EXPECT_EQ(FileErrorMessage(EPERM), "File access denied");
  EXPECT_EQ(FileErrorMessage(EIO), "I/O error 5");
}

TEST(ImageKind, NativeProgramIsRefused) {
  ImageKind kind{};
  std::int32_t subsystem = 0;
  // Only the exception's type is checked here, not its message.
  EXPECT_THROW(GetImageKind(VELMORAN_STANDIN, kind, subsystem), InOutError);  // an ELF file
}

}  // namespace
}  // namespace velmoran::console
