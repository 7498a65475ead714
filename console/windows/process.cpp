// The process layer for Windows, behind console/run_redirected.h and the
// seam of console/windows/process_calls.h: CreateProcessW with the command
// line exactly as composed, no window, standard output and error on one
// anonymous pipe, the program and all it starts in one Job object.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "base/errors.h"
#include "base/win32.h"
#include "console/line_assembler.h"
#include "console/run_redirected.h"
#include "console/windows/process_calls.h"

namespace velmoran::console {

std::string OsErrorMessage(int code) {
  if (code == 0) return "A call to an OS function failed";
  return "System Error.  Code: " + std::to_string(code) + ".\r\n" +
         base::WindowsErrorText(static_cast<unsigned long>(code));
}

void RaiseOsError(int code) { throw OsError(OsErrorMessage(code), code); }

namespace detail {

BOOL WinCalls::CreatePipe(HANDLE* readEnd, HANDLE* writeEnd, SECURITY_ATTRIBUTES* attributes, DWORD size) {
  return ::CreatePipe(readEnd, writeEnd, attributes, size);
}
HANDLE WinCalls::CreateJob() { return ::CreateJobObjectW(nullptr, nullptr); }
BOOL WinCalls::AssignToJob(HANDLE job, HANDLE process) { return ::AssignProcessToJobObject(job, process); }
BOOL WinCalls::CreateProcess(const wchar_t* application, wchar_t* commandLine, DWORD flags, const wchar_t* folder,
                             STARTUPINFOEXW& startup, PROCESS_INFORMATION& info) {
  return ::CreateProcessW(application, commandLine, nullptr, nullptr, TRUE, flags, nullptr, folder,
                          &startup.StartupInfo, &info);
}
BOOL WinCalls::ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* got) {
  return ::ReadFile(file, buffer, size, got, nullptr);
}
DWORD WinCalls::Wait(HANDLE handle, DWORD milliseconds) { return ::WaitForSingleObject(handle, milliseconds); }
BOOL WinCalls::GetExitCode(HANDLE process, DWORD* code) { return ::GetExitCodeProcess(process, code); }
bool WinCalls::CloseHandle(base::Handle handle) { return ::CloseHandle(handle) != FALSE; }

WinCalls& SystemWinCalls() {
  static WinCalls calls;
  return calls;
}

namespace {

constexpr DWORD kReadSize = 256 * 1024;
// The pipe's buffer: a compiler with much to say writes on while the run
// reads, and each read takes more at once.
constexpr DWORD kPipeSize = 1024 * 1024;

[[noreturn]] void RaiseLastError() { RaiseOsError(static_cast<int>(::GetLastError())); }

// The only handles the program inherits, whatever else of ours is
// inheritable at the moment (another thread's run, say): otherwise a second
// program could keep this run's pipe open.
class InheritList {
 public:
  explicit InheritList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    std::sort(handles_.begin(), handles_.end());
    handles_.erase(std::unique(handles_.begin(), handles_.end()), handles_.end());
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size)) RaiseLastError();
    if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      const DWORD error = ::GetLastError();
      ::DeleteProcThreadAttributeList(list_);
      RaiseOsError(static_cast<int>(error));
    }
  }
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;
  ~InheritList() { ::DeleteProcThreadAttributeList(list_); }
  LPPROC_THREAD_ATTRIBUTE_LIST Get() const noexcept { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

void SetKillOnClose(HANDLE job, bool kill) noexcept {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = kill ? JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE : 0;
  ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

// The started program and its Job object. Until the run ends normally,
// closing the job ends everything in it (so does our own end, as the system
// closes the handle then); a run that ends normally leaves what still runs
// running, as a finished run does on Linux, and one that ends by an error
// ends it all.
class Child {
 public:
  Child(WinCalls& os, HANDLE job, HANDLE process, DWORD id) noexcept
      : os_(os), job_(job, &os), process_(process, &os), id_(id) {
    RegisterJob(job);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (!leaveRunning_) {
      ::TerminateJobObject(job_.Get(), RunControl::kStoppedExitCode);
      os_.Wait(process_.Get(), kKilledWait);
    } else {
      SetKillOnClose(job_.Get(), false);
    }
    Detach();
    UnregisterJob(job_.Get());
  }

  HANDLE Process() const noexcept { return process_.Get(); }
  DWORD Id() const noexcept { return id_; }

  void Attach(RunControl& control) noexcept {
    control_ = &control;
    RunControlAccess::Attach(control, job_.Get());
  }
  void LeaveRunning() noexcept { leaveRunning_ = true; }

  // Waits up to `limit` for the program to end, then takes its exit code:
  // kStillActive (the system's own STILL_ACTIVE) while it runs.
  std::uint32_t WaitAtMost(std::chrono::milliseconds limit) noexcept {
    os_.Wait(process_.Get(), static_cast<DWORD>(limit.count()));
    DWORD code = 0;
    if (!os_.GetExitCode(process_.Get(), &code)) return kExitCodeUnknown;
    return code;
  }

 private:
  static constexpr DWORD kKilledWait = 2000;

  void Detach() noexcept {
    if (control_ != nullptr) RunControlAccess::Detach(*control_);
    control_ = nullptr;
  }

  WinCalls& os_;
  base::UniqueHandle job_;
  base::UniqueHandle process_;
  DWORD id_;
  RunControl* control_ = nullptr;
  bool leaveRunning_ = false;
};

}  // namespace

std::uint32_t RunCommandWith(WinCalls& os, const WindowsCommand& command, LineList* lines,
                             const LineCallback& onLine, std::chrono::milliseconds waitLimit,
                             RunControl* control, LineEnds ends) {
  if (!command.script.empty() &&
      ::GetFileAttributesW(base::Wide(command.script).c_str()) == INVALID_FILE_ATTRIBUTES) {
    RaiseLastError();
  }
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readRaw = nullptr;
  HANDLE writeRaw = nullptr;
  if (!os.CreatePipe(&readRaw, &writeRaw, &inheritable, kPipeSize)) RaiseLastError();
  base::UniqueHandle readEnd(readRaw, &os);
  base::UniqueHandle writeEnd(writeRaw, &os);
  // Only the program gets the write end.
  if (!::SetHandleInformation(readEnd.Get(), HANDLE_FLAG_INHERIT, 0)) RaiseLastError();
  // Nothing is fed to the program: its standard input (and its standard
  // error, unless that is read too) is the NUL device, not our console.
  base::UniqueHandle null(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        &inheritable, OPEN_EXISTING, 0, nullptr),
                          &os);
  if (!null.Valid()) RaiseLastError();
  const HANDLE errorEnd = command.standardError ? writeEnd.Get() : null.Get();

  base::UniqueHandle job(os.CreateJob(), &os);
  if (!job.Valid()) RaiseLastError();
  SetKillOnClose(job.Get(), true);

  const InheritList inherit({null.Get(), writeEnd.Get()});
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = SW_HIDE;
  startup.StartupInfo.hStdInput = null.Get();
  startup.StartupInfo.hStdOutput = writeEnd.Get();
  startup.StartupInfo.hStdError = errorEnd;
  startup.lpAttributeList = inherit.Get();

  // CreateProcessW may write into the command line: a copy of our own.
  std::wstring commandLine = base::Wide(command.commandLine);
  const std::wstring application = base::Wide(command.application);
  const std::wstring folder = base::Wide(command.folder);
  PROCESS_INFORMATION info{};
  // Suspended until it is in the job, so that nothing it starts escapes.
  if (!os.CreateProcess(application.empty() ? nullptr : application.c_str(), commandLine.data(),
                        CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT,
                        folder.empty() ? nullptr : folder.c_str(), startup, info)) {
    RaiseLastError();
  }
  base::UniqueHandle thread(info.hThread, &os);
  if (!os.AssignToJob(job.Get(), info.hProcess)) {
    const DWORD error = ::GetLastError();
    ::TerminateProcess(info.hProcess, RunControl::kStoppedExitCode);
    os.CloseHandle(info.hProcess);
    RaiseOsError(static_cast<int>(error));
  }
  Child child(os, job.Release(), info.hProcess, info.dwProcessId);
  if (control != nullptr) child.Attach(*control);
  ::ResumeThread(thread.Get());
  thread.Close();
  // From here the pipe ends when the program, and all that inherited the
  // write end from it, have closed it or ended.
  writeEnd.Close();
  null.Close();

  LineAssembler assembler(lines, onLine, static_cast<pid_t>(child.Id()), ends);
  std::vector<char> buffer(kReadSize);
  // Past the control's limit the run stops and what still comes is read and
  // dropped, so that a program that prints without end cannot take all memory.
  const std::uint64_t outputLimit = control != nullptr ? control->OutputLimit() : 0;
  std::uint64_t taken = 0;
  bool pastLimit = false;
  for (;;) {
    DWORD got = 0;
    // A failed read (ERROR_BROKEN_PIPE once every writer has gone) is the
    // end of the output, not an error; one of no bytes is passed over.
    if (!os.ReadFile(readEnd.Get(), buffer.data(), kReadSize, &got)) break;
    std::size_t size = got;
    if (outputLimit != 0 && size > outputLimit - taken) {
      if (!pastLimit) RunControlAccess::StopAtLimit(*control);
      pastLimit = true;
      size = static_cast<std::size_t>(outputLimit - taken);
    }
    if (size == 0) continue;
    taken += size;
    assembler.Feed(buffer.data(), size);
  }
  const std::uint32_t exitCode = child.WaitAtMost(waitLimit);
  assembler.Finish();
  child.LeaveRunning();
  return exitCode;
}

}  // namespace detail
}  // namespace velmoran::console
