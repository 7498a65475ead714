/*
 * Exercises UniqueFd and OpenFd on real descriptors of /dev/null and checks how SystemErrorText
 * trims the system's messages.
 */
#include "base/posix.h"

#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <cerrno>

namespace velmoran::base {
namespace {

// F_GETFD fails on a number that is not open, so -1 means closed.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

class CountingCloser final : public FdCloser {
 public:
  int closes = 0;
  int Close(int fd) override {
    ++closes;
    return ::close(fd);
  }
};

TEST(UniqueFd, ClosesOnceWhateverWayItEnds) {
  int raw = -1;
  {
    UniqueFd fd = OpenFd("/dev/null", O_RDONLY);
    ASSERT_TRUE(fd.Valid());
    raw = fd.Get();
    // OpenFd was given O_RDONLY alone, so the flag shows that it adds O_CLOEXEC itself.
    EXPECT_NE(::fcntl(raw, F_GETFD) & FD_CLOEXEC, 0);
  }
  EXPECT_FALSE(IsOpen(raw));

  CountingCloser closer;
  {
    UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC), &closer);
    EXPECT_TRUE(fd.Close());
    fd.Reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  }
  // One close comes from Close and one from the destructor; the Reset between them finds -1 and
  // closes nothing.
  EXPECT_EQ(closer.closes, 2);
}

TEST(UniqueFd, FailedOpenIsInvalidWithErrno) {
  const UniqueFd fd = OpenFd("/velmoran/no/such/file", O_RDONLY);
  EXPECT_FALSE(fd.Valid());
  EXPECT_EQ(errno, ENOENT);
}

TEST(SystemErrorText, DropsTrailingFullStopsAndBlanks) {
  EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
  const std::string text = SystemErrorText(EACCES);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '.');
  EXPECT_NE(text.back(), ' ');
}

}  // namespace
}  // namespace velmoran::base
