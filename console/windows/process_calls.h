#pragma once
// The Windows process layer's system calls behind one seam, so that tests
// can make any of them fail; each returns what the call returns and leaves
// GetLastError as the call does. Also what a run uses of a RunControl there.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "base/win32.h"
#include "console/line_assembler.h"
#include "console/lines.h"
#include "console/run_control.h"

namespace velmoran::console::detail {

class WinCalls : public base::HandleCloser {
 public:
  WinCalls() = default;
  WinCalls(const WinCalls&) = delete;
  WinCalls& operator=(const WinCalls&) = delete;
  virtual ~WinCalls() = default;

  virtual BOOL CreatePipe(HANDLE* readEnd, HANDLE* writeEnd, SECURITY_ATTRIBUTES* attributes, DWORD size);
  virtual HANDLE CreateJob();
  virtual BOOL AssignToJob(HANDLE job, HANDLE process);
  // CreateProcessW with an extended start-up information.
  virtual BOOL CreateProcess(const wchar_t* application, wchar_t* commandLine, DWORD flags, const wchar_t* folder,
                             STARTUPINFOEXW& startup, PROCESS_INFORMATION& info);
  virtual BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* got);
  virtual DWORD Wait(HANDLE handle, DWORD milliseconds);
  virtual BOOL GetExitCode(HANDLE process, DWORD* code);
  bool CloseHandle(base::Handle handle) override;
};

WinCalls& SystemWinCalls();

// What the Windows runner starts: the application (empty: the command
// line's first word, as the system finds it), the command line exactly as
// the program is to receive it, the folder it starts in (empty: ours) and
// whether its standard error goes to the output's pipe (otherwise NUL). A
// batch file that the interpreter is to run must be there, or the run fails
// as the system's own start of it would.
struct WindowsCommand {
  std::string application;
  std::string commandLine;
  std::string script;
  std::string folder;
  bool standardError = false;
  bool operator==(const WindowsCommand&) const = default;
};

// Runs `command` and feeds its output to a LineAssembler over `lines` and
// `onLine`, cut at `ends`: see RunRedirected.
std::uint32_t RunCommandWith(WinCalls& os, const WindowsCommand& command, LineList* lines,
                             const LineCallback& onLine,
                             std::chrono::milliseconds waitLimit = std::chrono::seconds(5),
                             RunControl* control = nullptr, LineEnds ends = LineEnds::CarriageReturn);

// The table of live Job objects behind StopAllRuns: a job is entered right
// after its program is in it and left right before its handle is closed.
void RegisterJob(HANDLE job) noexcept;
void UnregisterJob(HANDLE job) noexcept;

// What the run uses of a RunControl.
struct RunControlAccess {
  // The run's program is in `job`; a Stop that came first is carried out now.
  static void Attach(RunControl& control, HANDLE job) noexcept;
  // Before the job's handle is closed: from now on Stop ends nothing.
  static void Detach(RunControl& control) noexcept;
  // The output has reached the control's limit: noted, then stopped.
  static void StopAtLimit(RunControl& control) noexcept;
};

}  // namespace velmoran::console::detail
