#pragma once
// How the Windows runner launches a program: the launch rule of
// console/launch.h with the machine's search and probe, batch files through
// the command interpreter as Windows runs them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/image_kind.h"
#include "console/windows/process_calls.h"

namespace velmoran::console::detail {

// The facts of the machine the launch depends on.
class WindowsHost {
 public:
  virtual ~WindowsHost() = default;
  // SearchPathW with the system's standard search and ".EXE" as the default
  // extension: the full path, or nullopt.
  virtual std::optional<std::string> Search(const std::string& fileName) const = 0;
  virtual void Probe(const std::string& path, ImageKind& kind, std::int32_t& subsystem) const = 0;
  // The command interpreter's full path (%ComSpec%, else cmd.exe in the
  // system folder).
  virtual std::string CommandInterpreter() const = 0;

 protected:
  WindowsHost() = default;
  WindowsHost(const WindowsHost&) = default;
  WindowsHost& operator=(const WindowsHost&) = default;
};

const WindowsHost& SystemWindowsHost();

// The launch of `fileName` with the parameter string `params`: the rule's
// command line as it is, with no application name; a batch file's command
// (`"<name>" <params>`) run by the command interpreter as
// `cmd.exe /d /s /c "<command>"`, which runs exactly that command (/s: only
// the outer quotes are taken off; /d: no AutoRun commands of the user's).
// Throws InOutError for a refused program, or what the probe throws.
WindowsCommand PlanWindowsCommand(const std::string& fileName, const std::string& params,
                                  const WindowsHost& host);

// The same for an argument list (a Free Pascal compiler's): each argument
// quoted as Free Pascal's and Delphi's runtimes read a command line back
// (PascalArgument); one that holds a double quote cannot be handed over and
// is refused with InOutError before anything starts.
WindowsCommand PlanWindowsCommand(const std::vector<std::string>& argv, const WindowsHost& host);

}  // namespace velmoran::console::detail
