#pragma once
// Run for a console program: it starts in the desktop's terminal, which
// stays open after the program ends until a key is pressed, so that its
// output can be read.
#include <string>
#include <vector>

#include "console/launch.h"

namespace velmoran::console {

// The Windows subsystem of console programs in the PE optional header.
inline constexpr std::int32_t kConsoleSubsystem = 3;

// Whether Run shows `path` as a console program: a Windows image by the
// subsystem it declares, a native program unless the GUI target was chosen
// (a native executable carries no such mark).
bool IsConsoleProgram(const std::string& path, const LaunchHost& host, bool guiTarget);

// The arguments a terminal emulator gets to run `plan` in its folder and
// then wait for a key: "-e", a small POSIX shell script, the folder, and the
// plan's program and arguments as words of their own (its variables
// through env), never joined into a command string.
std::vector<std::string> TerminalArguments(const LaunchPlan& plan);

}  // namespace velmoran::console
