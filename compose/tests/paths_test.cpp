/*
 * Pins how two path helpers cut a path given as text, in Windows and POSIX spelling: one takes the
 * name after the last separator, the other swaps or appends an extension.
 */
#include <gtest/gtest.h>

#include "compose/paths.h"

namespace velmoran::compose {
namespace {

// Backslash, slash and colon each end the folder part, even mixed in one path.
TEST(FileNamePart, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {R"(C:\Bin\DCC32.EXE)", "DCC32.EXE"},
      {"DCC32.EXE", "DCC32.EXE"},
      {"C:DCC32.EXE", "DCC32.EXE"},
      {R"(C:\Bin\)", ""},
      {"", ""},
      {"/usr/bin/dcc32", "dcc32"},
      {R"(C:\a/b:c\d)", "d"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(FileNamePart(path), name) << path;
}

TEST(ChangeFileExt, Table) {
  struct Case {
    const char* path;
    const char* ext;
    const char* result;
  };
  // Only a dot after the last separator starts an extension, so C:\my.src\prog gains .EXE, while
  // .hidden counts as all extension.
  const Case cases[] = {
      {R"(C:\Src\Hello.dpr)", ".EXE", R"(C:\Src\Hello.EXE)"},
      {R"(C:\my.src\prog)", ".EXE", R"(C:\my.src\prog.EXE)"},
      {"/home/ann/my.src/prog", ".EXE", "/home/ann/my.src/prog.EXE"},
      {"my.unit.pas", ".dcu", "my.unit.dcu"},
      {"name.", ".dcu", "name.dcu"},
      {"", ".EXE", ".EXE"},
      {"C:prog", ".INI", "C:prog.INI"},
      {"/opt/velmoran/velmoran", ".INI", "/opt/velmoran/velmoran.INI"},
      {R"(C:\Tools\builder.exe)", ".CHM", R"(C:\Tools\builder.CHM)"},
      {".hidden", ".x", ".x"},
  };
  for (const Case& k : cases) EXPECT_EQ(ChangeFileExt(k.path, k.ext), k.result) << k.path;
}

}  // namespace
}  // namespace velmoran::compose
