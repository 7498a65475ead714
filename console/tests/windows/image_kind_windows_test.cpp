// The classifier's file errors as Windows reports them: the system's codes
// are the classic file-error table's own.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "base/win32.h"
#include "console/image_kind.h"
#include "testing/expect_throw.h"
#include "testing/temp_dir.h"

namespace velmoran::console {
namespace {

// Each path has to fail when it is opened, so the expected text comes from the system's error code
// and not from the two bytes written into the files. The sentinel kinds and subsystem are only
// there to be filled in.
TEST(ImageKind, OpenFailuresUseTheFileErrorMessages) {
  const testing::TempDir dir;
  const std::string plain = dir.Write("plain", "MZ");
  const std::string locked = dir.Write("locked.exe", "MZ");
  // Opened by someone who shares it with nobody.
  const HANDLE holder = ::CreateFileW(base::Wide(locked).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // Without this exclusive handle the last case could open its file, and the sharing violation it
  // expects would not arise.
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const struct {
    std::string path;
    const char* message;
  } cases[] = {
      {dir.Path("missing.exe"), "File not found"},
      {dir.Path("no folder/x.exe"), "Invalid filename"},
      {dir.Path(), "File access denied"},  // a folder opens only for its backup semantics
      {locked, "I/O error 32"},            // ERROR_SHARING_VIOLATION
  };
  for (const auto& c : cases) {
    ImageKind kind{};
    std::int32_t subsystem = 0;
    testing::ExpectThrowWithMessage<InOutError>([&] { GetImageKind(c.path, kind, subsystem); }, c.message,
                                                c.path);
  }
  ::CloseHandle(holder);
}

// The codes with a text of their own are told apart from the rest, which show their number:
// ERROR_HANDLE_EOF is 38 and gives "I/O error 38". A read that comes up short has its own
// constant, kShortRead, and does not share that entry.
TEST(ImageKind, FileErrorTable) {
  EXPECT_EQ(FileErrorMessage(ERROR_FILE_NOT_FOUND), "File not found");
  EXPECT_EQ(FileErrorMessage(ERROR_PATH_NOT_FOUND), "Invalid filename");
  EXPECT_EQ(FileErrorMessage(ERROR_TOO_MANY_OPEN_FILES), "Too many open files");
  EXPECT_EQ(FileErrorMessage(ERROR_ACCESS_DENIED), "File access denied");
  EXPECT_EQ(FileErrorMessage(ERROR_HANDLE_EOF), "I/O error 38");
  EXPECT_EQ(FileErrorMessage(kShortRead), "Read beyond end of file");
}

TEST(ImageKind, NonAsciiNameIsRead) {
  const testing::TempDir dir;
  ImageKind kind{};
  std::int32_t subsystem = 0;
  // The literal is split after \x9C because a hex escape takes in every hex digit that follows,
  // and the b of the next word is one.
  const std::string copy = dir.Path("\xC3\x9C" "bersetzer \xD0\x9F.exe");
  std::filesystem::copy_file(testing::FsPath(VELMORAN_WIN_STANDIN), testing::FsPath(copy));
  GetImageKind(copy, kind, subsystem);
  EXPECT_EQ(kind, ImageKind::Win32);
  EXPECT_EQ(subsystem, 3);
}

}  // namespace
}  // namespace velmoran::console
