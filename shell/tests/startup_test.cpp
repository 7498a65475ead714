/*
 * Checks what the shell does around its start: where its files lie, how the configuration is read
 * and written, and what the composed state offers for a given source. Most tests write a small INI
 * text into a scratch folder, load it and compare the fields, so each table row is one
 * configuration. The later tests pass a CompositionInput to RefreshState or CompileInput and put
 * files on disk to change the answer. Some tests change PATH or the current folder, which belong
 * to the whole process, and put them back before they end.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <tuple>

#include "base/errors.h"
#include "shell/files.h"
#include "shell/startup.h"
#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {

using namespace std::string_literals;

using StartupTest = testing::TempDirTest;

TEST(ProgramFiles, BesideTheExecutable) {
  const std::pair<const char*, ProgramFiles> cases[] = {
      {"/usr/local/bin/velmoran", {"/usr/local/bin/velmoran.INI", "/usr/local/bin/velmoran.CHM"}},
      {"/opt/v.1/velmoran.bin", {"/opt/v.1/velmoran.INI", "/opt/v.1/velmoran.CHM"}},
      {R"(C:\Tools\builder.exe)", {R"(C:\Tools\builder.INI)", R"(C:\Tools\builder.CHM)"}},
  };
  for (const auto& [exe, files] : cases) {
    // Only the extension of the last path part is replaced: in "/opt/v.1/velmoran.bin" the dot in
    // the folder name stays. Backslash paths work on any system, since the name is handled as
    // text.
    const ProgramFiles got = ProgramFilesFor(exe);
    EXPECT_EQ(got.iniPath, files.iniPath);
    EXPECT_EQ(got.helpPath, files.helpPath);
  }
}

TEST(ProgramFiles, ExecutablePathIsThisTestProgram) {
  // Depends on the name of the test binary, so renaming that target breaks this check.
  EXPECT_NE(ExecutablePath().find("shell_tests"), std::string::npos);
}

TEST_F(StartupTest, WindowPlaceIsStoredOnlyIntoAnExistingFile) {
  // With no file there is nothing to update, and storing must not create one: an existing file
  // would count as configured.
  StoreWindowPlace(Path("velmoran.INI"), 1, 2, 3, 4);
  EXPECT_FALSE(FileExistsDated(Path("velmoran.INI")));
  // Found in another letter case; other keys and sections stay.
  const std::string ini = Write("Velmoran.ini", "[APPS]\r\nDCC32=x.exe\r\n[WINDOW]\r\nLEFT=24\r\n");
  StoreWindowPlace(Path("velmoran.INI"), -5, 40, 800, 600);
  // LEFT is changed where it stands, and the three missing keys are added after it in the same
  // section.
  EXPECT_EQ(Read(ini), "[APPS]\r\nDCC32=x.exe\r\n[WINDOW]\r\nLEFT=-5\r\nTOP=40\r\nWIDTH=800\r\nHEIGHT=600\r\n");
  const std::optional<Configuration> config = LoadConfiguration(Path("velmoran.INI"));
  ASSERT_TRUE(config);
  EXPECT_EQ(std::tuple(config->left, config->top, config->width, config->height), std::tuple(-5, 40, 800, 600));
  // The exact spelling now exists too and is the one loaded: width and height come back as 0,
  // their value when the keys are missing, and not as the 800 and 600 stored before.
  Write("velmoran.INI", "[APPS]\r\n");
  EXPECT_EQ(std::tuple(LoadConfiguration(Path("velmoran.INI"))->width, LoadConfiguration(Path("velmoran.INI"))->height),
            std::tuple(0, 0));
}

TEST_F(StartupTest, NoFileMeansNotConfigured) {
  EXPECT_FALSE(LoadConfiguration(Path("velmoran.INI")));
  std::filesystem::create_directory(Path("folder.INI"));
  // A folder by the configuration's name counts as no configuration.
  EXPECT_FALSE(LoadConfiguration(Path("folder.INI")));
}

TEST_F(StartupTest, ConfigurationValues) {
  struct Case {
    const char* name;
    // A std::string, because the garbage row starts with a NUL byte. Its s suffix keeps the
    // length, where a plain literal would end at once and repeat the empty file case.
    std::string text;
    // Filled by position, so changing the order of the first members of Configuration changes what
    // these rows mean.
    Configuration expected;
  };
  // A missing path key gives the default name, while one present but empty stays empty. For the
  // window place, text or an empty value gives the default, and LEFT=0x20 is read as hexadecimal,
  // 2 * 16 = 32.
  const Case cases[] = {
      {"empty file", "", {"DCC32.EXE", "MAKE.EXE", 24, 16, "", 1252}},
      {"only DCC32", "[APPS]\r\nDCC32=/opt/dcc32\r\n", {"/opt/dcc32", "MAKE.EXE", 24, 16, "", 1252}},
      {"present but empty paths", "[APPS]\r\nDCC32=\r\nMAKE=\r\n", {"", "", 24, 16, "", 1252}},
      {"all four", "[APPS]\r\nDCC32=d\r\nMAKE=m\r\n[WINDOW]\r\nLEFT=100\r\nTOP=200\r\n", {"d", "m", 100, 200, "", 1252}},
      {"text LEFT", "[WINDOW]\r\nLEFT=left\r\nTOP=\r\n", {"DCC32.EXE", "MAKE.EXE", 24, 16, "", 1252}},
      {"hexadecimal and negative", "[WINDOW]\r\nLEFT=0x20\r\nTOP=-40\r\n", {"DCC32.EXE", "MAKE.EXE", 32, -40, "", 1252}},
      {"garbage", "\0\xFF\xFE[WINDOW\x01]\n\n=\n["s, {"DCC32.EXE", "MAKE.EXE", 24, 16, "", 1252}},
  };
  for (const Case& k : cases) {
    Write(Path("v.INI"), k.text);
    const auto config = LoadConfiguration(Path("v.INI"));
    // Stops the test here, since the lines below dereference the optional.
    ASSERT_TRUE(config) << k.name;
    EXPECT_EQ(config->compilerPath, k.expected.compilerPath) << k.name;
    EXPECT_EQ(config->makePath, k.expected.makePath) << k.name;
    EXPECT_EQ(config->left, k.expected.left) << k.name;
    EXPECT_EQ(config->top, k.expected.top) << k.name;
    EXPECT_EQ(config->editorCommand, k.expected.editorCommand) << k.name;
    EXPECT_EQ(config->codePage, k.expected.codePage) << k.name;
  }
}

TEST_F(StartupTest, EditorAndCodePage) {
  struct Case {
    const char* name;
    std::string text;
    std::string editor;
    std::int32_t codePage;
  };
  // Section and key names match in any letter case. Only the outer pair of quotes is taken off the
  // editor command, so the quotes around %f remain for file names with blanks.
  const Case cases[] = {
      {"absent", "[APPS]\r\n", "", 1252},
      {"both", "[tools]\r\nEditor=\"kate -l %l \"%f\"\"\r\nCodePage=1251\r\n", "kate -l %l \"%f\"", 1251},
      {"text code page", "[TOOLS]\r\nCODEPAGE=cyrillic\r\n", "", 1252},
      {"zero and negative code pages name none", "[TOOLS]\r\nCODEPAGE=0\r\n", "", 1252},
      {"negative", "[TOOLS]\r\nCODEPAGE=-5\r\n", "", 1252},
  };
  for (const Case& k : cases) {
    Write(Path("v.INI"), k.text);
    const auto config = LoadConfiguration(Path("v.INI"));
    ASSERT_TRUE(config) << k.name;
    EXPECT_EQ(config->editorCommand, k.editor) << k.name;
    // Zero, negative numbers and text all end up as the default 1252.
    EXPECT_EQ(config->codePage, k.codePage) << k.name;
  }
}

TEST_F(StartupTest, OutputLimit) {
  struct Case {
    const char* name;
    std::string text;
    // Counted in MiB, so the default 1024 is one gibibyte. Zero is a value of its own here,
    // meaning no limit, unlike the code page, where zero gives the default.
    std::int32_t limitMiB;
  };
  const Case cases[] = {
      {"absent: a gibibyte", "[APPS]\r\n", 1024},
      {"set", "[Tools]\r\nOutputLimit=64\r\n", 64},
      {"zero: none", "[TOOLS]\r\nOUTPUTLIMIT=0\r\n", 0},
      {"negative: the default", "[TOOLS]\r\nOUTPUTLIMIT=-1\r\n", 1024},
      {"text: the default", "[TOOLS]\r\nOUTPUTLIMIT=lots\r\n", 1024},
  };
  for (const Case& k : cases) {
    Write(Path("v.INI"), k.text);
    const auto config = LoadConfiguration(Path("v.INI"));
    ASSERT_TRUE(config) << k.name;
    EXPECT_EQ(config->outputLimitMiB, k.limitMiB) << k.name;
  }
}

// lazbuild as set in APPS/LAZBUILD, else on the PATH; only a program one may run.
TEST(Lazbuild, TheOneSetElseTheOneOnThePath) {
  testing::TempDir dir;
  for (const char* folder : {"bin", "opt", "empty"}) std::filesystem::create_directories(dir.Path(folder));
  const std::string onPath = dir.Write("bin/lazbuild", "#!/bin/sh\n", 0755);
  // Named differently from lazbuild, so that a hit shows the setting was followed and not the
  // usual name.
  const std::string other = dir.Write("opt/mylaz", "#!/bin/sh\n", 0755);
  const std::string notRunnable = dir.Write("opt/plain", "#!/bin/sh\n", 0644);
  // The value is copied because later setenv calls may overwrite what getenv points to.
  const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  const struct {
    const char* name;
    std::string path;
    // Either a path, a bare name to look up along the PATH, or empty for no setting.
    std::string configured;
    std::optional<std::string> found;
  } cases[] = {
      {"on the PATH", dir.Path("empty") + ":" + dir.Path("bin"), "", onPath},
      {"not on the PATH", dir.Path("empty"), "", std::nullopt},
      {"set by path", dir.Path("bin"), other, other},
      {"set by name", dir.Path("opt") + ":" + dir.Path("bin"), "mylaz", other},
      {"set but missing", dir.Path("bin"), dir.Path("opt/gone"), std::nullopt},
      {"set but not runnable", dir.Path("bin"), notRunnable, std::nullopt},
      {"a folder", dir.Path("bin"), dir.Path("opt"), std::nullopt},
  };
  for (const auto& c : cases) {
    ::setenv("PATH", c.path.c_str(), 1);
    // The last three rows keep a good lazbuild on the PATH, which shows that a wrong setting is
    // not quietly replaced by it.
    EXPECT_EQ(FindLazbuild(c.configured), c.found) << c.name;
  }
  ::setenv("PATH", savedPath.c_str(), 1);

  dir.Write("v.INI", "[APPS]\r\nLAZBUILD=/opt/lazarus/lazbuild\r\n");
  // The value is returned although no such file need exist; only FindLazbuild looks at the disk.
  EXPECT_EQ(LoadConfiguration(dir.Path("v.INI"))->lazbuildPath, "/opt/lazarus/lazbuild");
  dir.Write("v.INI", "[APPS]\r\n");
  EXPECT_EQ(LoadConfiguration(dir.Path("v.INI"))->lazbuildPath, "");
  EXPECT_EQ(LoadConfiguration(dir.Path("v.INI"))->dcc64Path, "");
  dir.Write("v.INI", "[APPS]\r\nDCC64=C:\\Delphi\\bin\\dcc64.exe\r\n");
  EXPECT_EQ(LoadConfiguration(dir.Path("v.INI"))->dcc64Path, "C:\\Delphi\\bin\\dcc64.exe");
}

TEST_F(StartupTest, StoringTheCompilerCreatesAFileThatNeedsNoConfiguring) {
  const std::string ini = Path("velmoran.INI");
  // Unlike the window place, a tool path creates the file when there is none.
  StoreToolPath(ini, "DCC32", "/opt/bin/DCC32.EXE");
  EXPECT_EQ(Read(ini), "[APPS]\r\nDCC32=/opt/bin/DCC32.EXE\r\n");
  const auto config = LoadConfiguration(ini);
  ASSERT_TRUE(config);
  // Keys absent from the new file take their defaults, so one stored path is enough for a complete
  // configuration.
  EXPECT_EQ(config->makePath, "MAKE.EXE");
  EXPECT_EQ(config->left, 24);
}

TEST_F(StartupTest, ConfigurationFileInAnotherLetterCaseIsReadAndWritten) {
  Write(Path("velmoran.ini"), "[APPS]\r\nMAKE=m\r\n");
  const auto config = LoadConfiguration(Path("velmoran.INI"));
  ASSERT_TRUE(config);
  EXPECT_EQ(config->makePath, "m");
  StoreToolPath(Path("velmoran.INI"), "DCC32", "d");
  // The write goes to the file already there. A second one in the asked spelling would hide the
  // first, together with its MAKE line.
  EXPECT_FALSE(std::filesystem::exists(Path("velmoran.INI")));
  EXPECT_EQ(Read(Path("velmoran.ini")), "[APPS]\r\nMAKE=m\r\nDCC32=d\r\n");
}

TEST_F(StartupTest, RefreshFollowsTheTarget) {
  compose::CompositionInput c;
  c.compilerPath = "dcc32";
  c.sourcePath = Path("Hello.dpr");
  Refresh r = RefreshState(c);
  EXPECT_EQ(r.composition.commandLine, "dcc32 -CC -H -W -O3  \"" + Path("Hello.dpr") + "\"");
  EXPECT_EQ(r.composition.makefile.size(), 12u);
  EXPECT_EQ(r.targetExe, Path("Hello.EXE"));
  // Neither the source nor the program is on disk yet, so nothing can be run or compiled, though
  // the command line is already composed.
  EXPECT_FALSE(r.runAvailable);
  EXPECT_FALSE(r.compileAvailable);

  Write(Path("Hello.dpr"), "program Hello; begin end.");
  // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
  // the \x7f escape. The name differs in case from the target Hello.EXE and must still be found.
  Write(Path("hello.exe"), "\x7f" "ELF");
  // The state is worked out from the disk at the call, so it has to be asked for again after the
  // files appear.
  r = RefreshState(c);
  EXPECT_TRUE(r.runAvailable);
  EXPECT_TRUE(r.compileAvailable);

  // A unit source still runs the .EXE of the same name.
  c.options[compose::TargetButton::Unit] = true;
  c.sourcePath = Path("my.src");
  EXPECT_EQ(RefreshState(c).targetExe, Path("my.EXE"));
}

TEST_F(StartupTest, NoSourceHasNoProgramToRun) {
  // A file named like an empty source's target in the current folder is no program of ours.
  Write(Path(".exe"), "\x7f" "ELF");
  const std::filesystem::path before = std::filesystem::current_path();
  // Makes the scratch folder current, so that a relative ".EXE" would meet the file just written.
  std::filesystem::current_path(Path("."));
  compose::CompositionInput c;
  c.compilerPath = "dcc32";
  const Refresh r = RefreshState(c);
  // Put back before the checks and before the scratch folder is removed, as later tests share the
  // current folder.
  std::filesystem::current_path(before);
  EXPECT_FALSE(r.runAvailable);
  EXPECT_FALSE(r.compileAvailable);
}

TEST_F(StartupTest, CompileUsesTheSpellingOnDisk) {
  Write("DCC32.EXE", "x");
  Write("Hello.DPR", "program Hello; begin end.");
  compose::CompositionInput typed;
  // Typed in another letter case than the files above, for both compiler and source.
  typed.compilerPath = Path("dcc32.exe");
  typed.sourcePath = Path("hello.dpr");
  ASSERT_TRUE(FileExistsDated(typed.compilerPath));  // what Set Compiler accepted
  const compose::CompositionInput run = CompileInput(typed);
  EXPECT_EQ(run.compilerPath, Path("DCC32.EXE"));
  EXPECT_EQ(run.sourcePath, Path("Hello.DPR"));
  // Only the names change: the parameter string for the run names the real source.
  EXPECT_EQ(std::string(compose::Compose(run).Params()),
            " -CC -H -W -O3  \"" + Path("Hello.DPR") + "\"");

  compose::CompositionInput bare;
  bare.compilerPath = "dcc32.exe";  // searched in PATH by the launch
  bare.sourcePath = Path("absent.dpr");
  // Names that cannot be matched on disk pass through unchanged and without an error. The bare
  // compiler name has no folder, so DCC32.EXE in the scratch folder is not taken for it.
  const compose::CompositionInput kept = CompileInput(bare);
  EXPECT_EQ(kept.compilerPath, "dcc32.exe");
  EXPECT_EQ(kept.sourcePath, Path("absent.dpr"));
}

}  // namespace
}  // namespace velmoran::shell
