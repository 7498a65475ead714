// The classifier on real Windows images, cross-built with mingw-w64, and on
// a font resource of Wine's.
#include <gtest/gtest.h>

#include "console/image_kind.h"

namespace velmoran::console {
namespace {

struct RealFile {
  const char* path;
  ImageKind kind;
  std::int32_t subsystem;
};

TEST(ImageKind, RealFiles) {
  const RealFile files[] = {
      {VELMORAN_WIN_STANDIN, ImageKind::Win32, 3},
      {VELMORAN_WIN_GUI, ImageKind::Win32, 2},
      {VELMORAN_WIN_DLL, ImageKind::Win32Dll, 0},
      // A 16-bit Windows font resource from Debian's fonts-wine.
      {"/usr/share/wine/fonts/coure.fon", ImageKind::Win16, 0},
  };
  for (const RealFile& f : files) {
    ImageKind kind{};
    std::int32_t subsystem = -1;
    GetImageKind(f.path, kind, subsystem);
    EXPECT_EQ(kind, f.kind) << f.path;
    EXPECT_EQ(subsystem, f.subsystem) << f.path;
  }
}

}  // namespace
}  // namespace velmoran::console
