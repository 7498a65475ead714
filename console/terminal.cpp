#include "console/terminal.h"

#include "compose/project_settings.h"

namespace velmoran::console {
namespace {

// Goes to the folder in "$0" (a terminal may start elsewhere than it was
// asked to), runs its arguments as they are ("$@"), reports the exit code,
// then waits for a single key without echo; a terminal that cannot switch
// to single keys waits for Enter instead. A folder that has gone is said by
// the shell and ends the run with code 1.
constexpr const char* kHoldScript =
    "if cd -- \"$0\"; then \"$@\"; code=$?; else code=1; fi; "
    "printf '\\n[exit code %d] Press any key to close this window.' \"$code\"; "
    "saved=$(stty -g 2>/dev/null); "
    "if [ -n \"$saved\" ] && stty -icanon -echo min 1 2>/dev/null; then "
    "dd bs=1 count=1 >/dev/null 2>&1; stty \"$saved\"; "
    "else read -r _; fi";

constexpr const char* kDefaultTerminal = "x-terminal-emulator";

}  // namespace

TerminalChoice ChooseTerminal(std::string_view terminalVariable,
                              const std::function<std::string(const std::string&)>& find) {
  TerminalChoice choice;
  compose::SplitWords split = compose::SplitShellWords(terminalVariable);
  std::vector<std::string>& words = split.words;
  std::string why;
  if (!split.error.empty()) {
    why = "$TERMINAL (" + std::string(terminalVariable) + ") cannot be split into words: " + split.error;
  } else if (!words.empty()) {
    std::string found = find(words.front());
    if (!found.empty()) {
      words.front() = std::move(found);
      choice.command = std::move(words);
      return choice;
    }
    why = "$TERMINAL names " + words.front() + ", which is not found";
  }
  if (std::string found = find(kDefaultTerminal); !found.empty()) choice.command = {std::move(found)};
  if (!why.empty())
    choice.note = why + (choice.command.empty() ? ": the program's output comes into the output list instead."
                                                : std::string(": ") + kDefaultTerminal + " is used instead.");
  return choice;
}

bool IsConsoleProgram(const std::string& path, const LaunchHost& host, bool guiTarget) {
  if (!host.IsWindowsImage(path)) return !guiTarget;
  ImageKind kind = ImageKind::Dos;
  std::int32_t subsystem = 0;
  try {
    host.Probe(path, kind, subsystem);
  } catch (...) {
    return false;  // not a program we can tell: started as before
  }
  return kind == ImageKind::Win32 && subsystem == kConsoleSubsystem;
}

std::vector<std::string> TerminalArguments(const LaunchPlan& plan) {
  std::vector<std::string> arguments = {"-e", "sh", "-c", kHoldScript, plan.folder.empty() ? "." : plan.folder};
  if (!plan.environment.empty()) {
    arguments.emplace_back("env");
    for (const auto& [name, value] : plan.environment) arguments.push_back(name + "=" + value);
  }
  arguments.insert(arguments.end(), plan.argv.begin(), plan.argv.end());
  return arguments;
}

}  // namespace velmoran::console
