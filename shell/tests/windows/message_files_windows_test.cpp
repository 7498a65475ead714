// A message's file on Windows: drive paths are this machine's, written with
// either separator; the lookup goes as on Linux, with the name as printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "shell/message_files.h"
#include "testing/temp_dir.h"

namespace velmoran::shell {
namespace {

// Lays out three files in a temporary folder, then looks up each case's file name from the same
// source, prog.pas in proj; beyond that name, the cases differ only in their compiled files and
// unit folders.
TEST(WindowsMessageFiles, DrivePathsAreThisMachinesOwn) {
  testing::TempDir dir;
  // The temporary folder in Windows form, backslashes only.
  std::string root = dir.Path();
  for (char& c : root) c = c == '/' ? '\\' : c;
  for (const char* folder : {"Prüfung proj\\sub", "inc"})
    std::filesystem::create_directories(testing::FsPath(root + "\\" + folder));
  for (const char* file : {"Prüfung proj\\prog.pas", "Prüfung proj\\sub\\broken.pas", "inc\\only.inc"})
    dir.Write(std::string(file), "unit x;\n");
  const std::string proj = root + "\\Prüfung proj";
  // The form a drive path is expected back in: "D:\src" becomes "D:/src".
  const auto slashes = [](std::string path) {
    for (char& c : path) c = c == '\\' ? '/' : c;
    return path;
  };
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> compiledFiles;
    std::vector<std::string> unitFolders;
    std::optional<std::string> expected;
  };
  // The expected text shows where a path came from. A folder taken from sourcePath keeps its
  // backslashes and is joined with "/", while a drive path from the message, the compiled files or
  // the unit folders comes back with forward slashes only. "BROKEN.PAS" finds sub\broken.pas
  // because Windows ignores letter case, and the result keeps the printed spelling.
  const Case cases[] = {
      {"bare name beside the source", "prog.pas", {}, {}, proj + "/prog.pas"},
      {"drive path printed whole", proj + "\\sub\\broken.pas", {}, {}, slashes(proj + "\\sub\\broken.pas")},
      {"compiled file printed whole", "broken.pas", {proj + "\\prog.pas", proj + "\\sub\\broken.pas"}, {},
       slashes(proj + "\\sub\\broken.pas")},
      {"relative folder with backslashes", "broken.pas", {}, {"sub"}, proj + "/sub/broken.pas"},
      {"drive folder", "only.inc", {}, {root + "\\inc"}, slashes(root + "\\inc") + "/only.inc"},
      {"the letter case as printed", "BROKEN.PAS", {}, {"sub"}, proj + "/sub/BROKEN.PAS"},
      {"a drive path that is not there", proj + "\\gone.pas", {}, {"sub"}, std::nullopt},
  };
  for (const Case& c : cases) {
    MessageFileSearch search;
    search.sourcePath = proj + "\\prog.pas";
    search.compiledFiles = c.compiledFiles;
    search.unitFolders = c.unitFolders;
    EXPECT_EQ(LocateMessageFile(c.file, search, MapThroughWinePrefix), c.expected) << c.name;
  }
  // The mapping works on the text alone: the test makes no such file.
  EXPECT_EQ(MapThroughWinePrefix("D:\\src\\Unit1.pas"), "D:/src/Unit1.pas");
}

}  // namespace
}  // namespace velmoran::shell
