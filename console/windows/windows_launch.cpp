/*
 * Turns a file name or an argument list into a WindowsCommand and runs it through RunCommandWith.
 * The planning functions learn about the machine only through a WindowsHost, so another host can
 * stand in for SystemHost, which asks the system itself. The argument-list form joins its
 * arguments into one parameter string and then takes the same path as the string form. The public
 * functions at the end differ in folder, standard error, control and line ends.
 */
#include "console/windows/windows_launch.h"

#include <windows.h>

#include "base/errors.h"
#include "base/win32.h"
#include "console/launch.h"
#include "console/run_redirected.h"

namespace velmoran::console {
namespace detail {
namespace {

bool IsBatch(const std::string& ext) { return ext == ".BAT" || ext == ".CMD"; }

class SystemHost final : public WindowsHost {
 public:
  std::optional<std::string> Search(const std::string& fileName) const override {
    const std::wstring name = base::Wide(fileName);
    std::wstring found(MAX_PATH + 1, L'\0');
    for (;;) {
      // On success the length leaves out the terminating null; when the buffer is too small it is
      // the size needed with the null. A 300-character path first returns 301, the buffer grows to
      // 302, and the next call returns 300, which fits. It is a loop because the result may change
      // between calls.
      const DWORD length = ::SearchPathW(nullptr, name.c_str(), L".EXE", static_cast<DWORD>(found.size()),
                                         found.data(), nullptr);
      if (length == 0) return std::nullopt;
      // A path longer than the buffer: the length it needs comes back.
      if (length < found.size()) {
        found.resize(length);
        return base::Narrow(found);
      }
      found.assign(length + 1, L'\0');
    }
  }
  void Probe(const std::string& path, ImageKind& kind, std::int32_t& subsystem) const override {
    GetImageKind(path, kind, subsystem);
  }
  std::string CommandInterpreter() const override {
    wchar_t buffer[MAX_PATH + 1];
    DWORD length = ::GetEnvironmentVariableW(L"ComSpec", buffer, MAX_PATH + 1);
    // Zero means unset or empty, and a value too long for the buffer returns a length above
    // MAX_PATH; both fall through to the system folder.
    if (length > 0 && length <= MAX_PATH) return base::Narrow(std::wstring_view(buffer, length));
    length = ::GetSystemDirectoryW(buffer, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return "cmd.exe";
    return base::Narrow(std::wstring_view(buffer, length)) + "\\cmd.exe";
  }
};

}  // namespace

const WindowsHost& SystemWindowsHost() {
  static const SystemHost host;
  return host;
}

WindowsCommand PlanWindowsCommand(const std::string& fileName, const std::string& params, const WindowsHost& host) {
  const std::string ext = UpperExtension(fileName);
  WindowsCommand command;
  if (IsBatch(ext)) {
    // Nothing is searched or probed for a batch file, so the rule gets no found path and neutral
    // values for the kind and subsystem.
    const std::string launch = LaunchCommand(fileName, params, PlatformLine::Nt, std::nullopt, ImageKind::Dos, 0);
    command.application = host.CommandInterpreter();
    command.commandLine = "cmd.exe /d /s /c \"" + launch + "\"";
    // Makes RunCommandWith check that the file exists before it starts the interpreter, which
    // would otherwise start even for a missing one.
    command.script = fileName;
    return command;
  }
  std::optional<std::string> found;
  ImageKind kind = ImageKind::Dos;
  std::int32_t subsystem = 0;
  // The rule refuses other extensions before it searches.
  if (ext.empty() || ext == ".EXE" || ext == ".COM") {
    found = host.Search(fileName);
    // A .COM file, or a name that was not found, keeps the initial Dos and 0; LaunchCommand still
    // gets them and decides.
    if (found && ext != ".COM") host.Probe(*found, kind, subsystem);
  }
  // The application stays empty, so CreateProcessW receives null for it and takes the program from
  // the command line's first word.
  command.commandLine = LaunchCommand(fileName, params, PlatformLine::Nt, found, kind, subsystem);
  return command;
}

WindowsCommand PlanWindowsCommand(const std::vector<std::string>& argv, const WindowsHost& host) {
  // argv.front() below needs at least one element, so an empty list is planned as an empty file
  // name.
  if (argv.empty()) return PlanWindowsCommand(std::string(), std::string(), host);
  std::string params;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    if (argv[i].find('"') != std::string::npos) {
      throw InOutError("A Windows program cannot be handed an argument with a double quote in it: " + argv[i]);
    }
    if (i > 1) params += ' ';
    params += PascalArgument(argv[i]);
  }
  return PlanWindowsCommand(argv.front(), params, host);
}

}  // namespace detail

// With no RunControl this run has no output limit and cannot be stopped singly, only by
// StopAllRuns; standard error goes to NUL.
std::uint32_t RunRedirected(const std::string& fileName, const std::string& params, LineList* lines,
                            const LineCallback& onLine) {
  return detail::RunCommandWith(detail::SystemWinCalls(),
                                detail::PlanWindowsCommand(fileName, params, detail::SystemWindowsHost()), lines,
                                onLine);
}

std::uint32_t RunRedirectedStoppable(const std::string& fileName, const std::string& params, LineList* lines,
                                     const LineCallback& onLine, RunControl& control, const std::string& folder) {
  detail::WindowsCommand command = detail::PlanWindowsCommand(fileName, params, detail::SystemWindowsHost());
  // Set after planning, so it decides only where the program starts, not where the search looks
  // for it.
  command.folder = folder;
  command.standardError = true;
  // The five seconds are no limit on the run: they start once the output has ended, and cover only
  // the wait for the exit code.
  return detail::RunCommandWith(detail::SystemWinCalls(), command, lines, onLine, std::chrono::seconds(5), &control);
}

std::uint32_t RunRedirectedArguments(const std::vector<std::string>& argv, LineList* lines,
                                     const LineCallback& onLine, RunControl* control, const std::string& folder) {
  detail::WindowsCommand command = detail::PlanWindowsCommand(argv, detail::SystemWindowsHost());
  command.folder = folder;
  command.standardError = true;
  // Free Pascal's lines end with CR LF here, but a line of its is one
  // message however long: the LineFeed mode does not cut it.
  return detail::RunCommandWith(detail::SystemWinCalls(), command, lines, onLine, std::chrono::seconds(5), control,
                                LineEnds::LineFeed);
}

}  // namespace velmoran::console
