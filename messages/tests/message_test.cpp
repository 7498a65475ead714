/*
 * Checks ParseMessage, MayBeMessage and CompiledFile against compiler output lines written by
 * hand, recorded in fixture files and, where Free Pascal is installed, produced on the spot. Row
 * flattens a Message into one string, so a single comparison covers all its fields and a failure
 * prints them together. The parameterized test takes its lines from four tables: three for the
 * compiler and build tool formats and one for near misses that must give None. Wherever a message
 * is found in the recorded or tabled lines, the tests also require MayBeMessage to let that line
 * through.
 */
#include "messages/message.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/case_name.h"
#include "testing/temp_dir.h"

namespace velmoran::messages {
namespace {

// The switch has no default, so a compiler that checks enum switches can point here when a kind is
// added. The names are part of the golden file format: changing one means changing the expected
// rows too.
const char* KindName(MessageKind kind) {
  switch (kind) {
    case MessageKind::None: return "None";
    case MessageKind::Error: return "Error";
    case MessageKind::Fatal: return "Fatal";
    case MessageKind::Warning: return "Warning";
    case MessageKind::Hint: return "Hint";
    case MessageKind::Note: return "Note";
  }
  return "?";
}

// A parsed message in the form of the golden files:
// kind|file|line|column|code|text, or None.
std::string Row(const Message& m) {
  // A line that is no message has the single word None as its row, so these rows do not compare
  // the other fields.
  if (m.kind == MessageKind::None) return "None";
  std::ostringstream out;
  // Absent parts keep their place: "Fatal: F1026 File not found: 'x.dpr'" gives
  // "Fatal||0|0|F1026|File not found: 'x.dpr'", with an empty file and zeros for line and column.
  // The text comes last, so a bar inside it cannot shift another field.
  out << KindName(m.kind) << '|' << m.file << '|' << m.line << '|' << m.column << '|' << m.code << '|' << m.text;
  return out.str();
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  // EXPECT, because GoogleTest's ASSERT macros return without a value and cannot be used in a
  // function that returns one. After a failed open the loop reads nothing and the caller gets an
  // empty vector, with the test already marked as failed.
  EXPECT_TRUE(in) << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Output recorded from Free Pascal 3.2.2 compiling small programs with an
// error, a warning, hints, notes and a missing unit, with -vb (full paths)
// and -vq (message numbers), beside the expected result of each line.
TEST(ParseMessage, RecordedFreePascalOutputMatchesItsGoldenResults) {
  const std::string dir = VELMORAN_MESSAGES_FIXTURES;
  const std::vector<std::string> lines = ReadLines(dir + "/fpc_output.txt");
  const std::vector<std::string> golden = ReadLines(dir + "/fpc_output.golden");
  // Must stop the test here, because the loop below indexes both vectors with the same i and a
  // shorter golden file would be read past its end. The golden file therefore needs a row for
  // every output line, None included.
  ASSERT_EQ(lines.size(), golden.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(Row(ParseMessage(lines[i])), golden[i]) << "line " << i + 1 << ": " << lines[i];
    // The quick look passes over no message.
    if (ParseMessage(lines[i]).kind != MessageKind::None) {
      // Checked in this direction alone: MayBeMessage may return true for a line that is no
      // message, but a false for a real one would lose it. MessageCounts::AddLine, for example,
      // skips such a line without parsing it unless it starts with '(' or a digit.
      EXPECT_TRUE(MayBeMessage(lines[i])) << lines[i];
    }
  }
}

struct ParseCase {
  const char* name;
  std::string line;
  std::string expected;  // as Row() writes it
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Without it, a failure would show the parameter as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class ParseCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCases, KindLocationCodeAndText) {
  // The views in the Message point into the parameter's own string, which outlives the test body,
  // and Row copies them before the comparison.
  EXPECT_EQ(Row(ParseMessage(GetParam().line)), GetParam().expected) << GetParam().line;
  if (ParseMessage(GetParam().line).kind != MessageKind::None) {
    EXPECT_TRUE(MayBeMessage(GetParam().line));
  }
}

// The quick look that long outputs pass their lines through: false only
// where no message can be.
TEST(MayBeMessage, PassesOverOnlyWhatCannotBeAMessage) {
  struct Case {
    const char* line;
    bool may;
  };
  // Each true row has one of the three signs: a severity word at the start, a '[' or a ')'.
  // "Hello.dpr(20)" passes because of its parenthesis, although ParseMessage then finds no
  // severity and returns None. The last row is false because the severity words at the start of a
  // line are case-sensitive; MSBuild's lower-case "error E2003:" still gets through, since its
  // location brings a ')'.
  const Case cases[] = {
      {"", false},
      {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", false},
      {"Compiling hello.pas", false},
      {"42 lines compiled, 0.1 sec", false},
      {"Error: no source", true},
      {"Note: x", true},
      {"[Error] a.pas(1): x", true},
      {"[DCC Warning] x", true},
      {"src/a b.pas(3,4) Warning: x", true},
      {"Hello.dpr(20)", true},
      {"error: lower case is no severity", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MayBeMessage(c.line), c.may) << c.line;
}

// A code here is a letter and exactly four digits, so "E2003" is split off while "E20031 too many
// digits" stays whole in the text. In "C:\Program Files (x86)\My App\Main Form.pas(140)" the first
// parentheses hold no plain number and remain part of the path. When the text quotes another
// location, as in "a.pas(1) Error: E2010 ... 'b.pas(2) Hint: x'", the first one decides file, line
// and kind. "Warning:" alone is still a message, with empty text.
INSTANTIATE_TEST_SUITE_P(
    Dcc32, ParseCases,
    ::testing::Values(
        ParseCase{"ErrorWithCode", "File.pas(12) Error: E2003 Undeclared identifier: 'x'",
                  "Error|File.pas|12|0|E2003|Undeclared identifier: 'x'"},
        ParseCase{"ErrorWithoutCode", "File.pas(12) Error: Undeclared identifier: 'x'",
                  "Error|File.pas|12|0||Undeclared identifier: 'x'"},
        ParseCase{"Warning", "Unit1.pas(30) Warning: W1036 Variable 'i' might not have been initialized",
                  "Warning|Unit1.pas|30|0|W1036|Variable 'i' might not have been initialized"},
        ParseCase{"Hint", "Unit1.pas(25) Hint: H2164 Variable 'j' is declared but never used",
                  "Hint|Unit1.pas|25|0|H2164|Variable 'j' is declared but never used"},
        ParseCase{"FatalWithLocation", "Hello.dpr(5) Fatal: F2613 Unit 'Foo' not found.",
                  "Fatal|Hello.dpr|5|0|F2613|Unit 'Foo' not found."},
        ParseCase{"FatalWithoutLocation", "Fatal: F1026 File not found: 'x.dpr'",
                  "Fatal||0|0|F1026|File not found: 'x.dpr'"},
        ParseCase{"ErrorWithoutLocation", "Error: E2202 Required package 'rtl' not found",
                  "Error||0|0|E2202|Required package 'rtl' not found"},
        ParseCase{"AbsoluteWindowsPath", "Z:\\home\\me\\src\\File.pas(3) Error: E2029 ';' expected but end of file found",
                  "Error|Z:\\home\\me\\src\\File.pas|3|0|E2029|';' expected but end of file found"},
        ParseCase{"PathWithSpacesAndParentheses",
                  "C:\\Program Files (x86)\\My App\\Main Form.pas(140) Warning: W1002 Symbol 'FileSetDate' is specific to a platform",
                  "Warning|C:\\Program Files (x86)\\My App\\Main Form.pas|140|0|W1002|Symbol 'FileSetDate' is specific to a platform"},
        ParseCase{"TextQuotingALocation", "a.pas(1) Error: E2010 Incompatible types: 'b.pas(2) Hint: x'",
                  "Error|a.pas|1|0|E2010|Incompatible types: 'b.pas(2) Hint: x'"},
        ParseCase{"FiveDigitsAreNoCode", "x.pas(1) Error: E20031 too many digits",
                  "Error|x.pas|1|0||E20031 too many digits"},
        ParseCase{"CodeAlone", "x.pas(1) Error: E2003", "Error|x.pas|1|0|E2003|"},
        ParseCase{"SeverityAlone", "Warning:", "Warning||0|0||"},
        ParseCase{"OldError", "[Error] Unit1.pas(28): Undeclared identifier: 'x'",
                  "Error|Unit1.pas|28|0||Undeclared identifier: 'x'"},
        ParseCase{"OldWarning", "[Warning] Unit1.pas(30): Variable 'i' might not have been initialized",
                  "Warning|Unit1.pas|30|0||Variable 'i' might not have been initialized"},
        ParseCase{"OldHint", "[Hint] Unit1.pas(25): Variable 'j' is declared but never used",
                  "Hint|Unit1.pas|25|0||Variable 'j' is declared but never used"},
        ParseCase{"OldFatal", "[Fatal Error] Project1.dpr(5): Could not compile used unit 'Unit1.pas'",
                  "Fatal|Project1.dpr|5|0||Could not compile used unit 'Unit1.pas'"},
        ParseCase{"OldFatalWithoutLocation", "[Fatal Error] File not found: 'Unit2.dcu'",
                  "Fatal||0|0||File not found: 'Unit2.dcu'"},
        ParseCase{"OldWithToolAndCode", "[DCC Error] My Unit.pas(28): E2003 Undeclared identifier: 'x'",
                  "Error|My Unit.pas|28|0|E2003|Undeclared identifier: 'x'"},
        ParseCase{"MissingSysUtils", "Project1.dpr(7) Fatal: F1026 File not found: 'SysUtils.dcu'",
                  "Fatal|Project1.dpr|7|0|F1026|File not found: 'SysUtils.dcu'"},
        ParseCase{"WarningWithoutLocation", "Warning: W1000 Symbol 'x' is deprecated",
                  "Warning||0|0|W1000|Symbol 'x' is deprecated"},
        ParseCase{"IdeDcc32Error", "[dcc32 Error] Unit1.pas(30): E2003 Undeclared identifier: 'x'",
                  "Error|Unit1.pas|30|0|E2003|Undeclared identifier: 'x'"},
        ParseCase{"IdeDcc64Fatal", "[dcc64 Fatal Error] Project1.dpr(7): F1026 File not found: 'SysUtils.dcu'",
                  "Fatal|Project1.dpr|7|0|F1026|File not found: 'SysUtils.dcu'"},
        ParseCase{"IdeDcc32Hint", "[dcc32 Hint] Unit1.pas(25): H2164 Variable 'j' is declared but never used",
                  "Hint|Unit1.pas|25|0|H2164|Variable 'j' is declared but never used"},
        ParseCase{"IdeDcc64Warning", "[dcc64 Warning] C:\\p\\Unit 1.pas(9): W1036 Variable 'i' might not have been initialized",
                  "Warning|C:\\p\\Unit 1.pas|9|0|W1036|Variable 'i' might not have been initialized"}),
    testing::CaseName{});

// MSBuild's lines for the compiler's messages, as a build of the .dproj
// prints them, indented under its target.
INSTANTIATE_TEST_SUITE_P(
    Msbuild, ParseCases,
    ::testing::Values(
        ParseCase{"Error", "Unit1.pas(30): error E2003: Undeclared identifier: 'x' [C:\\p\\Project1.dproj]",
                  "Error|Unit1.pas|30|0|E2003|Undeclared identifier: 'x'"},
        ParseCase{"Indented", "         C:\\p\\Unit1.pas(30): error E2003: x [C:\\p\\Project1.dproj]",
                  "Error|C:\\p\\Unit1.pas|30|0|E2003|x"},
        ParseCase{"Fatal", "Project1.dpr(7): error F1026: File not found: 'SysUtils.dcu' [C:\\p\\Project1.dproj]",
                  "Fatal|Project1.dpr|7|0|F1026|File not found: 'SysUtils.dcu'"},
        ParseCase{"FatalWords", "Project1.dpr(7): fatal error F2613: Unit 'Foo' not found.",
                  "Fatal|Project1.dpr|7|0|F2613|Unit 'Foo' not found."},
        ParseCase{"Warning", "Unit1.pas(31,4): warning W1036: Variable 'i' might not have been initialized [P.dproj]",
                  "Warning|Unit1.pas|31|4|W1036|Variable 'i' might not have been initialized"},
        ParseCase{"Hint", "Unit1.pas(25): hint warning H2164: Variable 'j' is declared but never used [P.dproj]",
                  "Hint|Unit1.pas|25|0|H2164|Variable 'j' is declared but never used"},
        ParseCase{"BracketsOfTheTextStay", "a.pas(1): error E2010: Incompatible types: 'TArray' and '[x]'",
                  "Error|a.pas|1|0|E2010|Incompatible types: 'TArray' and '[x]'"},
        ParseCase{"NoCodeIsNoMessage", "a.pas(1): error: x", "None"},
        ParseCase{"NoLocationIsNoMessage", "a.pas: error E2003: x", "None"}),
    testing::CaseName{});

INSTANTIATE_TEST_SUITE_P(
    FreePascal, ParseCases,
    ::testing::Values(
        ParseCase{"LocationWithoutFile", "(12,5) Error: Illegal expression", "Error||12|5||Illegal expression"},
        ParseCase{"AbsolutePath", "/home/me/my src/Hello.pas(12,5) Note: Local variable \"b\" not used",
                  "Note|/home/me/my src/Hello.pas|12|5||Local variable \"b\" not used"},
        ParseCase{"LargestLine", "a.pas(4294967295,1) Hint: x", "Hint|a.pas|4294967295|1||x"}),
    testing::CaseName{});

// Near misses, many of them one detail away from a message: a severity in the plural, a missing
// column after the comma, a letter in the line number. LineOver32Bits is 2 to the power of 32,
// which would wrap to 0 in 32 bits and then read as a message without a location.
// SeverityInsideText shows that a severity word counts at the start of the line or after a
// location, not after other words.
INSTANTIATE_TEST_SUITE_P(
    NotMessages, ParseCases,
    ::testing::Values(ParseCase{"Empty", "", "None"},
                      ParseCase{"DccProgress", "Hello.dpr(20)", "None"},
                      ParseCase{"DccProgressWithBlank", "Hello.dpr(20) ", "None"},
                      ParseCase{"DccBanner", "Embarcadero Delphi for Win32 compiler version 22.0", "None"},
                      ParseCase{"DccCopyright", "Copyright (c) 1983,2010 Embarcadero Technologies, Inc.", "None"},
                      ParseCase{"DccStatistics", "42 lines, 0.05 seconds, 12345 bytes code, 1234 bytes data.", "None"},
                      ParseCase{"FpcStatistics", "42 lines compiled, 0.1 sec", "None"},
                      ParseCase{"FpcProgress", "(3104) Compiling Hello.dpr", "None"},
                      ParseCase{"LowerCaseSeverity", "Hello.dpr(12) error: x", "None"},
                      ParseCase{"LongerWord", "Hello.dpr(12) Errors: x", "None"},
                      ParseCase{"WordWithoutColon", "Hint", "None"},
                      ParseCase{"LetterInLine", "Hello.dpr(1x) Error: x", "None"},
                      ParseCase{"MissingColumn", "Hello.dpr(12,) Error: x", "None"},
                      ParseCase{"EmptyLocation", "Hello.dpr() Error: x", "None"},
                      ParseCase{"LineOver32Bits", "Hello.dpr(4294967296) Error: x", "None"},
                      ParseCase{"SeverityInsideText", "Compiling Error: x", "None"},
                      ParseCase{"UnknownBracket", "[Info] Unit1.pas(3): x", "None"}),
    testing::CaseName{});

// What Free Pascal prints as it starts each unit, in its plain and -vq
// forms; every other line names no compiled file.
TEST(CompiledFile, NamesTheFileOfACompilingLineOnly) {
  // An empty file means that the line must not name one. The word Compiling has to open the line
  // or follow the number in parentheses: a leading blank rules it out, although ParseMessage
  // accepts indented MSBuild lines, and so does finding it inside an error's text. The number
  // alone is not enough either, as "(3104) Target OS: Linux" shows.
  const struct {
    const char* line;
    const char* file;
  } cases[] = {
      {"Compiling prog.pas", "prog.pas"},
      {"Compiling ./sub/broken.pas", "./sub/broken.pas"},
      {"Compiling /tmp/ff/with space/Err Space.pas", "/tmp/ff/with space/Err Space.pas"},
      {"(3104) Compiling ../src/jsonscanner.pp", "../src/jsonscanner.pp"},
      {"Compiling resource /tmp/p/lib/prog.or", ""},
      {"compiling prog.pas", ""},
      {" Compiling prog.pas", ""},
      {"Compiling", ""},
      {"(3104) Target OS: Linux", ""},
      {"prog.pas(3,1) Error: Compiling x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CompiledFile(c.line), c.file) << c.line;
}

// The real compiler, when it is installed: an error and a warning in a file
// in a file with a blank in its name, reported with the full path (-vb);
// Free Pascal puts the column of a use after the identifier.
TEST(ParseMessage, LiveFreePascalMessagesPointAtTheSource) {
  const char* fpc = "/usr/bin/fpc";
  if (std::ifstream(fpc).fail()) GTEST_SKIP() << "no Free Pascal compiler";
  testing::TempDir dir;
  const std::string source = dir.Write("my src.pas",
                                       "program Live;\n"
                                       "var\n"
                                       "  a: Integer;\n"
                                       "begin\n"
                                       "  WriteLn(a);\n"
                                       "  x := 1;\n"
                                       "end.\n");
  const std::string output = dir.Path("out.txt");
  // The single quotes keep the blank in "my src.pas" from splitting the argument. 2>&1 has to
  // follow the redirection to the file, or error output would go to the old standard output
  // instead. -FE sends what the compiler writes into the temporary folder.
  const std::string command = std::string(fpc) + " -vewnhib -FE'" + dir.Path() + "' '" + source + "' > '" + output + "' 2>&1";
  // A successful compile would mean that the undeclared x was not reported, leaving nothing worth
  // comparing below.
  ASSERT_NE(std::system(command.c_str()), 0) << "the program has an error";
  std::vector<std::string> rows;
  for (const std::string& line : ReadLines(output)) {
    const Message m = ParseMessage(line);
    // Messages without a file are left out, such as the compiler driver's closing "returned an
    // error exitcode" line, which points at no source. Row copies the fields into a new string, so
    // the rows do not depend on the lines that were read.
    if (m.kind != MessageKind::None && !m.file.empty()) rows.push_back(Row(m));
  }
  const std::vector<std::string> expected{
      "Warning|" + source + "|5|12||Variable \"a\" does not seem to be initialized",
      "Error|" + source + "|6|3||Identifier not found \"x\"",
  };
  // Guards the range below, which takes the first two rows and would run past the end of a shorter
  // vector. Further messages with a file may follow and are ignored. The 2 there must match the
  // size of expected, so a row added to that list needs it raised as well.
  ASSERT_GE(rows.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 2), expected);
}

}  // namespace
}  // namespace velmoran::messages
