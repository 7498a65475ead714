/*
 * Runs a built program in two steps: PlanWindowsRun settles the application, command line and
 * folder without starting anything, and StartWindowsRun hands such a plan to CreateProcessW. A
 * plan marked intoOutputList has no application or command line and must not reach
 * StartWindowsRun, which does not look at that flag.
 */
#include "console/windows/program_start.h"

#include <windows.h>

#include "base/win32.h"
#include "console/image_kind.h"
#include "console/run_redirected.h"

namespace velmoran::console {
namespace {

bool InterpreterReadsAsItsOwn(std::string_view text) {
  for (const char c : text) {
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and would
    // pass for control characters.
    if (static_cast<unsigned char>(c) < ' ') return true;
    if (std::string_view("%!^&|<>()").find(c) != std::string_view::npos) return true;
  }
  return false;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return {};
  // "C:\x.exe" starts in "C:\", not in "C:" (the drive's current folder).
  return slash > 0 && path[slash - 1] == ':' ? path.substr(0, slash + 1) : path.substr(0, slash);
}

}  // namespace

WindowsRunPlan PlanWindowsRun(const std::string& path, std::string_view arguments, bool console,
                              const std::string& interpreter) {
  WindowsRunPlan plan;
  plan.folder = FolderOf(path);
  std::string line = "\"" + path + "\"";
  if (!arguments.empty()) line += " " + std::string(arguments);
  if (!console) {
    plan.application = path;
    plan.commandLine = line;
    return plan;
  }
  // The path is checked along with the arguments, so a program under "C:\Program Files (x86)" goes
  // to the output list for its parentheses alone.
  if (InterpreterReadsAsItsOwn(line)) {
    plan.intoOutputList = true;
    return plan;
  }
  plan.application = interpreter;
  // The outer quotes are for /s to take off; the inner pair stays around the path: `cmd.exe /d /s
  // /c ""C:\a\x.exe" 1 2 & pause"`.
  plan.commandLine = "cmd.exe /d /s /c \"" + line + " & pause\"";
  plan.newConsole = true;
  return plan;
}

bool IsWindowsConsoleProgram(const std::string& path) {
  try {
    ImageKind kind{};
    std::int32_t subsystem = 0;
    GetImageKind(path, kind, subsystem);
    return kind == ImageKind::Win32 && subsystem == kSubsystemConsole;
  } catch (...) {
    return false;
  }
}

unsigned long StartWindowsRun(const WindowsRunPlan& plan) {
  const std::wstring application = base::Wide(plan.application);
  std::wstring commandLine = base::Wide(plan.commandLine);
  const std::wstring folder = base::Wide(plan.folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        plan.newConsole ? CREATE_NEW_CONSOLE : 0, nullptr, folder.empty() ? nullptr : folder.c_str(),
                        &startup, &info)) {
    RaiseOsError(static_cast<int>(::GetLastError()));
  }
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  // Closing both handles did not end the program; the id alone does not keep it reserved once the
  // program has ended.
  return info.dwProcessId;
}

}  // namespace velmoran::console
