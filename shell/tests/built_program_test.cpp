/*
 * Checks the steps from a compiler's printed line to a built file. The name is read from a linking
 * line, a relative name is joined to a folder, and a path is tested for lying inside a folder.
 * That last test runs on real folders and a real link, since the answer depends on what is on
 * disk.
 */
#include "shell/built_program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {

TEST(BuiltProgram, TheLinkedFileIsReadFromTheCompilersLine) {
  const struct {
    const char* line;
    const char* file;  // nullptr: no file
  } cases[] = {
      {"Linking Hello", "Hello"},
      {"Linking bin/3.2.2/Hello", "bin/3.2.2/Hello"},
      {"(9015) Linking /abs/my prog\r", "/abs/my prog"},
      {"Linking ", nullptr},
      {"Linking", nullptr},
      {"Hello.pas(3,1) Error: Linking failed", nullptr},
      {"(9015 Linking x", nullptr},
      {"Compiling Hello.pas", nullptr},
  };
  // The word must open the line, after a closed "(9015) " at most, and a name must follow; that
  // name may hold spaces and loses a trailing carriage return.
  for (const auto& c : cases) {
    const auto file = LinkedFile(c.line);
    if (c.file == nullptr) {
      EXPECT_FALSE(file) << c.line;
    } else {
      ASSERT_TRUE(file) << c.line;
      EXPECT_EQ(*file, c.file);
    }
  }
  EXPECT_EQ(FromFolder("bin/Hello", "/src"), "/src/bin/Hello");
  EXPECT_EQ(FromFolder("/abs/Hello", "/src"), "/abs/Hello");
}

TEST(BuiltProgram, InsideTheFolderByTheNamesTheKernelFollows) {
  testing::TempDir dir;
  const std::string src = dir.Path("src");
  std::filesystem::create_directories(src + "/bin");
  std::filesystem::create_directories(dir.Path("elsewhere"));
  std::filesystem::create_directory_symlink(dir.Path("elsewhere"), src + "/out");
  const struct {
    std::string path;
    bool inside;
  } cases[] = {
      {src + "/Hello", true},
      {src + "/bin/Hello", true},
      {src + "/bin/../Hello", true},
      {src + "/../Hello", false},
      {src + "/../../x", false},
      {src + "/out/Hello", false},  // a link out of the folder
      {"/usr/bin/true", false},
      {dir.Path("srcx/Hello"), false},
      {src, false},
  };
  // srcx begins with the text of src yet is another folder, so comparing strings alone would not
  // do.
  for (const auto& c : cases) EXPECT_EQ(InsideFolder(c.path, src), c.inside) << c.path;
  EXPECT_TRUE(InsideFolder(src + "/Hello", src + "/"));
}

}  // namespace
}  // namespace velmoran::shell
