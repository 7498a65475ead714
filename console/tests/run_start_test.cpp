#include "console/run_start.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "test_support.h"
#include "testing/expect_throw.h"

namespace velmoran::console {
namespace {

using Words = std::vector<std::string>;

struct RunCase {
  const char* name;
  std::optional<std::int32_t> windowsSubsystem;  // none: a native program
  bool guiTarget;
  const char* arguments;
  bool console;
  Words argv;  // "@" is the program
};

// Native programs get their arguments as a shell splits them; Windows
// programs keep the Windows rules (here Wine's split of the command line);
// every program starts in its own folder.
TEST(PlanRun, SplitsTheArgumentsForTheProgramsKindAndStartsItInItsFolder) {
  const RunCase cases[] = {
      {"native console, single quotes", std::nullopt, false, "one 'two words' three", true,
       {"@", "one", "two words", "three"}},
      {"native console, double quotes and backslashes", std::nullopt, false, R"(a\ b "c \"d\"" 'e\f' $HOME)", true,
       {"@", "a b", "c \"d\"", "e\\f", "$HOME"}},
      {"native console, no arguments", std::nullopt, false, "  ", true, {"@"}},
      {"native GUI target", std::nullopt, true, "one 'two words'", false, {"@", "one", "two words"}},
      {"Windows console", 3, false, "one 'two words' \"x y\"", true,
       {"/usr/bin/wine", "@", "one", "'two", "words'", "x y"}},
      {"Windows GUI", 2, false, "one 'two words' \"x y\"", false,
       {"/usr/bin/wine", "@", "one", "'two", "words'", "x y"}},
      {"Windows console, a lone quote", 3, false, "it's", true, {"/usr/bin/wine", "@", "it's"}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    ImageHost host;
    const std::string path = c.windowsSubsystem ? "/p/out dir/Hello.exe" : "/p/out dir/Hello";
    if (c.windowsSubsystem) host.images[path] = {ImageKind::Win32, *c.windowsSubsystem};
    const RunStart start = PlanRun(path, c.arguments, c.guiTarget, host);
    Words expected = c.argv;
    for (std::string& word : expected) {
      if (word == "@") word = path;
    }
    // A Windows program started detached has Wine's diagnostics off unless
    // the user's environment asks for them.
    if (!c.console && c.windowsSubsystem && std::getenv("WINEDEBUG") == nullptr)
      expected.insert(expected.begin(), {"env", "WINEDEBUG=-all"});
    EXPECT_EQ(start.console, c.console);
    EXPECT_EQ(start.plan.argv, expected);
    EXPECT_EQ(start.plan.folder, "/p/out dir");
  }
  ImageHost host;
  EXPECT_EQ(PlanRun("/Hello", "", false, host).plan.folder, "/");
}

TEST(PlanRun, NativeArgumentsThatDoNotSplitAreRefused) {
  ImageHost host;
  for (const bool gui : {false, true}) {
    testing::ExpectThrowWithMessage<InOutError>([&] { PlanRun("/p/Hello", "one 'two", gui, host); },
                                                "Run Arguments: unbalanced single quote in one 'two");
  }
}

}  // namespace
}  // namespace velmoran::console
