// A real Windows compiler under Wine (Free Pascal's ppcx64.exe for win64,
// built by scripts/build-win64-fpc): a warm compile of hello the way the
// window runs it (the keeper's look, then the runner reading the output to
// its end) against `wine ppcx64.exe ...` started from a shell, alternated,
// with the medians and their ratio; and the first compile's time from cold:
// a prefix made anew, and an existing prefix with no server (as after a
// login). Each part in a Wine prefix of its own under $TMPDIR.
//   bench_wine_compiler [RUNS]   (RUNS alternated pairs, 9 unless given)
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/line_store.h"
#include "console/run_control.h"
#include "console/run_redirected.h"
#include "console/wine_keeper.h"
#include "console/wine_paths.h"

extern char** environ;

using namespace velmoran::console;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kCompiler = VELMORAN_WIN64_FPC "/ppcx64.exe";
const std::string kUnits = VELMORAN_WIN64_FPC "/units";

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The window's compile: a look by the keeper, then the run to the end of
// its output.
double WindowCompile(WineKeeper& keeper, const std::string& folder) {
  const auto start = Clock::now();
  keeper.BeforeRun(kCompiler);
  LineStore store;
  RunControl control;
  const std::uint32_t code =
      RunRedirectedArguments({kCompiler, "-Fu" + kUnits, "hello.pas"}, &store, {}, &control, folder);
  const double s = Seconds(start);
  if (code != 0 || !std::filesystem::exists(folder + "/hello.exe")) {
    std::fprintf(stderr, "the compile failed (%u)\n", code);
    std::exit(1);
  }
  return s;
}

// `wine ppcx64.exe -Fu<units> hello.pas` from a shell, its output to a
// terminal-less nowhere.
double ShellCompile(const std::string& folder) {
  const std::string command = "cd '" + folder + "' && wine '" + kCompiler + "' '-Fu" + kUnits +
                              "' hello.pas >/dev/null 2>&1 </dev/null";
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  const double s = Seconds(start);
  if (status != 0) {
    std::fprintf(stderr, "the shell's compile failed (%d)\n", status);
    std::exit(1);
  }
  return s;
}

std::string MakeFolder(const std::string& root, const std::string& name) {
  const std::string folder = root + "/" + name;
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/hello.pas") << "program hello;\nbegin\n  writeln('Hello');\nend.\n";
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  if (std::system("'" VELMORAN_SOURCE_DIR "/scripts/build-win64-fpc' '" VELMORAN_WIN64_FPC "'") != 0) return 1;
  ::setenv("WINEDEBUG", "-all", 1);
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/bench_wine_compiler.XXXXXX";
  if (::mkdtemp(root.data()) == nullptr) return 1;
  const std::string folder = MakeFolder(root, "hello");

  // Cold: a prefix made anew by the first compile.
  ::setenv("WINEPREFIX", (root + "/new").c_str(), 1);
  double coldNew = 0;
  {
    WineKeeper keeper;
    coldNew = WindowCompile(keeper, folder);
  }
  // The same prefix again with no server, as after a login; then warm.
  RunWineTool({"wineserver", "-w"}, WinePrefix());
  std::vector<double> window, shell;
  double coldExisting = 0;
  {
    WineKeeper keeper;
    coldExisting = WindowCompile(keeper, folder);
    for (int i = 0; i < runs; ++i) {
      window.push_back(WindowCompile(keeper, folder));
      shell.push_back(ShellCompile(folder));
    }
  }
  std::filesystem::remove_all(root);

  std::printf("first compile, prefix made anew:        %6.2f s\n", coldNew);
  std::printf("first compile, prefix there, no server:  %6.2f s\n", coldExisting);
  std::printf("warm compile of hello, %d alternated runs each (medians):\n", runs);
  std::printf("  through the window's run path:  %6.3f s\n", Median(window));
  std::printf("  wine ppcx64.exe in a shell:     %6.3f s\n", Median(shell));
  std::printf("  ratio window / shell:           %6.2f\n", Median(window) / Median(shell));
  return 0;
}
