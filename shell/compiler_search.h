#pragma once
// The compilers of this machine, found for a user who has configured none:
// fpc and ppc* on the PATH, lazbuild, and the Windows compilers in the Wine
// prefix's usual places (DCC32.EXE and dcc64.exe under Program Files'
// Borland, CodeGear or Embarcadero folders, ppc*.exe under C:\FPC). Nothing
// is configured by finding it.
#include <functional>
#include <string>
#include <vector>

namespace velmoran::shell {

struct FoundCompiler {
  std::string path;
  std::string version;    // empty when it did not say
  bool windows = false;   // in the Wine prefix
  bool lazbuild = false;  // lazbuild, not a compiler
  bool operator==(const FoundCompiler&) const = default;
};

struct CompilerSearchPlaces {
  std::string path;        // as $PATH has it
  std::string winePrefix;  // empty: none
};

// $PATH and the Wine prefix in use ($WINEPREFIX, else ~/.wine).
CompilerSearchPlaces CompilerSearchPlacesFromEnvironment();

// What a native program found says of its version: `fpc -iV`, `lazbuild --version`.
using VersionAsker = std::function<std::string(const std::string& path, bool lazbuild)>;

// The compilers in `places`, each once (a link and what it leads to are
// one), native ones first in the PATH's order. A native one's version is
// asked of it; a Windows one's is its installation folder's name ("3.2.2"
// for C:\FPC\3.2.2, "Delphi7", "Studio 22.0"), since running each under
// Wine would start a Wine server at the first start.
std::vector<FoundCompiler> FindCompilers(const CompilerSearchPlaces& places, const VersionAsker& askVersion);

// Runs the program with -iV (--version for lazbuild), within a few seconds:
// the first line it prints, trimmed; empty when it says nothing in time.
std::string AskVersion(const std::string& path, bool lazbuild);

// One line of the Configure page's list: "fpc 3.2.2 (/usr/bin/fpc)".
std::string FoundCompilerText(const FoundCompiler& found);

}  // namespace velmoran::shell
