// The Windows runner against stand-ins cross-built here, under Wine (or on
// Windows itself).
#include <windows.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sstream>
#include <thread>

#include "base/errors.h"
#include "base/win32.h"
#include "console/run_control.h"
#include "console/run_redirected.h"
#include "console/windows/process_calls.h"
#include "console/windows/windows_launch.h"
#include "testing/capture.h"
#include "testing/case_name.h"
#include "testing/expect_throw.h"
#include "testing/temp_dir.h"

namespace velmoran::console {
namespace {

using Texts = std::vector<std::string>;
using namespace std::chrono_literals;

const std::string kStandin = VELMORAN_WIN_STANDIN;

testing::Captured Capture(const std::string& params) { return testing::Capture(kStandin, params); }

// True once the process `id` has ended (or is gone altogether).
bool EndedWithin(DWORD id, std::chrono::milliseconds limit) {
  // Waiting needs no right beyond SYNCHRONIZE.
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
  // An open that fails, for whatever reason, counts as ended, so callers need an id that really
  // came from a process.
  if (process == nullptr) return true;
  const bool ended = ::WaitForSingleObject(process, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
}

// "<pid> <pid>" as the stand-in's `tree` writes it.
std::pair<DWORD, DWORD> Pids(const std::string& line) {
  // A number that is not there stays 0: "120 124" gives {120, 124}, while "120" gives {120, 0}.
  std::istringstream in(line);
  DWORD self = 0;
  DWORD grandchild = 0;
  in >> self >> grandchild;
  return {self, grandchild};
}

// The entries include the empty one that follows a final line end, so a program that writes
// nothing still has one entry.
struct OutputCase {
  const char* name;
  std::string params;
  Texts entries;
  std::uint32_t exitCode;
};

class Outputs : public ::testing::TestWithParam<OutputCase> {};

TEST_P(Outputs, LinesAndExitCode) {
  const testing::Captured c = Capture(GetParam().params);
  EXPECT_EQ(c.entries, GetParam().entries);
  EXPECT_EQ(c.exitCode, GetParam().exitCode);
}

INSTANTIATE_TEST_SUITE_P(
    StandIn, Outputs,
    ::testing::Values(
        OutputCase{"CrLfLinesThenTheFinalEmptyEntry", R"(emit one\r\ntwo\r\n)", {"one", "two", ""}, 0},
        OutputCase{"CrOnlyRewritesTheLine", R"(emit 1%\r2%\r3%\r)", {""}, 0},
        OutputCase{"CountersThenCrLf", R"(emit 1%\r2%\r3%\r\n)", {"3%", ""}, 0},
        OutputCase{"LastLineWithoutEnd", R"(emit one\r\ntwo)", {"one", "two"}, 0},
        OutputCase{"NoOutput", "", {""}, 0},
        // Standard error is not read by RunRedirected.
        OutputCase{"StandardErrorNotCaptured", R"(err hidden\r\n emit shown\r\n)", {"shown", ""}, 0},
        OutputCase{"ExitCodeOfItsOwn", "exit 7", {""}, 7},
        // A program that ends with STILL_ACTIVE itself cannot be told from one still running.
        OutputCase{"ExitCode259", "exit 259", {""}, 259},
        OutputCase{"LargeExitCode", "exit 123456", {""}, 123456},
        OutputCase{"NegativeExitCode", "exit -2", {""}, 0xFFFFFFFEu}),
    testing::CaseName());

TEST(WindowsRunner, CommandLineArrivesExactlyAsComposed) {
  // Nothing re-quoted: blanks, a quote after a backslash, a trailing backslash.
  const std::string params = R"(cmdline  "a\" b"  c\\ "d e\" f)";
  const testing::Captured c = Capture(params);
  ASSERT_FALSE(c.entries.empty());
  // The command line starts with the path the search returns, in quotes, so the expected text is
  // built from that result and not from kStandin.
  const std::optional<std::string> found = detail::SystemWindowsHost().Search(kStandin);
  ASSERT_TRUE(found);
  EXPECT_EQ(c.entries.front(), "\"" + *found + "\" " + params);
  EXPECT_EQ(c.heard.front(), c.entries.front());
  EXPECT_EQ(static_cast<DWORD>(c.process) != 0, true);
}

// Whether this runs under Wine rather than on Windows.
bool UnderWine() {
  // Every Windows process has ntdll loaded, so its handle can be looked up without loading or
  // releasing it. Wine's own ntdll exports wine_get_version.
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(WindowsRunner, StillRunningAfterTheWaitGives259AndIsLeftRunning) {
  const testing::TempDir dir;
  const std::string flag = dir.Path("go");
  VectorLineList list;
  DWORD child = 0;
  std::thread release;
  if (UnderWine()) {
    // Wine gives a program started without a window a headless console
    // host that inherits the program's handles, the output's pipe too, and
    // holds them until the program ends: a program that closes its output
    // and runs on keeps the run reading, and ends with its own exit code.
    release = std::thread([&] {
      // One second is well past the 300 ms wait given to the run below. A run that gave up at that
      // limit would return 259 and not the 0 expected under Wine.
      std::this_thread::sleep_for(1s);
      dir.Write("go", "");
    });
  }
  // Calls the inner function directly because it takes the wait limit as its last argument. The
  // callback notes the process id when the line "up" arrives, for the checks after the run.
  const std::uint32_t code = detail::RunCommandWith(
      detail::SystemWinCalls(), detail::PlanWindowsCommand(kStandin, "emit up\\r\\n linger-until " + flag,
                                                           detail::SystemWindowsHost()),
      &list, [&](pid_t process, const std::string&) { child = static_cast<DWORD>(process); }, 300ms);
  // The thread was started only under Wine, so joinable also tells which of the two outcomes to
  // expect.
  if (release.joinable()) {
    release.join();
    EXPECT_EQ(code, 0u);
    return;
  }
  EXPECT_EQ(code, kStillActive);
  // The wait has to time out here, which shows that the run returned without ending the program.
  EXPECT_FALSE(EndedWithin(child, 300ms)) << "a program still running after the run was ended";
  // Creating the file lets the program finish. Without it the program would linger on after the
  // test.
  dir.Write("go", "");
  EXPECT_TRUE(EndedWithin(child, 10s));
}

// The entry "late" has to be there as well as "early": the run must keep reading for as long as a
// descendant holds the write end of the pipe.
TEST(WindowsRunner, ReadsUntilTheGrandchildClosesTheOutput) {
  EXPECT_EQ(Capture("grandchild 300").entries, (Texts{"early", "late", ""}));
}

// Three entries are expected: the folder from cwd, "oops" from standard error, and the final empty
// one. Both streams therefore end up in the same list, unlike in RunRedirected.
TEST(WindowsRunner, CompilerRunStartsInTheFolderGivenAndReadsStandardError) {
  const testing::TempDir dir;
  // A blank and letters outside ASCII (and outside the ANSI code page).
  const std::string folder = dir.Path("Gr\xC3\xBC\xC3\x9F" "e \xD0\x9F\xD1\x80\xD0\xB8");
  std::filesystem::create_directory(testing::FsPath(folder));
  RunControl control;
  VectorLineList list;
  const std::uint32_t code =
      RunRedirectedStoppable(kStandin, R"(cwd err oops\r\n exit 1)", &list, {}, control, folder);
  EXPECT_EQ(code, 1u);
  ASSERT_EQ(list.lines.size(), 3u) << ::testing::PrintToString(list.lines);
  std::string expected = folder;
  std::replace(expected.begin(), expected.end(), '/', '\\');
  EXPECT_EQ(list.lines[0], expected);
  EXPECT_EQ(list.lines[1], "oops") << ::testing::PrintToString(list.lines);
}

TEST(WindowsRunner, BatchFileRunsThroughTheCommandInterpreter) {
  const testing::TempDir dir;
  const std::string folder = dir.Path("b\xC3\xA4tch dir");
  std::filesystem::create_directory(testing::FsPath(folder));
  // The @ signs keep the interpreter from echoing the commands, which would otherwise come before
  // the first entry. %1 keeps the quotes of its argument, hence "two words" in quotes below, and
  // exit /b 3 supplies the run's exit code.
  const std::string batch = dir.Write(folder + "/make it.bat", "@echo built %1\r\n@exit /b 3\r\n");
  const testing::Captured c = testing::Capture(batch, "\"two words\"");
  EXPECT_EQ(c.entries.front(), "built \"two words\"");
  EXPECT_EQ(c.exitCode, 3u);
  // The outermost quotes are there for /s to remove; what is left is the quoted batch path, blank
  // and all, followed by -x.
  EXPECT_EQ(detail::PlanWindowsCommand(batch, "-x", detail::SystemWindowsHost()).commandLine,
            "cmd.exe /d /s /c \"\"" + batch + "\" -x\"");
}


TEST(WindowsRunner, MissingProgramsAndImagesThatCannotRun) {
  const testing::TempDir dir;
  const std::string missing = dir.Path("no-such-compiler.exe");
  testing::ExpectThrowWithMessage<InOutError>([&] { testing::Capture(missing, ""); },
                                              "Could not find file " + missing);
  testing::ExpectThrowWithMessage<InOutError>([&] { testing::Capture(VELMORAN_WIN_GUI, ""); },
                                              "Executable image is not a supported type");
  testing::ExpectThrowWithMessage<InOutError>([&] { testing::Capture(VELMORAN_WIN_DLL, ""); },
                                              std::string(VELMORAN_WIN_DLL) + " has invalid file extension");
  // The same DLL under an .exe name gets past the extension check and is then refused for its
  // image kind, so the two messages come from two different checks.
  const std::string dll = dir.Path("library.exe");
  std::filesystem::copy_file(testing::FsPath(VELMORAN_WIN_DLL), testing::FsPath(dll));
  testing::ExpectThrowWithMessage<InOutError>([&] { testing::Capture(dll, ""); },
                                              "Executable image is not a supported type");
  // A batch file is not looked for: the start fails as the system's would.
  const auto error = testing::CatchError<OsError>([&] { testing::Capture(dir.Path("gone.bat"), ""); });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Code(), ERROR_FILE_NOT_FOUND);
}

// Runs the stand-in on a thread of its own, stoppable.
class BackgroundRun {
 public:
  BackgroundRun(const std::string& params, RunControl* control) {
    worker_ = std::thread([this, params, control] {
      try {
        exitCode_ = RunRedirectedArguments(
            ArgumentsOf(params), &list_,
            [this](pid_t, const std::string& line) {
              // The exchange lets only the first line that is not empty set the promise; setting
              // it a second time would throw.
              if (!line.empty() && !told_.exchange(true)) started_.set_value(line);
            },
            control);
      } catch (...) {
        // A failure before the first line is passed to whoever waits in Started, which rethrows
        // it. A failure after that line is dropped here, since an exception leaving the thread
        // would end the whole test process.
        if (!told_.exchange(true)) started_.set_exception(std::current_exception());
      }
    });
  }
  // The worker holds a pointer to this object, so it must not be copied.
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;
  // Covers a test that leaves before Finish, since destroying a joinable thread terminates the
  // process. The join waits for the run, so the program must end or be stopped, and the RunControl
  // must outlive this object.
  ~BackgroundRun() {
    if (worker_.joinable()) worker_.join();
  }

  // Blocks until the first line arrives. Call it once, because get uses up the future.
  std::string Started() { return future_.get(); }
  // The join comes before the read, so the exit code needs no lock. Call it once, and read Entries
  // only afterwards, because until then the worker may still be adding lines.
  std::uint32_t Finish() {
    worker_.join();
    return exitCode_;
  }
  const Texts& Entries() const { return list_.lines; }

 private:
  static std::vector<std::string> ArgumentsOf(const std::string& params) {
    std::vector<std::string> argv{kStandin};
    std::istringstream in(params);
    for (std::string word; in >> word;) argv.push_back(word);
    return argv;
  }

  std::atomic<bool> told_{false};
  std::promise<std::string> started_;
  // Must stay below started_, since members are initialised in the order of their declaration and
  // this one takes its state from the promise.
  std::future<std::string> future_ = started_.get_future();
  VectorLineList list_;
  std::uint32_t exitCode_ = 0;
  std::thread worker_;
};

TEST(WindowsRunner, StopEndsTheProgramAndAllItStarted) {
  RunControl control;
  BackgroundRun run("tree hang", &control);
  const auto [self, grandchild] = Pids(run.Started());
  // Process 0 cannot be opened, so EndedWithin would report it as ended at once and the check on
  // the grandchild would prove nothing.
  ASSERT_NE(grandchild, 0u);
  control.Stop();
  EXPECT_EQ(run.Finish(), RunControl::kStoppedExitCode);
  EXPECT_EQ(run.Entries().front(), std::to_string(self) + " " + std::to_string(grandchild));
  EXPECT_TRUE(EndedWithin(self, 5s)) << "the program was left running";
  EXPECT_TRUE(EndedWithin(grandchild, 5s)) << "what the program started was left running";
  control.Stop();  // after the run: nothing to do, no harm
}

// The control remembers a stop that comes before there is a process. The program hangs by itself,
// so the call returns only because that earlier stop is applied to it.
TEST(WindowsRunner, StopBeforeTheStartStopsTheProgramOnceStarted) {
  RunControl control;
  control.Stop();
  VectorLineList list;
  EXPECT_EQ(RunRedirectedStoppable(kStandin, "hang", &list, {}, control), RunControl::kStoppedExitCode);
}

// The sum leaves out line ends and must stay within the 1000 bytes. The lower bound of nine
// entries shows that output from before the limit is kept and not thrown away with the run.
TEST(WindowsRunner, OutputLimitStopsTheRun) {
  RunControl control;
  control.SetOutputLimit(1000);
  VectorLineList list;
  RunRedirectedStoppable(kStandin, "repeat 100000 100", &list, {}, control);
  EXPECT_TRUE(control.OutputLimitReached());
  std::size_t bytes = 0;
  for (const std::string& line : list.lines) bytes += line.size();
  EXPECT_LE(bytes, 1000u);
  EXPECT_GE(list.lines.size(), 9u);
}

TEST(WindowsRunner, WhatTheCallbackThrowsPassesOnAndEndsTheProgram) {
  DWORD self = 0;
  DWORD grandchild = 0;
  VectorLineList list;
  EXPECT_THROW(RunRedirected(kStandin, "tree hang", &list,
                             [&](pid_t, const std::string& line) {
                               // The ids are stored before the throw, because the test needs them
                               // once the exception has come through RunRedirected.
                               std::tie(self, grandchild) = Pids(line);
                               throw std::runtime_error("list full");
                             }),
               std::runtime_error);
  EXPECT_TRUE(EndedWithin(self, 5s));
  EXPECT_TRUE(EndedWithin(grandchild, 5s));
}

// An argument with a blank or a tab, or an empty one, must arrive as one word, so each shows up in
// its own brackets. One with a double quote is refused with an error that names it.
TEST(WindowsRunner, ArgumentListIsQuotedForThePascalRuntime) {
  const testing::Captured words = [] {
    testing::Captured c;
    VectorLineList list;
    c.exitCode = RunRedirectedArguments({kStandin, "args", "a b", "", "tab\there", "plain"}, &list, {});
    c.entries = list.lines;
    return c;
  }();
  EXPECT_EQ(words.entries, (Texts{"[a b]", "[]", "[tab\there]", "[plain]", ""}));
  VectorLineList list;
  testing::ExpectThrowWithMessage<InOutError>(
      [&] { RunRedirectedArguments({kStandin, "say \"hi\""}, &list, {}); },
      "A Windows program cannot be handed an argument with a double quote in it: say \"hi\"");
}

// The seam: a system call that fails.
class FailingCalls final : public detail::WinCalls {
 public:
  // Each value picks the one call that fails; the others go on to the real system through the base
  // class.
  enum class Fail { Pipe, Job, Process, Assign, Read };
  explicit FailingCalls(Fail fail) : fail_(fail) {}
  BOOL CreatePipe(HANDLE* r, HANDLE* w, SECURITY_ATTRIBUTES* a, DWORD size) override {
    if (fail_ == Fail::Pipe) return Failed();
    return WinCalls::CreatePipe(r, w, a, size);
  }
  // The comma runs Failed for the error code it sets, then yields the null handle that this call
  // returns on failure.
  HANDLE CreateJob() override { return fail_ == Fail::Job ? (Failed(), nullptr) : WinCalls::CreateJob(); }
  BOOL CreateProcess(const wchar_t* application, wchar_t* line, DWORD flags, const wchar_t* folder,
                     STARTUPINFOEXW& startup, PROCESS_INFORMATION& info) override {
    if (fail_ == Fail::Process) return Failed();
    return WinCalls::CreateProcess(application, line, flags, folder, startup, info);
  }
  BOOL AssignToJob(HANDLE job, HANDLE process) override {
    if (fail_ == Fail::Assign) return Failed();
    return WinCalls::AssignToJob(job, process);
  }
  BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* got) override {
    if (fail_ == Fail::Read) return Failed();
    return WinCalls::ReadFile(file, buffer, size, got);
  }

 private:
  // The error code is set as a failing system call would set it, so the OsError raised from it
  // carries ERROR_ACCESS_DENIED.
  static BOOL Failed() {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  Fail fail_;
};

// The Assign case fails when the process already exists, so its handles have to be closed along
// with those of the pipe and the job. The command is planned before the loop, which keeps handles
// opened by planning out of the counts.
TEST(WindowsRunnerFaults, StartFailuresRaiseOsErrorsAndCloseEverything) {
  const detail::WindowsCommand command = detail::PlanWindowsCommand(kStandin, "emit x", detail::SystemWindowsHost());
  for (const auto fail : {FailingCalls::Fail::Pipe, FailingCalls::Fail::Job, FailingCalls::Fail::Process,
                          FailingCalls::Fail::Assign}) {
    DWORD before = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &before);
    FailingCalls calls(fail);
    VectorLineList list;
    const auto error = testing::CatchError<OsError>([&] { detail::RunCommandWith(calls, command, &list, {}); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Code(), ERROR_ACCESS_DENIED);
    // Only the start of the message is compared, since rfind from position 0 can match nowhere
    // else. The 5 is ERROR_ACCESS_DENIED; the system's own text may follow it.
    EXPECT_EQ(std::string(error->what()).rfind("System Error.  Code: 5.\r\n", 0), 0u) << error->what();
    DWORD after = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &after);
    EXPECT_EQ(after, before) << "a handle was left open";
  }
}

// A read error counts as the end of the output and is not raised: the list gets just its final
// empty entry, and the program's own exit code 4 is still collected.
TEST(WindowsRunnerFaults, FailedReadEndsTheOutput) {
  FailingCalls calls(FailingCalls::Fail::Read);
  VectorLineList list;
  const std::uint32_t code = detail::RunCommandWith(
      calls, detail::PlanWindowsCommand(kStandin, "emit x exit 4", detail::SystemWindowsHost()), &list, {});
  EXPECT_EQ(code, 4u);
  EXPECT_EQ(list.lines, (Texts{""}));
}

}  // namespace
}  // namespace velmoran::console
