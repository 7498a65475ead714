#pragma once
// Run for a console program: it starts in the desktop's terminal, which
// stays open after the program ends until a key is pressed, so that its
// output can be read.
#include <functional>
#include <string>
#include <string_view>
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

// The terminal emulator Run starts: the one $TERMINAL names, with the words
// the user wrote after it ("xterm -fa Mono"), split as a POSIX shell splits
// them; else x-terminal-emulator.
struct TerminalChoice {
  // The program found and the user's own words before ours; empty when
  // there is no terminal to be had.
  std::vector<std::string> command;
  // For the output console, when $TERMINAL is set but not used: why, and
  // what is used instead.
  std::string note;
};
// `terminalVariable` is $TERMINAL's value (empty when unset); `find` gives
// the path of a program by its name or path, empty when there is none.
TerminalChoice ChooseTerminal(std::string_view terminalVariable,
                              const std::function<std::string(const std::string&)>& find);

}  // namespace velmoran::console
