// What the window takes from a Lazarus project beside a source, for files
// no IDE would write.
#include "readers/lazarus_project.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/temp_dir.h"

namespace velmoran::ui {
namespace {

// Elements nested deeper than any real project are skipped, not read: the
// settings before and after them still are, and one item says so.
TEST(LazarusProject, ElementsNestedTooDeepAreSkippedWithANote) {
  testing::TempDir dir;
  std::string lpi = "<?xml version=\"1.0\"?><CONFIG><CompilerOptions>"
                    "<SearchPaths><IncludeFiles Value=\"inc\"/></SearchPaths><Other>";
  for (int i = 0; i < 200; ++i) lpi += "<Deep Value=\"x\">";
  for (int i = 0; i < 200; ++i) lpi += "</Deep>";
  lpi += "</Other><SearchPaths><OtherUnitFiles Value=\"units\"/></SearchPaths></CompilerOptions></CONFIG>";
  dir.Write("Hello.lpi", lpi);
  std::string error;
  const auto options = ReadLazarusProject(dir.Path("Hello.lpi"), error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->includeFiles, "inc");
  EXPECT_EQ(options->otherUnitFiles, "units");
  ASSERT_FALSE(options->others.empty());
  EXPECT_EQ(options->others.back(), "elements nested deeper than 64 levels (not read)");
  // The levels it does read are listed as the file has them.
  EXPECT_EQ(options->others.front(), "Other/Deep x");
}

// A project with very many settings we have no place for lists each once,
// and the note names the first hundred and counts the rest.
TEST(LazarusProject, ALongListOfUnmappedSettingsIsCounted) {
  testing::TempDir dir;
  const std::string source = dir.Write("Hello.lpr", "program Hello; begin end.\n");
  std::string lpi = "<?xml version=\"1.0\"?><CONFIG><CompilerOptions><Other>";
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 150; ++i) lpi += "<Unknown" + std::to_string(i) + " Value=\"v\"/>";
  dir.Write("Hello.lpi", lpi + "</Other></CompilerOptions></CONFIG>");
  const auto imported = ImportBesideSource(source, {});
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->project.unmapped.size(), 150u);
  ASSERT_EQ(imported->notes.size(), 2u);
  const std::string& note = imported->notes[1];
  EXPECT_TRUE(note.starts_with("Not mapped from " + dir.Path("Hello.lpi") + ": Other/Unknown0 v; Other/Unknown1 v;"))
      << note;
  EXPECT_TRUE(note.ends_with("; Other/Unknown99 v; and 50 more")) << note;
}

}  // namespace
}  // namespace velmoran::ui
