/*
 * Checks how the program's arguments are sorted into an action, a source file, an error text and
 * the words handed on to the toolkit. One table drives the parser: each row becomes an argv with
 * the program name in front, is parsed once and has its results compared. The version and help
 * texts are checked apart.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace velmoran::shell {
namespace {

using Action = CommandLine::Action;
using Words = std::vector<std::string>;

struct Case {
  const char* name;
  Words argv;  // after the program name
  Action action;
  Words toolkit;  // after the program name
  std::string source;
  std::string error;
};

TEST(ParseCommandLine, SortsEveryWord) {
  // In the row with fusion, -style takes the next word as its value, --platform carries its own
  // after the equals sign and -reverse takes none, so a.pas is left over as the source.
  const Case cases[] = {
      {"nothing", {}, Action::Start, {}, "", ""},
      {"a source", {"Hello.dpr"}, Action::Start, {}, "Hello.dpr", ""},
      {"version", {"--version"}, Action::Version, {}, "", ""},
      {"help after a source", {"Hello.dpr", "--help"}, Action::Help, {}, "Hello.dpr", ""},
      {"toolkit options with values", {"-style", "fusion", "--platform=offscreen", "-reverse", "a.pas"},
       Action::Start, {"-style", "fusion", "--platform=offscreen", "-reverse"}, "a.pas", ""},
      {"a value that looks like an option", {"-stylesheet", "-x.qss"}, Action::Start, {"-stylesheet", "-x.qss"}, "", ""},
      {"unknown short", {"Hello.dpr", "-x"}, Action::Error, {}, "Hello.dpr",
       "velmoran: unknown option \"-x\" (velmoran --help lists the options)"},
      {"unknown long", {"--verbose"}, Action::Error, {}, "",
       "velmoran: unknown option \"--verbose\" (velmoran --help lists the options)"},
      {"a flag given a value", {"-reverse=1"}, Action::Error, {}, "",
       "velmoran: unknown option \"-reverse=1\" (velmoran --help lists the options)"},
      {"after --, options are files", {"--", "--version"}, Action::Start, {}, "--version", ""},
      {"-- keeps the options before it", {"-reverse", "--", "-style"}, Action::Start, {"-reverse"}, "-style", ""},
      {"a lone dash is a name", {"-"}, Action::Start, {}, "-", ""},
      {"the first file counts", {"a.dpr", "b.dpr"}, Action::Start, {}, "a.dpr", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<const char*> argv = {"velmoran"};
    // The pointers borrow the strings of the table, which is const and outlives the call.
    for (const std::string& word : c.argv) argv.push_back(word.c_str());
    const CommandLine parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(parsed.action, c.action);
    EXPECT_EQ(parsed.error, c.error);
    EXPECT_EQ(parsed.source, c.source);
    // The toolkit's words matter only when the program goes on to start, so rows with another
    // action leave them unchecked.
    if (c.action == Action::Start) {
      Words expected = {"velmoran"};
      expected.insert(expected.end(), c.toolkit.begin(), c.toolkit.end());
      EXPECT_EQ(parsed.toolkitArguments, expected);
    }
  }
}

TEST(ParseCommandLine, TextsEndInANewline) {
  EXPECT_EQ(VersionText("1.2"), "Velmoran 1.2\n");
  EXPECT_TRUE(HelpText().starts_with("Usage: velmoran [options] [--] [source file]\n"));
  EXPECT_TRUE(HelpText().ends_with("\n"));
}

}  // namespace
}  // namespace velmoran::shell
