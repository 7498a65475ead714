// How long a Windows console program takes through Wine: the time to the
// last line of a 10-line stand-in, run natively and through Wine in a fresh
// prefix, first without a server and then 5 s apart (longer than a server
// started by wine itself lingers), without and with a WineKeeper, and with
// the kept server through the exact launcher. Prints each time and its ratio
// to the native run measured in the same run.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console/run_redirected.h"
#include "console/wine_keeper.h"

using namespace velmoran::console;

namespace {

constexpr int kLines = 10;
constexpr auto kApart = std::chrono::seconds(5);

// Seconds from the start to the last line heard. The parameters as Wine
// itself would quote them go without the exact launcher; `launcher` adds the
// second blank Wine would not write, which keeps it.
double TimeToLastLine(const std::string& program, bool launcher = false) {
  const auto start = std::chrono::steady_clock::now();
  auto last = start;
  int heard = 0;
  const std::string params = "repeat " + std::to_string(kLines) + (launcher ? "  80" : " 80");
  RunRedirected(program, params, nullptr, [&](pid_t, const std::string&) {
    if (++heard == kLines) last = std::chrono::steady_clock::now();
  });
  if (heard < kLines) {
    std::fprintf(stderr, "%s: only %d lines\n", program.c_str(), heard);
    std::exit(1);
  }
  return std::chrono::duration<double>(last - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Report(const char* what, double seconds, double native) {
  std::printf("%-44s %9.1f ms  %8.0fx native\n", what, seconds * 1e3, seconds / native);
}

}  // namespace

int main() {
  char folder[] = "/tmp/velmoran-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const std::string prefix = std::string(folder) + "/prefix";
  setenv("WINEPREFIX", prefix.c_str(), 1);
  setenv("WINEDEBUG", "-all", 1);
  RunWineTool({"wineboot", "-i"}, prefix);  // the prefix is made once, untimed
  RunWineTool({"wineserver", "-k"}, prefix);

  std::vector<double> native;
  for (int i = 0; i < 9; ++i) native.push_back(TimeToLastLine(VELMORAN_STANDIN));
  const double nativeMedian = Median(native);
  std::printf("%-44s %9.2f ms\n", "native stand-in (median of 9)", nativeMedian * 1e3);

  Report("Wine, first run, no server", TimeToLastLine(VELMORAN_WIN_STANDIN), nativeMedian);
  const auto laterRuns = [&](const char* what, bool launcher = false) {
    std::vector<double> later;
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(kApart);
      later.push_back(TimeToLastLine(VELMORAN_WIN_STANDIN, launcher));
    }
    Report(what, Median(later), nativeMedian);
  };
  laterRuns("Wine, later runs 5 s apart, no keeper");

  std::this_thread::sleep_for(kApart);  // the last run's server has gone
  WineKeeper keeper;
  keeper.KeepWarm();
  Report("Wine, first run with a kept server", TimeToLastLine(VELMORAN_WIN_STANDIN), nativeMedian);
  laterRuns("Wine, later runs 5 s apart, kept server");
  laterRuns("the same through the exact launcher", true);
  keeper.Stop();
  std::filesystem::remove_all(folder);
  return 0;
}
