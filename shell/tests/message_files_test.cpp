/*
 * Checks how the file a compiler message names is found on disk, and how an editor's command is
 * filled in for it. LocateMessageFile gets the name as printed and a MessageFileSearch, which
 * holds the source's path, the files compiled so far and the unit and include folders; a mapper
 * translates Windows paths. The lookup tests run on real files in a temporary folder, since
 * whether a file exists decides the result. With VELMORAN_FPC defined, the same lookup is also fed
 * from the output of a real compile.
 */
#include "shell/message_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console/lines.h"
#include "console/run_redirected.h"
#include "messages/message.h"
#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {

// A project whose files lie in several folders, some names twice:
//   proj/prog.pas  proj/Same.pas  proj/sub/broken.pas  proj/sub/Same.pas
//   proj/sub/local.inc  proj/other/dup.pas  proj/sub/dup.pas
//   units/both.inc  inc/both.inc  inc/only.inc  src/jsonscanner.pp
class LocateMessageFileTest : public ::testing::Test {
 protected:
  // Every file gets the same text, as the lookup tests here depend only on names and places.
  void SetUp() override {
    for (const char* folder : {"proj/sub", "proj/other", "units", "inc", "src"})
      std::filesystem::create_directories(dir_.Path(folder));
    for (const char* file : {"proj/prog.pas", "proj/Same.pas", "proj/sub/broken.pas", "proj/sub/Same.pas",
                             "proj/sub/local.inc", "proj/other/dup.pas", "proj/sub/dup.pas", "units/both.inc",
                             "inc/both.inc", "inc/only.inc", "src/jsonscanner.pp"})
      dir_.Write(file, "unit x;\n");
  }
  std::string Root() const { return dir_.Path(); }

  testing::TempDir dir_;
};

// Relative files and folders in a row are taken from the source's folder, proj, not from the root;
// that is why inc is written ../inc.
struct LocateCase {
  const char* name;
  const char* file;                       // as the message prints it; "@" stands for the root
  std::vector<std::string> compiledFiles;  // "@" stands for the root
  std::vector<std::string> unitFolders;
  std::vector<std::string> includeFolders;
  std::optional<std::string> expected;    // below the root; nullopt: not found
};

// Replaces the first "@" only; text without one comes back unchanged.
std::string AtRoot(std::string text, const std::string& root) {
  if (const std::size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, root);
  return text;
}

// C: is the temporary root; other drives are unknown.
std::optional<std::string> TestDrives(const std::string& root, std::string_view windowsPath) {
  // A path needs at least the three characters of "C:\", which are then cut off: C:\inc\only.inc
  // becomes inc/only.inc below the root.
  if (windowsPath.size() < 3 || (windowsPath[0] != 'C' && windowsPath[0] != 'c')) return std::nullopt;
  std::string path = root + '/' + std::string(windowsPath.substr(3));
  for (char& c : path) c = c == '\\' ? '/' : c;
  return path;
}

TEST_F(LocateMessageFileTest, FindsTheFileWhereTheCompilerFoundIt) {
  // The rows fix the order of the lookup: compiled files from the latest back, then the source's
  // folder, the unit folders and the include folders. For Same.pas the compiled ./sub/Same.pas
  // wins over the one beside the source, but a unit folder sub does not. If a compiled file of
  // that name is gone, the lookup ends there, although proj/prog.pas exists. Names match as a
  // whole, so roken.pas does not find broken.pas. A file printed with its whole path is looked for
  // only there.
  const LocateCase cases[] = {
      {"bare name beside the source", "prog.pas", {}, {}, {}, "proj/prog.pas"},
      {"relative compiled file", "broken.pas", {"prog.pas", "./sub/broken.pas"}, {}, {}, "proj/sub/broken.pas"},
      {"compiled file printed whole", "jsonscanner.pp", {"prog.pas", "@/src/jsonscanner.pp"}, {}, {},
       "src/jsonscanner.pp"},
      {"compiled file above the source", "jsonscanner.pp", {"../src/jsonscanner.pp"}, {}, {},
       "proj/../src/jsonscanner.pp"},
      {"latest compiled file of the name", "dup.pas", {"./sub/dup.pas", "./other/dup.pas", "prog.pas"}, {}, {},
       "proj/other/dup.pas"},
      {"compiled file before the source's folder", "Same.pas", {"./sub/Same.pas"}, {}, {}, "proj/sub/Same.pas"},
      {"printed with its folder", "sub/broken.pas", {"./sub/broken.pas"}, {}, {}, "proj/sub/broken.pas"},
      {"a name that only ends another is no match", "roken.pas", {"./sub/broken.pas"}, {"sub"}, {}, std::nullopt},
      {"relative unit folder from the source's folder", "broken.pas", {}, {"sub"}, {}, "proj/sub/broken.pas"},
      {"unit folder above the source", "jsonscanner.pp", {}, {"../src"}, {}, "proj/../src/jsonscanner.pp"},
      {"source's folder before the unit folders", "Same.pas", {}, {"sub"}, {}, "proj/Same.pas"},
      {"unit folders before include folders", "both.inc", {}, {"../inc", "@/units"}, {}, "proj/../inc/both.inc"},
      {"include folders after unit folders", "both.inc", {}, {"../src"}, {"../units", "../inc"}, "proj/../units/both.inc"},
      {"include folder", "only.inc", {}, {"sub"}, {"@/inc"}, "inc/only.inc"},
      {"empty folder entries are skipped", "only.inc", {}, {""}, {"", "../inc"}, "proj/../inc/only.inc"},
      {"include file beside its unit", "local.inc", {"prog.pas", "./sub/broken.pas"}, {}, {},
       "proj/sub/local.inc"},
      {"letter case as on disk", "BROKEN.PAS", {}, {"sub"}, {}, "proj/sub/broken.pas"},
      {"Windows relative folder", "jsonscanner.pp", {}, {"..\\src"}, {}, "proj/../src/jsonscanner.pp"},
      {"Windows drive folder", "only.inc", {}, {}, {"C:\\inc"}, "inc/only.inc"},
      {"Windows drive file", "C:\\proj\\sub\\broken.pas", {}, {}, {}, "proj/sub/broken.pas"},
      {"Windows relative file", "sub\\broken.pas", {}, {}, {}, "proj/sub/broken.pas"},
      {"whole Linux path", "@/inc/only.inc", {}, {}, {}, "inc/only.inc"},
      // Bad input: a note, never another file of the same name.
      {"compiled file that is gone", "prog.pas", {"./gone/prog.pas"}, {}, {}, std::nullopt},
      {"nowhere", "missing.pas", {"prog.pas"}, {"sub", "../units"}, {"../inc"}, std::nullopt},
      {"folder that vanished", "broken.pas", {}, {"vanished"}, {}, std::nullopt},
      {"whole path that is gone", "@/proj/gone.pas", {}, {"sub"}, {}, std::nullopt},
      {"unknown drive", "D:\\proj\\prog.pas", {}, {}, {}, std::nullopt},
      {"unknown drive folder", "only.inc", {}, {"D:\\inc"}, {}, std::nullopt},
      {"a folder by the name", "sub", {}, {}, {}, std::nullopt},
  };
  const std::string root = Root();
  // Holds a reference to root, which lives until the end of the test.
  const WindowsPathMapper mapper = [&root](std::string_view path) { return TestDrives(root, path); };
  for (const LocateCase& c : cases) {
    SCOPED_TRACE(c.name);
    MessageFileSearch search;
    search.sourcePath = root + "/proj/prog.pas";
    for (const std::string& file : c.compiledFiles) search.compiledFiles.push_back(AtRoot(file, root));
    for (const std::string& folder : c.unitFolders) search.unitFolders.push_back(AtRoot(folder, root));
    for (const std::string& folder : c.includeFolders) search.includeFolders.push_back(AtRoot(folder, root));
    const std::optional<std::string> expected =
        c.expected ? std::optional<std::string>(root + '/' + *c.expected) : std::nullopt;
    // Paths are compared as text, so a ".." from a folder entry has to survive as written, and a
    // name printed in another letter case has to come back as it is on disk.
    EXPECT_EQ(LocateMessageFile(AtRoot(c.file, root), search, mapper), expected);
  }
}

#ifdef VELMORAN_FPC
// The first error's file as the window looks it up from a real compile's
// output: the compiler runs in the source's folder, and the lookup sees the
// "Compiling" lines before the error.
std::optional<std::string> FirstErrorFile(const std::vector<std::string>& argv, const std::string& folder,
                                          const MessageFileSearch& options, std::string* shown) {
  console::VectorLineList lines;
  // Relative folders in the arguments, such as -Fusub, mean the same to the compiler as to the
  // lookup only if it runs in the source's folder.
  console::RunRedirectedArguments(argv, &lines, nullptr, nullptr, folder);
  MessageFileSearch search = options;
  for (const std::string& line : lines.lines) {
    // Compiled files are gathered in the order of the output, so the lookup knows just those named
    // before the error, with the latest at the end.
    if (const std::string_view compiled = messages::CompiledFile(line); !compiled.empty()) {
      search.compiledFiles.emplace_back(compiled);
      continue;
    }
    const messages::Message message = messages::ParseMessage(line);
    // Warnings, hints and errors without a file are passed over; the first error that names one
    // decides.
    if (message.kind != messages::MessageKind::Error || message.file.empty()) continue;
    *shown = line;
    // These are paths of the machine's own, so no mapper is given.
    return LocateMessageFile(message.file, search, nullptr);
  }
  *shown = "no error in the output";
  // Here and above, shown receives text for the failure message: the line that was used, or the
  // fact that there was none.
  return std::nullopt;
}

// A program whose broken unit is in the relative unit folder "sub": fpc
// names it bare.
TEST(LocateMessageFileWithFpc, UnitInARelativeFolder) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir.Path("proj/sub"));
  dir.Write("proj/prog.pas", "program prog;\nuses broken;\nbegin\n  Hello;\nend.\n");
  // x is not declared, so the error lies in the unit and not in the program. Write returns the
  // path of the file, which is the expected result.
  const std::string unit = dir.Write(
      "proj/sub/broken.pas",
      "unit broken;\ninterface\nprocedure Hello;\nimplementation\nprocedure Hello;\nbegin\n  x := 1;\nend;\nend.\n");
  MessageFileSearch search;
  search.sourcePath = dir.Path("proj/prog.pas");
  // The same folder as in -Fusub below; the two have to agree, or the lookup would search
  // elsewhere than the compiler did.
  search.unitFolders = {"sub"};
  std::string shown;
  EXPECT_EQ(FirstErrorFile({VELMORAN_FPC, "-Fusub", "prog.pas"}, dir.Path("proj"),
                           search, &shown),
            unit)
      << shown;
}

// fcl-json's parsedemo from Free Pascal's own sources with a broken
// scanner in its unit folder ../src, where fpc prints the unit's path whole
// in its "Compiling" line and the error's file bare.
TEST(LocateMessageFileWithFpc, ParsedemoWithABrokenUnitInTheSourcesFolder) {
  // The path holds for one release of the sources; where they are not installed the test is
  // skipped and does not fail.
  const std::filesystem::path json = "/usr/share/fpcsrc/3.2.2/packages/fcl-json";
  if (!std::filesystem::exists(json / "examples/parsedemo.pp")) GTEST_SKIP() << "fpc-source not installed";
  // Works on copies, so the installed sources stay as they are.
  testing::TempDir dir;
  for (const char* folder : {"examples", "src"})
    std::filesystem::copy(json / folder, dir.Path(folder), std::filesystem::copy_options::recursive);
  std::filesystem::create_directories(dir.Path("units"));
  const std::string scanner = dir.Path("src/jsonscanner.pp");
  std::string text = testing::TempDir::Read(scanner);
  const std::size_t begin = text.find("begin\n  O:=DefaultOptions;");
  // Without this check a text that lacks the passage would lead to an insertion at a meaningless
  // position.
  ASSERT_NE(begin, std::string::npos);
  // "begin" and its line break are six characters, so the undeclared name becomes the first
  // statement of the body.
  text.insert(begin + 6, "  NotDeclared := 1;\n");
  dir.Write(scanner, text);
  MessageFileSearch search;
  search.sourcePath = dir.Path("examples/parsedemo.pp");
  search.unitFolders = {"../src"};
  std::string shown;
  // -FU and -FE send the compiled units and the program to a folder of their own, apart from the
  // sources.
  EXPECT_EQ(FirstErrorFile({VELMORAN_FPC, "-Fu../src", "-FU" + dir.Path("units"), "-FE" + dir.Path("units"),
                            "parsedemo.pp"},
                           dir.Path("examples"), search, &shown),
            scanner)
      << shown;
}
#endif

// The command is split into arguments first and filled in afterwards, so the blank in "/p/a b.pas"
// does not break an argument in two. Quotes group words and are then removed. %% gives one percent
// sign, while an unknown %x and a lone % at the end stay as they are. A command of blanks gives no
// arguments at all.
TEST(EditorArguments, ReplacesPlaceholdersInsideEachArgument) {
  const struct {
    const char* command;
    std::vector<std::string> expected;
  } cases[] = {
      {"my-edit --line=%l \"%f:%c\" 100%%", {"my-edit", "--line=7", "/p/a b.pas:3", "100%"}},
      {"edit %f %x %", {"edit", "/p/a b.pas", "%x", "%"}},
      {"  ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(EditorArguments(c.command, "/p/a b.pas", 7, 3), c.expected) << c.command;
  // A line or column of 0 is passed on as 1.
  EXPECT_EQ(EditorArguments("e +%l:%c", "f", 0, 0), (std::vector<std::string>{"e", "+1:1"}));
}

}  // namespace
}  // namespace velmoran::shell
