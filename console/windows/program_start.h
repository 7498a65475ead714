#pragma once
// Run on Windows: the program a compile built, started as Windows starts
// it, in its own folder, with the Run Arguments as its command line's tail
// (its own start-up code splits them by the Windows rules).
#include <string>
#include <string_view>

namespace velmoran::console {

struct WindowsRunPlan {
  // Empty: nothing is started here; the program is a console program whose
  // line the command interpreter could not be trusted with, to be run into
  // the output list instead (RunRedirectedStoppable of `program`).
  std::string application;
  std::string commandLine;
  std::string folder;       // the program's own
  bool newConsole = false;  // CREATE_NEW_CONSOLE
  bool intoOutputList = false;
  bool operator==(const WindowsRunPlan&) const = default;
};

// How `path` (absolute, with backslashes or slashes) is run with
// `arguments`: a GUI program as it is; a console program in a new console
// window, through `interpreter` (cmd.exe) so that the window stays open
// until a key is pressed: `cmd.exe /d /s /c ""<path>" <arguments> & pause"`.
// The interpreter reads %, !, ^, &, |, <, >, ( and ) as its own even where
// they were meant for the program, so a line holding any of them (or a
// control character) goes to the output list instead.
WindowsRunPlan PlanWindowsRun(const std::string& path, std::string_view arguments, bool console,
                              const std::string& interpreter);

// Whether `path` is a console program by its PE header (subsystem 3);
// false when it cannot be read.
bool IsWindowsConsoleProgram(const std::string& path);

// Starts the plan detached (nothing of ours is inherited) and returns its
// process id; throws OsError when the system cannot start it.
unsigned long StartWindowsRun(const WindowsRunPlan& plan);

}  // namespace velmoran::console
