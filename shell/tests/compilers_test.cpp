// The compilers of this machine: what kind a path names.
#include <gtest/gtest.h>

#include "shell/compiler_kind.h"

namespace velmoran::shell {
namespace {

TEST(CompilerKind, ByTheFileNameAlone) {
  struct Case {
    const char* path;
    CompilerKind kind;
    const char* label;
    int filter;
  };
  const Case cases[] = {
      {"", CompilerKind::Dcc32, "DCC32.EXE:", 0},
      {"C:\\Delphi7\\Bin\\DCC32.EXE", CompilerKind::Dcc32, "DCC32.EXE:", 0},
      {"/home/u/.wine/drive_c/Borland/Delphi7/Bin/dcc32.exe", CompilerKind::Dcc32, "DCC32.EXE:", 0},
      {"/usr/bin/fpc", CompilerKind::FreePascal, "Free Pascal compiler:", 1},
      {"/opt/fpc/bin/ppcrossx64", CompilerKind::FreePascal, "Free Pascal compiler:", 1},
      {"/w/drive_c/FPC/3.2.2/bin/i386-win32/ppc386.exe", CompilerKind::FreePascal, "Free Pascal compiler:", 1},
      {"/w/drive_c/Program Files/Embarcadero/Studio/22.0/bin/dcc64.exe", CompilerKind::Delphi, "Delphi compiler:", 2},
      // The window writes DCC32's command line for any other name.
      {"/build/ui/fake_dcc32", CompilerKind::Dcc32, "DCC32.EXE:", 2},
  };
  for (const Case& c : cases) {
    const CompilerKind kind = KindOfCompiler(c.path);
    EXPECT_EQ(kind, c.kind) << c.path;
    EXPECT_EQ(CompilerLabel(kind), c.label) << c.path;
    EXPECT_EQ(CompilerFilterIndex(c.path), c.filter) << c.path;
  }
}

}  // namespace
}  // namespace velmoran::shell
