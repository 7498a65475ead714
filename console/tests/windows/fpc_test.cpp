// The Windows runner with a real Windows compiler: Free Pascal's ppcx64.exe
// and RTL for win64, cross-built by scripts/build-win64-fpc into the build
// tree, run the Windows way (under Wine here).
#include <windows.h>
#include <tlhelp32.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <regex>
#include <thread>

#include "base/win32.h"
#include "console/line_store.h"
#include "console/run_control.h"
#include "console/run_redirected.h"
#include "testing/temp_dir.h"

namespace velmoran::console {
namespace {

using Texts = std::vector<std::string>;
using namespace std::chrono_literals;

const std::string kCompiler = VELMORAN_WIN64_FPC "/ppcx64.exe";
const std::string kUnits = VELMORAN_WIN64_FPC "/units";

// Processes of this machine (this Wine prefix's) whose program is `name`.
int CountProcessesNamed(const std::wstring& name) {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
    if (::_wcsicmp(entry.szExeFile, name.c_str()) == 0) ++count;
  }
  ::CloseHandle(snapshot);
  return count;
}

struct Compiled {
  std::uint32_t exitCode = 0;
  Texts lines;
};

Compiled Compile(const std::vector<std::string>& argv, const std::string& folder) {
  Compiled c;
  VectorLineList list;
  RunControl control;
  c.exitCode = RunRedirectedArguments(argv, &list, {}, &control, folder);
  c.lines = list.lines;
  return c;
}

TEST(WindowsFpc, ProgramWithUnitsInTwoFoldersBuildsAndRuns) {
  const testing::TempDir dir;
  // Folders with blanks and a letter outside ASCII, as a user's may be.
  const std::string program = dir.Path("my program");
  const std::string first = dir.Path("units \xC3\xA4");
  const std::string second = dir.Path("more units");
  for (const std::string& folder : {program, first, second}) std::filesystem::create_directory(testing::FsPath(folder));
  dir.Write(program + "/hello.pas", "program hello;\nuses first, second;\nbegin\n  writeln(One + Two);\nend.\n");
  dir.Write(first + "/first.pas", "unit first;\ninterface\nconst One = 'Hello from ';\nimplementation\nend.\n");
  dir.Write(second + "/second.pas", "unit second;\ninterface\nconst Two = 'win64';\nimplementation\nend.\n");
  const Compiled built =
      Compile({kCompiler, "-l", "-viwn", "-Fu" + kUnits, "-Fu" + first, "-Fu" + second, "hello.pas"}, program);
  EXPECT_EQ(built.exitCode, 0u) << ::testing::PrintToString(built.lines);
  ASSERT_TRUE(std::filesystem::exists(testing::FsPath(program + "/hello.exe")));
  // Its output keeps the final empty entry after the last CR LF.
  ASSERT_FALSE(built.lines.empty());
  EXPECT_EQ(built.lines.back(), "");

  VectorLineList ran;
  RunControl control;
  EXPECT_EQ(RunRedirectedStoppable(program + "/hello.exe", "", &ran, {}, control, program), 0u);
  EXPECT_EQ(ran.lines, (Texts{"Hello from win64", ""}));
}

TEST(WindowsFpc, ErrorsComeAsFreePascalsMessageLines) {
  const testing::TempDir dir;
  dir.Write("broken.pas", "program broken;\nbegin\n  writeln(Missing);\nend.\n");
  const Compiled built = Compile({kCompiler, "-viwn", "-Fu" + kUnits, "broken.pas"}, dir.Path());
  EXPECT_EQ(built.exitCode, 1u);
  // file(line,column) Error: text -- the form the message parser reads.
  const std::regex error(R"(broken\.pas\(3,11\) Error: .*Missing.*)");
  const bool found = std::any_of(built.lines.begin(), built.lines.end(),
                                 [&](const std::string& line) { return std::regex_match(line, error); });
  EXPECT_TRUE(found) << ::testing::PrintToString(built.lines);
}

// Stop during a long compile (the compiler building itself): nothing of
// the compile is left running.
TEST(WindowsFpc, StopDuringALongCompileLeavesNothingRunning) {
  const testing::TempDir dir;
  const std::string source = VELMORAN_FPC_SOURCES "/compiler";
  std::vector<std::string> argv = {kCompiler, "-Twin64", "-Px86_64", "-n", "-dx86_64", "-Sg", "-vi",
                                   "-Fu" + kUnits, "-FU" + dir.Path(), "-Fi" VELMORAN_WIN64_FPC "/work/msg"};
  for (const char* folder : {"x86_64", "x86", "systems", "."}) {
    argv.push_back("-Fi" + source + "/" + folder);
    argv.push_back("-Fu" + source + "/" + folder);
  }
  argv.push_back(source + "/pp.pas");
  LineStore store;
  RunControl control;
  auto done = std::async(std::launch::async, [&] { return RunRedirectedArguments(argv, &store, {}, &control, dir.Path()); });
  for (int i = 0; i < 600 && store.Count() < 12; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_GE(store.Count(), 12U) << "the compile did not get going";
  EXPECT_EQ(done.wait_for(0s), std::future_status::timeout) << "over before the stop";
  EXPECT_EQ(CountProcessesNamed(L"ppcx64.exe"), 1);
  control.Stop();
  ASSERT_EQ(done.wait_for(30s), std::future_status::ready) << "the stop did not end the run";
  EXPECT_EQ(done.get(), RunControl::kStoppedExitCode);
  for (int i = 0; i < 50 && CountProcessesNamed(L"ppcx64.exe") != 0; ++i) std::this_thread::sleep_for(100ms);
  EXPECT_EQ(CountProcessesNamed(L"ppcx64.exe"), 0);
}

}  // namespace
}  // namespace velmoran::console
