#include "console/terminal.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <map>

#include "console/run_start.h"
#include "test_support.h"
#include "testing/case_name.h"
#include "testing/temp_dir.h"

namespace velmoran::console {
namespace {

struct ConsoleCase {
  const char* name;
  std::optional<std::pair<ImageKind, std::int32_t>> image;  // none: a native program
  bool guiTarget;
  bool probeFails;
  bool console;
};

TEST(IsConsoleProgram, FollowsTheImageOrTheChosenTarget) {
  const ConsoleCase cases[] = {
      {"native console target", std::nullopt, false, false, true},
      {"native GUI target", std::nullopt, true, false, false},
      {"Windows console image", std::pair{ImageKind::Win32, 3}, true, false, true},
      {"Windows GUI image", std::pair{ImageKind::Win32, 2}, false, false, false},
      {"Windows DLL", std::pair{ImageKind::Win32Dll, 3}, false, false, false},
      {"unreadable image", std::pair{ImageKind::Win32, 3}, false, true, false},
  };
  for (const ConsoleCase& c : cases) {
    SCOPED_TRACE(c.name);
    ImageHost host;
    host.probeFails = c.probeFails;
    if (c.image) host.images["/p/Hello.exe"] = *c.image;
    EXPECT_EQ(IsConsoleProgram("/p/Hello.exe", host, c.guiTarget), c.console);
  }
}

// Single quotes for the test's own shell command.
std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char ch : word) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

// Runs the terminal arguments through a stand-in terminal that drops "-e"
// and runs the rest, with `keys` on standard input; the output.
std::string RunInStandInTerminal(const testing::TempDir& dir, const LaunchPlan& plan, const std::string& keys) {
  const std::string terminal = dir.Write("terminal", "#!/bin/sh\n[ \"$1\" = -e ] && shift\nexec \"$@\"\n", 0755);
  std::string command = "printf %s " + Quote(keys) + " | " + Quote(terminal);
  for (const std::string& word : TerminalArguments(plan)) command += " " + Quote(word);
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  std::string output;
  char buffer[256];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  ::pclose(pipe);
  return output;
}

TEST(TerminalArguments, RunsTheProgramWithItsWordsAndHoldsForAKey) {
  testing::TempDir dir;
  // Prints each argument bracketed and a variable, and fails with 3; a name
  // with a blank and a quote shows that nothing is re-split or expanded.
  const std::string program = dir.Write("my 'prog", "#!/bin/sh\nfor a; do printf '<%s>\\n' \"$a\"; done\n"
                                                     "printf 'var=%s\\n' \"$VELMORAN_X\"\nexit 3\n", 0755);
  LaunchPlan plan;
  plan.argv = {program, "a b", "$HOME", "c\"d", ""};
  const std::string shown = RunInStandInTerminal(dir, plan, "x\n");
  EXPECT_EQ(shown, "<a b>\n<$HOME>\n<c\"d>\n<>\nvar=\n\n[exit code 3] Press any key to close this window.");

  plan.environment = {{"VELMORAN_X", "one two"}};
  plan.argv = {program};
  EXPECT_EQ(RunInStandInTerminal(dir, plan, "x\n"),
            "var=one two\n\n[exit code 3] Press any key to close this window.");
  const std::vector<std::string> words = TerminalArguments(plan);
  ASSERT_GE(words.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + 3), (std::vector<std::string>{"-e", "sh", "-c"}));
  EXPECT_EQ(std::vector<std::string>(words.begin() + 4, words.end()),
            (std::vector<std::string>{".", "env", "VELMORAN_X=one two", program}));
}

// Run's start of a native program: in its own folder, whatever folder the
// terminal was started in, with its arguments split as a shell splits them;
// a folder that has gone is said, and nothing runs.
TEST(TerminalArguments, RunsThePlannedProgramInItsFolderWithShellWords) {
  testing::TempDir dir;
  const std::string folder = dir.Path("my dir");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  const std::string program =
      dir.Write("my dir/prog", "#!/bin/sh\npwd\nfor a; do printf '<%s>\\n' \"$a\"; done\n", 0755);
  LaunchPlan plan = PlanRun(program, R"(one 'two words' "three \"four\"")", false, SystemLaunchHost()).plan;
  EXPECT_EQ(RunInStandInTerminal(dir, plan, "x"),
            folder + "\n<one>\n<two words>\n<three \"four\">\n\n[exit code 0] Press any key to close this window.");

  plan.folder = dir.Path("gone");
  const std::string shown = RunInStandInTerminal(dir, plan, "x");
  EXPECT_EQ(shown.find("<one>"), std::string::npos) << shown;
  EXPECT_NE(shown.find(plan.folder), std::string::npos) << shown;
  EXPECT_NE(shown.find("[exit code 1] Press any key"), std::string::npos) << shown;
}

// $TERMINAL is used as the user wrote it, its own words kept; one that
// names a missing program or does not split is reported, never replaced
// without a word.
TEST(ChooseTerminal, UsesTheUsersWordsOrSaysWhyNot) {
  struct Case {
    const char* name;
    const char* variable;
    bool defaultThere;
    std::vector<std::string> command;
    const char* note;
  };
  const Case cases[] = {
      {"unset", "", true, {"/usr/bin/x-terminal-emulator"}, ""},
      {"a program", "xterm", true, {"/usr/bin/xterm"}, ""},
      {"with arguments", "xterm -fa 'DejaVu Sans Mono' -x", true, {"/usr/bin/xterm", "-fa", "DejaVu Sans Mono", "-x"}, ""},
      {"a path", "/opt/kitty/bin/kitty --hold", true, {"/opt/kitty/bin/kitty", "--hold"}, ""},
      {"missing", "no-such-term -x", true, {"/usr/bin/x-terminal-emulator"},
       "$TERMINAL names no-such-term, which is not found: x-terminal-emulator is used instead."},
      {"missing, and no default", "no-such-term", false, {},
       "$TERMINAL names no-such-term, which is not found: the program's output comes into the output list instead."},
      {"a quote left open", "xterm -T 'Run", true, {"/usr/bin/x-terminal-emulator"},
       "$TERMINAL (xterm -T 'Run) cannot be split into words: unbalanced single quote: x-terminal-emulator is used "
       "instead."},
      {"neither", "", false, {}, ""},
  };
  for (const Case& c : cases) {
    const auto find = [&](const std::string& name) -> std::string {
      if (name == "xterm") return "/usr/bin/xterm";
      if (name == "/opt/kitty/bin/kitty") return name;
      if (name == "x-terminal-emulator" && c.defaultThere) return "/usr/bin/x-terminal-emulator";
      return {};
    };
    const TerminalChoice choice = ChooseTerminal(c.variable, find);
    EXPECT_EQ(choice.command, c.command) << c.name;
    EXPECT_EQ(choice.note, c.note) << c.name;
  }
}

}  // namespace
}  // namespace velmoran::console
