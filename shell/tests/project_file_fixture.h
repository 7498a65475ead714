#pragma once
// What the project file's tests share: settings away from every default,
// raw bytes written as they are, and a folder of the test's own.
#include <fstream>
#include <string>

#include "shell/project_file.h"
#include "testing/temp_dir.h"

namespace velmoran::shell::tests {


// Every setting away from its default, and folder entries of every kind:
// inside the source's folder, the folder itself, a neighbour whose name
// only begins like it, relative, blank-edged, quoted, empty, and one that
// looks like our own marker.
inline ProjectSettings Changed(const std::string& folder) {
  ProjectSettings s;
  for (bool& option : s.options.options) option = !option;
  s.options.targets = {};
  s.options[compose::TargetButton::Dll] = true;
  s.additionalFlags = " -dFOO  \"-dBAR\" ";
  s.unitDirectories = {folder + "/units", folder, folder + "x/lib", "rel/units", "  spaced  ", ""};
  s.includeDirectories = {"\"quoted\"", "$(SourceDir)/literal", "$$x", folder + "/inc/", "C:\\Inc"};
  s.runArguments = " --name \"a b\" ";
  s.build.syntaxMode = velmoran::compose::SyntaxMode::ObjFpc;
  s.build.defines = "A;B";
  s.build.debugInfo = velmoran::compose::DebugInfo::LineInfo;
  s.build.optimization = velmoran::compose::Optimization::Level3;
  s.build.outputDirectory = folder + "/bin";
  s.build.unitOutputDirectory = "units";
  s.build.libraryDirectories = "/opt/lib;../lib";
  s.lazarusBuilder = std::string(kBuildWithCompiler);
  s.buildMode = "Debug Linux";
  s.build.unitScopeNames = "System;Winapi";
  s.delphiConfiguration = "Release";
  s.delphiPlatform = "Win64";
  return s;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class ProjectFileDiskTest : public testing::TempDirTest {
 protected:
  std::string Folder() const {
    const std::string path = Path("");
    return path.substr(0, path.size() - 1);
  }
};

}  // namespace velmoran::shell::tests
