#pragma once
// How Run starts the program a compile built: in the program's own folder,
// as an IDE starts it, with the Run Arguments split as that kind of program
// expects them.
#include <string>
#include <string_view>
#include <vector>

#include "console/launch.h"

namespace velmoran::console {

// Run Arguments as words: for a native program split as a POSIX shell
// splits words (blanks separate, quotes group, a backslash keeps the next
// character, nothing is expanded); for a Windows program by the Windows
// rules its own start-up code follows. Throws InOutError ("Run Arguments:
// unbalanced double quote in ...") when a native program's do not split.
std::vector<std::string> RunArgumentWords(std::string_view arguments, bool windowsProgram);

struct RunStart {
  // Its output must be seen: in a terminal that waits for a key, or in the
  // output list. Otherwise it is started detached.
  bool console = false;
  // The program and its arguments (through Wine for a Windows image), with
  // the folder it starts in: the program's own, which Wine's programs see
  // in its drive form. A Windows console program gets the Run Arguments as
  // its command line, as typed.
  LaunchPlan plan;
};

// The start of the program at the absolute path `path` with `arguments`;
// `guiTarget` tells a native program's kind, which its file does not.
// Throws InOutError for arguments that do not split and what the launch
// throws.
RunStart PlanRun(const std::string& path, std::string_view arguments, bool guiTarget, const LaunchHost& host);

}  // namespace velmoran::console
