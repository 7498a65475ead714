/*
 * Turns a program path and its raw argument text into a start plan. The kind of image and whether
 * it is a console program pick one of three routes, and each leaves its result in the plan, which
 * then gets the program's folder.
 */
#include "console/run_start.h"

#include "base/errors.h"
#include "compose/project_settings.h"
#include "console/terminal.h"

namespace velmoran::console {

std::vector<std::string> RunArgumentWords(std::string_view arguments, bool windowsProgram) {
  if (windowsProgram) return SplitWindowsCommandLine(arguments);
  compose::SplitWords split = compose::SplitShellWords(arguments);
  if (!split.error.empty())
    throw InOutError("Run Arguments: " + split.error + " in " + std::string(arguments));
  // The move is spelled out because a member of a local is not moved implicitly on return; without
  // it the words would be copied.
  return std::move(split.words);
}

RunStart PlanRun(const std::string& path, std::string_view arguments, bool guiTarget, const LaunchHost& host) {
  const bool windows = host.IsWindowsImage(path);
  RunStart start;
  start.console = IsConsoleProgram(path, host, guiTarget);
  if (start.console && windows) {
    // Wine's own diagnostics kept out of the program's output.
    start.plan = PlanRun(path, std::string(arguments), host);
  } else {
    std::vector<std::string> words = RunArgumentWords(arguments, windows);
    if (start.console) {
      words.insert(words.begin(), path);
      start.plan = PlanLaunch(words, host);
    } else {
      start.plan.argv = PlanDetachedStart(path, host);
      start.plan.argv.insert(start.plan.argv.end(), words.begin(), words.end());
    }
  }
  // Set after the branches, since two of them assign the whole plan and would overwrite an earlier
  // folder. "/opt/demo" gives "/opt"; "/demo" has its slash at 0, where substr would give an empty
  // folder instead of the root.
  const std::size_t slash = path.find_last_of('/');
  start.plan.folder = slash == 0 ? std::string("/") : path.substr(0, slash);
  return start;
}

}  // namespace velmoran::console
