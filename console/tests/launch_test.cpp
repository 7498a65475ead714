#include "console/launch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <map>

#include "base/errors.h"
#include "console/os_calls.h"
#include "console/wine_paths.h"
#include "testing/case_name.h"
#include "testing/temp_dir.h"

namespace velmoran::console {
namespace {

constexpr const char* kFound = R"(C:\Found\DCC32.EXE)";

// The command, or "error: " and the message.
std::string Outcome(const std::string& fileName, PlatformLine platform, bool found, ImageKind kind,
                    std::int32_t subsystem, const std::string& params = "-x") {
  try {
    return LaunchCommand(fileName, params, platform,
                         found ? std::optional<std::string>(kFound) : std::nullopt, kind, subsystem);
  } catch (const InOutError& e) {
    return std::string("error: ") + e.what();
  }
}

struct RuleCase {
  const char* name;
  std::string fileName;
  bool found;
  ImageKind kind;
  std::int32_t subsystem;
  std::string nt;     // outcome on the NT line
  std::string older;  // outcome on the older line
};
void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }


const std::string kNotSupported = "error: Executable image is not a supported type";
const std::string kDirect = std::string("\"") + kFound + "\" -x";
const std::string kInterpreter = std::string("cmd /c\"\"") + kFound + "\" -x\"";

class LaunchRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(LaunchRule, OnBothPlatformLines) {
  const RuleCase& c = GetParam();
  EXPECT_EQ(Outcome(c.fileName, PlatformLine::Nt, c.found, c.kind, c.subsystem), c.nt);
  EXPECT_EQ(Outcome(c.fileName, PlatformLine::Older, c.found, c.kind, c.subsystem), c.older);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LaunchRule,
    ::testing::Values(
        // Batch files are neither searched nor probed: the search result and
        // kind given here must not matter.
        RuleCase{"Bat", R"(C:\Src\make.bat)", false, ImageKind::Win32Dll, 0, R"("C:\Src\make.bat" -x)",
                 R"("C:\Src\make.bat" -x)"},
        RuleCase{"BatMixedCase", "go.Bat", true, ImageKind::Win16, 0, R"("go.Bat" -x)", R"("go.Bat" -x)"},
        RuleCase{"Cmd", R"(C:\Src\go.CMD)", false, ImageKind::Dos, 0, R"("C:\Src\go.CMD" -x)",
                 R"(error: C:\Src\go.CMD has invalid file extension)"},
        RuleCase{"Txt", "notes.txt", true, ImageKind::Win32, 3, "error: notes.txt has invalid file extension",
                 "error: notes.txt has invalid file extension"},
        RuleCase{"TrailingDot", "dcc32.", true, ImageKind::Win32, 3, "error: dcc32. has invalid file extension",
                 "error: dcc32. has invalid file extension"},
        RuleCase{"BareNameNotFound", "dcc32", false, ImageKind::Win32, 3, "error: Could not find file dcc32",
                 "error: Could not find file dcc32"},
        RuleCase{"ExeNotFound", "dcc32.exe", false, ImageKind::Win32, 3, "error: Could not find file dcc32.exe",
                 "error: Could not find file dcc32.exe"},
        RuleCase{"ComNotFound", "tool.com", false, ImageKind::Dos, 0, "error: Could not find file tool.com",
                 "error: Could not find file tool.com"},
        // .COM is taken as DOS whatever a probe would have said.
        RuleCase{"Com", "tool.COM", true, ImageKind::Win32, 3, kInterpreter, kNotSupported},
        RuleCase{"BareNameDos", "dcc32", true, ImageKind::Dos, 0, kInterpreter, kNotSupported},
        RuleCase{"ExeOs2", "dcc32.exe", true, ImageKind::Os2, 0, kInterpreter, kNotSupported},
        RuleCase{"BareNameConsole", "dcc32", true, ImageKind::Win32, 3, kDirect, kDirect},
        RuleCase{"DotInFolderOnly", R"(C:\my.dir\dcc32)", true, ImageKind::Win32, 3, kDirect, kDirect},
        RuleCase{"ExeGui", "dcc32.exe", true, ImageKind::Win32, 2, kNotSupported, kNotSupported},
        RuleCase{"ExeDll", "dcc32.exe", true, ImageKind::Win32Dll, 0, kNotSupported, kNotSupported},
        RuleCase{"ExeWin16", "dcc32.exe", true, ImageKind::Win16, 0, kNotSupported, kNotSupported},
        RuleCase{"ExeOtherNe", "dcc32.exe", true, ImageKind::OtherNE, 0, kNotSupported, kNotSupported},
        RuleCase{"ExeLinear", "dcc32.exe", true, ImageKind::Linear, 0, kNotSupported, kNotSupported}),
    testing::CaseName());

TEST(LaunchRuleText, EmptyParametersKeepTheSpaceAndClosingQuote) {
  EXPECT_EQ(Outcome("x.exe", PlatformLine::Nt, true, ImageKind::Win32, 3, ""), std::string("\"") + kFound + "\" ");
  EXPECT_EQ(Outcome("x.exe", PlatformLine::Nt, true, ImageKind::Dos, 0, ""), std::string("cmd /c\"\"") + kFound + "\" \"");
}

TEST(LaunchRuleText, Extension) {
  EXPECT_EQ(UpperExtension(R"(C:\a\Prog.Exe)"), ".EXE");
  EXPECT_EQ(UpperExtension("/home/ann/my.src/prog"), "");
  EXPECT_EQ(UpperExtension(R"(C:\my.src\prog)"), "");
  EXPECT_EQ(UpperExtension("d:x.y:z"), "");
  EXPECT_EQ(UpperExtension("name."), ".");
  EXPECT_EQ(UpperExtension("x.b\xe0t"), ".B\xe0T");  // ASCII letters only
}

TEST(SplitWindowsCommandLine, WindowsRules) {
  using Args = std::vector<std::string>;
  const std::pair<std::string, Args> cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"-B -CC  -U\"C:\\My Units\"", {"-B", "-CC", "-UC:\\My Units"}},
      {R"("C:\Program Files\x.dpr" -Q)", {R"(C:\Program Files\x.dpr)", "-Q"}},
      {R"(a\\b c\d)", {R"(a\\b)", R"(c\d)"}},         // backslashes alone are literal
      {R"("a\\" b)", {"a\\", "b"}},                   // 2n backslashes + quote: n, and the quote delimits
      {R"(a\"b)", {"a\"b"}},                          // 2n+1: n and a literal quote
      {R"("" x)", {"", "x"}},                         // an empty argument
      {R"("say ""hi""" end)", {"say \"hi\"", "end"}},  // "" inside quotes is a quote
      {R"(ab"c d"ef)", {"abc def"}},
      {R"("unclosed arg)", {"unclosed arg"}},
  };
  for (const auto& [params, args] : cases) EXPECT_EQ(SplitWindowsCommandLine(params), args) << params;
}

// A machine made of a few facts.
class FakeHost final : public LaunchHost {
 public:
  std::map<std::string, std::string> files;  // name -> found path
  std::map<std::string, std::pair<ImageKind, std::int32_t>> images;
  std::map<std::string, bool> native;
  std::map<std::string, bool> windows;  // files starting with "MZ"
  std::optional<std::string> wine = "/usr/bin/wine";
  mutable std::vector<std::string> probed;

  std::optional<std::string> Search(const std::string& fileName) const override {
    const auto it = files.find(fileName);
    return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  bool IsNativeProgram(const std::string& path) const override { return native.count(path) != 0; }
  bool IsWindowsImage(const std::string& path) const override { return windows.count(path) != 0; }
  void Probe(const std::string& path, ImageKind& kind, std::int32_t& subsystem) const override {
    probed.push_back(path);
    const auto it = images.find(path);
    if (it == images.end()) throw InOutError("Dos signature not present");
    kind = it->second.first;
    subsystem = it->second.second;
  }
  std::optional<std::string> FindWine() const override { return wine; }
  std::string WindowsPath(const std::string& path) const override { return "Z:" + path; }
  // Marks what it was handed, so that the plans show where the mapping went.
  std::string WindowsParams(const std::string& params) const override {
    if (realParams) return ToWindowsParams(params, DefaultWineDrives());
    return params.empty() ? "" : params + " {w}";
  }
  bool realParams = false;  // the real mapping with Z: as the root
  std::optional<std::string> launcher;
  std::optional<std::string> FindExactLauncher() const override { return launcher; }
};

std::string PlanText(const FakeHost& host, const std::string& fileName, const std::string& params = "-B \"a b\"") {
  try {
    const LaunchPlan plan = PlanLaunch(fileName, params, host);
    std::string text;
    for (const std::string& a : plan.argv) text += "<" + a + ">";
    for (const auto& [name, value] : plan.environment) text += " " + name + "=" + value;
    if (!plan.script.empty()) text += " script " + plan.script;
    return text;
  } catch (const InOutError& e) {
    return std::string("error: ") + e.what();
  }
}

TEST(PlanLaunch, ExactLauncherCarriesTheWholeCommandLine) {
  FakeHost host;
  host.files = {{"dcc32", "/opt/bin/dcc32.exe"}, {"fpc", "/usr/bin/fpc"}};
  host.native = {{"/usr/bin/fpc", true}};
  host.images = {{"/opt/bin/dcc32.exe", {ImageKind::Win32, 3}}};
  host.launcher = "/usr/lib/velmoran/exact_launch.exe";

  const std::string program = HexBytes("Z:/opt/bin/dcc32.exe");
  EXPECT_EQ(program, "5a3a2f6f70742f62696e2f64636333322e657865");
  const std::string commandLine = HexBytes(R"("Z:/opt/bin/dcc32.exe" -U"C:\" x {w})");
  EXPECT_EQ(PlanText(host, "dcc32", R"(-U"C:\" x)"), "</usr/bin/wine></usr/lib/velmoran/exact_launch.exe> " +
                                                           std::string(kExactProgramVariable) + "=" + program + " " +
                                                           kExactCommandLineVariable + "=" + commandLine);
  EXPECT_EQ(PlanText(host, "fpc"), "</usr/bin/fpc><-B><a b>");  // native programs never
  EXPECT_EQ(HexBytes(std::string("\0\x7f\x80\xff", 4)), "007f80ff");
}

// The line a Windows program gets is "<its path>" <parameters>: one past
// Windows' limit is refused before anything starts, whether the exact
// launcher or Wine would carry it. A native program has Linux's limits.
TEST(PlanLaunch, WindowsCommandLinePastItsLimitIsRefused) {
  FakeHost host;
  host.files = {{"dcc32", "/b/dcc32.exe"}, {"fpc", "/usr/bin/fpc"}};
  host.native = {{"/usr/bin/fpc", true}};
  host.images = {{"/b/dcc32.exe", {ImageKind::Win32, 3}}};
  // "Z:/b/dcc32.exe" in quotes, a blank, the parameters and " {w}".
  const std::size_t around = 16 + 1 + 4;
  for (const std::optional<std::string>& launcher : {std::optional<std::string>(), std::optional<std::string>("/l.exe")}) {
    host.launcher = launcher;
    EXPECT_EQ(PlanText(host, "dcc32", std::string(kWindowsCommandLineLimit - around, 'x')).find("error"), std::string::npos);
    EXPECT_EQ(PlanText(host, "dcc32", std::string(kWindowsCommandLineLimit - around + 1, 'x')),
              "error: The command line is 32767 characters long; Windows starts a program with at most 32766");
  }
  EXPECT_EQ(PlanText(host, "fpc", std::string(40000, 'x')).find("error"), std::string::npos);
}

TEST(WindowsResponseText, FoldersAfterEachSwitchInDriveForm) {
  FakeHost host;
  EXPECT_EQ(WindowsResponseText("-Fu/a b/c\r\n-Firel/x\r\n-Fu/last", host), "-FuZ:/a b/c\r\n-Firel/x\r\n-FuZ:/last");
  EXPECT_EQ(WindowsResponseText("-Fi/x\n", host), "-FiZ:/x\n");
}

// Wine's own quoting, as Wine 8 builds a command line from its arguments.
TEST(WineCommandLine, QuotesAsWineDoes) {
  EXPECT_EQ(WineCommandLine(R"(Z:\w\standin.exe)", {"cmdline", "a b", "x\\", "q\"r", "", "c:\\p q\\", "t\tu"}),
            "\"Z:\\w\\standin.exe\" cmdline \"a b\" x\\ q\\\"r \"\" \"c:\\p q\\\\\" \"t\tu\"");
  EXPECT_EQ(WineCommandLine(R"(C:\a b\p.exe)", {}), R"("C:\a b\p.exe")");
  EXPECT_EQ(WineCommandLine("p.exe", {R"(\\"x)", R"(a b\"c\\)"}), R"("p.exe" \\\\\"x "a b\\\"c\\\\")");
}

// The launcher is a second Wine process: it is skipped where Wine's own
// quoting of the split parameters gives the composed line, and kept
// wherever it would not.
TEST(PlanLaunch, ExactLauncherOnlyWhereWineWouldQuoteOtherwise) {
  FakeHost host;
  host.files = {{"dcc32", "/opt/bin/dcc32.exe"}};
  host.images = {{"/opt/bin/dcc32.exe", {ImageKind::Win32, 3}}};
  host.launcher = "/usr/lib/velmoran/exact_launch.exe";
  struct Case {
    const char* params;
    bool launcher;
  };
  const Case cases[] = {
      {"repeat 10 80", false},
      {R"(-B "a b" q\"r)", false},
      {R"(-B "c:\p q\\")", false},
      {"", true},  // the blank after the program, which Wine would not write
      {R"(-Q  "/src/Hello.dpr")", true},   // two blanks, and quotes Wine would leave off
      {R"(-U"C:\Lib\" x)", true},         // a quote inside a word
      {R"(-B "c:\p q\")", true},          // the closing quote would be taken as escaped
      {"-B\tx", true},                    // a tab between arguments
  };
  for (const Case& c : cases) {
    const LaunchPlan plan = PlanLaunch("dcc32", c.params, host);
    EXPECT_EQ(plan.argv.at(1) == *host.launcher, c.launcher) << c.params;
    EXPECT_EQ(plan.environment.empty(), !c.launcher) << c.params;
    if (!c.launcher) {
      const std::string windowsParams = host.WindowsParams(c.params);
      EXPECT_EQ(WineCommandLine("Z:/opt/bin/dcc32.exe", {plan.argv.begin() + 2, plan.argv.end()}),
                "\"Z:/opt/bin/dcc32.exe\" " + windowsParams)
          << c.params;
    }
  }
}

TEST(PlanLaunch, LinuxOutcomes) {
  FakeHost host;
  host.files = {{"dcc32", "/opt/bin/dcc32.exe"}, {"gui.exe", "/opt/bin/gui.exe"},
                {"tool.sh", "/opt/bin/tool.sh"}, {"fpc", "/usr/bin/fpc"},
                {"old.com", "/opt/old.com"},     {"dos.exe", "/opt/dos.exe"},
                {"os2.exe", "/opt/os2.exe"},     {"notes.txt", "/opt/notes.txt"},
                {"bad.exe", "/opt/bad.exe"}};
  host.native = {{"/opt/bin/tool.sh", true}, {"/usr/bin/fpc", true}};
  host.images = {{"/opt/bin/dcc32.exe", {ImageKind::Win32, 3}}, {"/opt/bin/gui.exe", {ImageKind::Win32, 2}},
                 {"/opt/dos.exe", {ImageKind::Dos, 0}},         {"/opt/os2.exe", {ImageKind::Os2, 0}}};

  EXPECT_EQ(PlanText(host, "dcc32"), "</usr/bin/wine></opt/bin/dcc32.exe><-B><a b><{w}>");
  EXPECT_EQ(PlanText(host, "fpc"), "</usr/bin/fpc><-B><a b>");
  EXPECT_EQ(PlanText(host, "tool.sh"), "</opt/bin/tool.sh><-B><a b>");  // native, whatever its extension
  EXPECT_EQ(PlanText(host, "/src/make.BAT"), "</usr/bin/wine><cmd></c><Z:/src/make.BAT><-B><a b><{w}> script /src/make.BAT");
  EXPECT_EQ(PlanText(host, "go.cmd", ""), "</usr/bin/wine><cmd></c><Z:go.cmd> script go.cmd");
  EXPECT_EQ(PlanText(host, "gui.exe"), kNotSupported);
  EXPECT_EQ(PlanText(host, "old.com"), kNotSupported);
  EXPECT_EQ(PlanText(host, "dos.exe"), kNotSupported);
  EXPECT_EQ(PlanText(host, "os2.exe"), kNotSupported);
  EXPECT_EQ(PlanText(host, "notes.txt"), "error: notes.txt has invalid file extension");
  EXPECT_EQ(PlanText(host, "missing.txt"), "error: missing.txt has invalid file extension");
  EXPECT_EQ(PlanText(host, "missing"), "error: Could not find file missing");
  EXPECT_EQ(PlanText(host, "bad.exe"), "error: Dos signature not present");  // the probe's own error
  // Probed only where the rule probes: never a .COM, a refused extension or a batch file.
  EXPECT_EQ(host.probed, (std::vector<std::string>{"/opt/bin/dcc32.exe", "/opt/bin/gui.exe", "/opt/dos.exe",
                                                   "/opt/os2.exe", "/opt/bad.exe"}));

  host.wine.reset();
  EXPECT_EQ(PlanText(host, "dcc32"), "error: Wine is needed to run dcc32");
  EXPECT_EQ(PlanText(host, "make.bat"), "error: Wine is needed to run make.bat");
  EXPECT_EQ(PlanText(host, "fpc"), "</usr/bin/fpc><-B><a b>");  // native programs need no Wine
}

TEST(PlanLaunch, ArgumentListFollowsTheProgramsOwnPlan) {
  FakeHost host;
  host.files = {{"fpc", "/usr/bin/fpc"}, {"ppc.exe", "/opt/ppc.exe"}};
  host.native = {{"/usr/bin/fpc", true}};
  host.images = {{"/opt/ppc.exe", {ImageKind::Win32, 3}}};
  host.realParams = true;
  const auto plan = [&](const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return PlanLaunch(argv, host);
  };
  // A native compiler gets its arguments as they are, quotes and all.
  const std::vector<std::string> native = {"-Mdelphi", "-Fu/a b", R"("x")", R"(a\"b)", "", "/src/x.pas"};
  std::vector<std::string> expected{"/usr/bin/fpc"};
  expected.insert(expected.end(), native.begin(), native.end());
  EXPECT_EQ(plan("fpc", native).argv, expected);

  // A Windows compiler: each word's paths in drive form on its own (a word
  // ending in a backslash or holding a blank changes nothing for the next).
  const std::vector<std::string> args = {"-Mdelphi", "-Fu/a b/", R"(C:\dir\)", "", R"(\\srv\s)",
                                         "-Fi/x;/y z", "tab\there", "/src/x.pas"};
  const std::vector<std::string> words = {"-Mdelphi", R"(-FuZ:\a b\)", R"(C:\dir\)", "", R"(\\srv\s)",
                                          R"(-FiZ:\x;Z:\y z)", "tab\there", R"(Z:\src\x.pas)"};
  expected = {"/usr/bin/wine", "/opt/ppc.exe"};
  expected.insert(expected.end(), words.begin(), words.end());
  EXPECT_EQ(plan("ppc.exe", args).argv, expected);  // no launcher: Wine quotes them
  // With the launcher the line is quoted as Free Pascal's runtime reads it:
  // no backslash doubled before a closing quote, the tab quoted.
  host.launcher = "/usr/lib/velmoran/exact_launch.exe";
  const LaunchPlan exact = plan("ppc.exe", args);
  EXPECT_EQ(exact.argv, (std::vector<std::string>{"/usr/bin/wine", *host.launcher}));
  ASSERT_EQ(exact.environment.size(), 2U);
  EXPECT_EQ(exact.environment[1].second,
            HexBytes(R"("Z:/opt/ppc.exe" -Mdelphi "-FuZ:\a b\" C:\dir\ "" \\srv\s "-FiZ:\x;Z:\y z" "tab)"
                     "\t"
                     R"(here" Z:\src\x.pas)"));
  // Where Wine's own quoting gives the same line, no launcher is needed.
  EXPECT_EQ(plan("ppc.exe", {"-Mdelphi", "a b", "/src/x.pas"}).argv,
            (std::vector<std::string>{"/usr/bin/wine", "/opt/ppc.exe", "-Mdelphi", "a b", R"(Z:\src\x.pas)"}));

  // A double quote inside a word has no spelling there: refused, not altered.
  try {
    plan("ppc.exe", {"-Mdelphi", R"(-dX"Y)", "/src/x.pas"});
    ADD_FAILURE() << "not refused";
  } catch (const InOutError& e) {
    EXPECT_STREQ(e.what(), R"(A Windows program cannot be handed an argument with a double quote in it: -dX"Y)");
  }
  EXPECT_THROW(plan("missing", {}), InOutError);
  EXPECT_THROW(PlanLaunch(std::vector<std::string>{}, host), InOutError);
}

std::string StartText(const FakeHost& host, const std::string& path) {
  try {
    std::string text;
    for (const std::string& a : PlanDetachedStart(path, host)) text += "<" + a + ">";
    return text;
  } catch (const InOutError& e) {
    return std::string("error: ") + e.what();
  }
}

TEST(PlanDetachedStart, WindowsImagesThroughWineEverythingElseDirectly) {
  FakeHost host;
  host.native = {{"/src/hello", true}};
  // Any MZ image goes to Wine, which refuses what it cannot run itself.
  host.windows = {{"/src/Hello.exe", true}, {"/src/My Dos.EXE", true}};

  const char* saved = std::getenv("WINEDEBUG");
  const std::optional<std::string> user = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("WINEDEBUG", "+loaddll", 1);  // Wine's quiet start is the next test's
  EXPECT_EQ(StartText(host, "/src/Hello.exe"), "</usr/bin/wine></src/Hello.exe>");
  EXPECT_EQ(StartText(host, "/src/My Dos.EXE"), "</usr/bin/wine></src/My Dos.EXE>");  // never split at blanks
  if (user) {
    ::setenv("WINEDEBUG", user->c_str(), 1);
  } else {
    ::unsetenv("WINEDEBUG");
  }
  EXPECT_EQ(StartText(host, "/src/hello"), "</src/hello>");
  EXPECT_EQ(StartText(host, "/src/notes.txt"), "</src/notes.txt>");  // the system's start decides
  EXPECT_TRUE(host.probed.empty()) << "a start by exact path searches and probes nothing";

  host.wine.reset();
  EXPECT_EQ(StartText(host, "/src/Hello.exe"), "error: Wine is needed to run /src/Hello.exe");
  EXPECT_EQ(StartText(host, "/src/hello"), "</src/hello>");
}

TEST(SystemLaunchHost, SearchAndNativeTest) {
  const testing::TempDir dir;
  const std::string pe = dir.Write("DCC32.EXE", "MZ");
  const std::string script = dir.Write("tool", "#!/bin/sh\n", 0755);
  const LaunchHost& host = SystemLaunchHost();

  EXPECT_EQ(host.Search(dir.Path() + "/DCC32"), pe);  // ".EXE" added for a name without extension
  EXPECT_EQ(host.Search(dir.Path() + "/tool"), script);
  EXPECT_EQ(host.Search(dir.Path() + "/absent"), std::nullopt);
  EXPECT_EQ(host.Search(dir.Path()), std::nullopt);  // a folder is not a program
  EXPECT_EQ(host.Search("velmoran-no-such-program"), std::nullopt);
  EXPECT_EQ(host.Search("sh").value_or("").substr(0, 1), "/");  // a bare name comes from PATH, as a full path

  EXPECT_TRUE(host.IsNativeProgram(script));
  EXPECT_TRUE(host.IsNativeProgram(VELMORAN_STANDIN));
  EXPECT_FALSE(host.IsNativeProgram(pe));
  EXPECT_TRUE(host.IsWindowsImage(pe));
  EXPECT_FALSE(host.IsWindowsImage(script));
  EXPECT_FALSE(host.IsWindowsImage(dir.Write("M", "M")));
  EXPECT_FALSE(host.IsWindowsImage(dir.Path("absent")));
  EXPECT_EQ(host.WindowsPath("/tmp/a b/x.bat"), R"(Z:\tmp\a b\x.bat)");
  EXPECT_EQ(host.WindowsPath(R"(C:\x.bat)"), R"(C:\x.bat)");
}

TEST(SystemLaunchHost, DotDotAfterALinkIsResolvedByTheSystem) {
  // tools/ln names other/deep, so tools/ln/../dcc32 is other/dcc32 for the
  // kernel, while a lexical clean-up would make it tools/dcc32.
  const testing::TempDir dir;
  std::filesystem::create_directories(dir.Path("tools"));
  std::filesystem::create_directories(dir.Path("other/deep"));
  dir.Write("tools/dcc32", "#!/bin/sh\necho wrong\n", 0755);
  const std::string real = dir.Write("other/dcc32", "#!/bin/sh\necho right\n", 0755);
  std::filesystem::create_directory_symlink("../other/deep", dir.Path("tools/ln"));
  const LaunchHost& host = SystemLaunchHost();

  const std::optional<std::string> found = host.Search(dir.Path("tools/ln/../dcc32"));
  ASSERT_TRUE(found);
  EXPECT_TRUE(std::filesystem::equivalent(*found, real)) << *found;
  std::string expected = "Z:" + std::filesystem::canonical(real).string();
  for (char& c : expected) c = c == '/' ? '\\' : c;
  EXPECT_EQ(host.WindowsPath(dir.Path("tools/ln/../dcc32")), expected);
}

}  // namespace
}  // namespace velmoran::console

namespace velmoran::console {
namespace {

// A program copied without its launcher still finds the installed one, and
// one beside it comes first; the folders are kept as given, links and all.
TEST(FindExactLauncherFrom, BesideTheProgramFirstThenTheInstalledPlace) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.Path("prefix/bin"));
  std::filesystem::create_directories(dir.Path("prefix/libexec/velmoran"));
  std::filesystem::create_directories(dir.Path("copy"));
  std::filesystem::create_directory_symlink(dir.Path("prefix/bin"), dir.Path("copy/link"));
  const std::string bin = dir.Path("prefix/bin");
  EXPECT_EQ(FindExactLauncherFrom(bin), std::nullopt);
  EXPECT_EQ(FindExactLauncherFrom(dir.Path("copy")), std::nullopt);

  dir.Write("prefix/libexec/velmoran/exact_launch.exe", "MZ");
  EXPECT_EQ(FindExactLauncherFrom(bin), bin + "/../libexec/velmoran/exact_launch.exe");
  EXPECT_EQ(FindExactLauncherFrom(bin + "/"), bin + "/../libexec/velmoran/exact_launch.exe");
  // Through the link the kernel goes to prefix/bin/.. = prefix, not copy.
  EXPECT_EQ(FindExactLauncherFrom(dir.Path("copy/link")),
            dir.Path("copy/link") + "/../libexec/velmoran/exact_launch.exe");

  dir.Write("prefix/bin/exact_launch.exe", "MZ");
  EXPECT_EQ(FindExactLauncherFrom(bin), bin + "/exact_launch.exe");
  // A folder by that name is no launcher.
  std::filesystem::create_directories(dir.Path("copy/exact_launch.exe"));
  EXPECT_EQ(FindExactLauncherFrom(dir.Path("copy")), std::nullopt);
}

// Wine is quiet in a run, in Run's terminal and in Run's detached start
// unless the user asks for its chatter; a native program's environment is
// never touched; the folder rides along.
TEST(RunPlan, WineQuietUnlessTheUserSetsWineDebug) {
  FakeHost host;
  host.files = {{"dcc32", "/opt/bin/dcc32.exe"}, {"fpc", "/usr/bin/fpc"}};
  host.native = {{"/usr/bin/fpc", true}};
  host.images = {{"/opt/bin/dcc32.exe", {ImageKind::Win32, 3}}};
  host.windows = {{"/opt/bin/dcc32.exe", true}};
  const auto variables = [](const LaunchPlan& plan) {
    std::string out;
    for (const auto& [name, value] : plan.environment) out += " " + name + "=" + value;
    return out;
  };
  const auto text = [&](const std::string& program) {
    const LaunchPlan plan = detail::RunPlan(PlanLaunch(program, "-B", host), host, "/src", true);
    return plan.folder + ":" + variables(plan);
  };
  const auto run = [&](const std::string& program) { return variables(PlanRun(program, "-B", host)); };
  const char* saved = std::getenv("WINEDEBUG");
  const std::optional<std::string> user = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::unsetenv("WINEDEBUG");
  EXPECT_EQ(text("dcc32"), "/src: WINEDEBUG=-all");
  EXPECT_EQ(text("fpc"), "/src:");
  EXPECT_EQ(run("dcc32"), " WINEDEBUG=-all");
  EXPECT_EQ(run("fpc"), "");
  EXPECT_EQ(StartText(host, "/opt/bin/dcc32.exe"), "<env><WINEDEBUG=-all></usr/bin/wine></opt/bin/dcc32.exe>");
  ::setenv("WINEDEBUG", "+relay", 1);
  EXPECT_EQ(text("dcc32"), "/src:");
  EXPECT_EQ(run("dcc32"), "");
  EXPECT_EQ(StartText(host, "/opt/bin/dcc32.exe"), "</usr/bin/wine></opt/bin/dcc32.exe>");
  if (user) {
    ::setenv("WINEDEBUG", user->c_str(), 1);
  } else {
    ::unsetenv("WINEDEBUG");
  }
  LaunchPlan plan{{"/usr/bin/wine", "x.exe"}, {{"A", "1"}}, "", "", false};
  QuietenWine(plan, "/usr/local/bin/wine", false);  // another program than the Wine found
  EXPECT_EQ(plan.environment.size(), 1U);
}

}  // namespace
}  // namespace velmoran::console
