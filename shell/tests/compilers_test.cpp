// The compilers of this machine: what kind a path names, and the search of
// a first start through a PATH and a Wine prefix of the test's own.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/compiler_kind.h"
#include "shell/compiler_search.h"
#include "testing/temp_dir.h"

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

// A PATH of two folders and a Wine prefix as the installers leave them:
// each compiler once, native ones asked for their version, Windows ones
// named by their installation, and nothing else.
TEST(CompilerSearch, FindsThePathsAndThePrefixsCompilers) {
  testing::TempDir dir;
  namespace fs = std::filesystem;
  for (const char* folder : {"bin", "usr/bin", "lib/fpc/3.2.2", "empty",
                             "wine/drive_c/Program Files (x86)/Borland/Delphi7/Bin",
                             "wine/drive_c/Program Files (x86)/Embarcadero/Studio/22.0/bin",
                             "wine/drive_c/Program Files/CodeGear/RAD Studio/5.0/lib",
                             "wine/drive_c/FPC/3.2.2/bin/i386-win32", "wine/drive_c/FPC/3.2.2/bin/x86_64-win64"})
    fs::create_directories(dir.Path(folder));
  const std::string script = "#!/bin/sh\necho \"$1 of $0\"\n";
  dir.Write("usr/bin/fpc", script, 0755);
  dir.Write("lib/fpc/3.2.2/ppcx64", script, 0755);
  fs::create_symlink(dir.Path("lib/fpc/3.2.2/ppcx64"), dir.Path("usr/bin/ppcx64"));
  fs::create_symlink(dir.Path("usr/bin/ppcx64"), dir.Path("bin/ppcx64"));  // the same one again
  dir.Write("usr/bin/lazbuild", script, 0755);
  dir.Write("usr/bin/ppc-notes.txt", "", 0644);  // not a program
  dir.Write("usr/bin/gcc", script, 0755);
  dir.Write("wine/drive_c/Program Files (x86)/Borland/Delphi7/Bin/DCC32.EXE", "MZ");
  dir.Write("wine/drive_c/Program Files (x86)/Borland/Delphi7/Bin/BRCC32.EXE", "MZ");
  dir.Write("wine/drive_c/Program Files (x86)/Embarcadero/Studio/22.0/bin/dcc64.exe", "MZ");
  dir.Write("wine/drive_c/Program Files/CodeGear/RAD Studio/5.0/lib/dcc32.exe", "MZ");  // no bin folder
  dir.Write("wine/drive_c/FPC/3.2.2/bin/i386-win32/ppc386.exe", "MZ");
  dir.Write("wine/drive_c/FPC/3.2.2/bin/i386-win32/fpc.exe", "MZ");
  dir.Write("wine/drive_c/FPC/3.2.2/bin/x86_64-win64/ppcrossx64.exe", "MZ");

  const CompilerSearchPlaces places{dir.Path("usr/bin") + "::relative:" + dir.Path("bin") + ":" + dir.Path("empty"),
                                    dir.Path("wine")};
  std::vector<std::string> asked;
  const auto ask = [&](const std::string& path, bool lazbuild) {
    asked.push_back(path);
    return lazbuild ? std::string("2.2.6") : std::string("3.2.2");
  };
  const std::string c = dir.Path("wine/drive_c/");
  EXPECT_EQ(FindCompilers(places, ask),
            (std::vector<FoundCompiler>{
                {dir.Path("usr/bin/fpc"), "3.2.2", false, false},
                {dir.Path("usr/bin/lazbuild"), "2.2.6", false, true},
                {dir.Path("usr/bin/ppcx64"), "3.2.2", false, false},
                {c + "Program Files (x86)/Borland/Delphi7/Bin/DCC32.EXE", "Delphi7", true, false},
                {c + "Program Files (x86)/Embarcadero/Studio/22.0/bin/dcc64.exe", "Studio 22.0", true, false},
                {c + "FPC/3.2.2/bin/i386-win32/ppc386.exe", "3.2.2", true, false},
                {c + "FPC/3.2.2/bin/x86_64-win64/ppcrossx64.exe", "3.2.2", true, false},
            }));
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_TRUE(FindCompilers({dir.Path("empty"), dir.Path("nowhere")}, ask).empty());

  // A native program is asked for real; one that says nothing has no version.
  EXPECT_EQ(AskVersion(dir.Path("usr/bin/fpc"), false), "-iV of " + dir.Path("usr/bin/fpc"));
  EXPECT_EQ(AskVersion(dir.Path("usr/bin/lazbuild"), true), "--version of " + dir.Path("usr/bin/lazbuild"));
  EXPECT_EQ(AskVersion(dir.Write("usr/bin/silent", "#!/bin/sh\nexit 0\n", 0755), false), "");
  EXPECT_EQ(FoundCompilerText({"/usr/bin/fpc", "3.2.2", false, false}), "fpc 3.2.2 — /usr/bin/fpc");
  EXPECT_EQ(FoundCompilerText({"/w/DCC32.EXE", "Delphi7", true, false}), "DCC32.EXE Delphi7 (Windows) — /w/DCC32.EXE");
}

}  // namespace
}  // namespace velmoran::shell
