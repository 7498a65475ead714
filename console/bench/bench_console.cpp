// How fast output turns into lines: the line assembler alone on 80-byte
// lines, and RunRedirected capturing 50 MB from the stand-in, beside the
// same stand-in piped into `cat > /dev/null`. Then the arena store: its
// peak memory for 50 MB of output against the output's bytes, and the time
// to capture into it against a plain 64 KiB read() loop over the same
// output. Last, the capture table at 10 MB, 100 MB and 1 GB against a raw
// read of the same stream.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>
#include <fstream>
#include <string>

#include "console/line_assembler.h"
#include "console/line_store.h"
#include "console/run_redirected.h"

extern char** environ;

using namespace velmoran::console;

namespace {

constexpr std::size_t kLine = 80;
constexpr std::size_t kCaptureBytes = 50 * 1024 * 1024;

void BM_LineAssembler80(benchmark::State& state) {
  std::string line(kLine - 2, 'x');
  line += "\r\n";
  std::string output;
  for (int i = 0; i < 100000; ++i) output += line;
  for (auto _ : state) {
    VectorLineList list;
    LineAssembler assembler(&list, [](pid_t, const std::string& text) { benchmark::DoNotOptimize(text.data()); });
    for (std::size_t at = 0; at < output.size(); at += 257) {
      assembler.Feed(output.data() + at, std::min<std::size_t>(257, output.size() - at));
    }
    assembler.Finish();
    benchmark::DoNotOptimize(list.lines.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(output.size()));
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 100000,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LineAssembler80)->Unit(benchmark::kMillisecond);

pid_t Spawn(std::vector<std::string> args, int in, int out) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The stand-in piped into `cat > /dev/null`, timed to the end of both.
double CatSeconds(const std::string& count) {
  const auto start = std::chrono::steady_clock::now();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t writer = Spawn({VELMORAN_STANDIN, "repeat", count, "80"}, -1, fds[1]);
  const pid_t cat = Spawn({"cat"}, fds[0], null);
  close(fds[0]);
  close(fds[1]);
  close(null);
  int status;
  waitpid(writer, &status, 0);
  waitpid(cat, &status, 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Argument 1: into a plain list; 0: to a callback alone, which shows the
// runner's own rate without the list's memory.
void BM_Capture50MB(benchmark::State& state) {
  const std::string count = std::to_string(kCaptureBytes / kLine);
  const bool intoList = state.range(0) != 0;
  double captureSeconds = 0;
  double catSeconds = 0;
  for (auto _ : state) {
    VectorLineList list;
    std::size_t heard = 0;
    const auto start = std::chrono::steady_clock::now();
    RunRedirected(VELMORAN_STANDIN, "repeat " + count + " 80", intoList ? &list : nullptr,
                  [&](pid_t, const std::string&) { ++heard; });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    captureSeconds += seconds;
    catSeconds += CatSeconds(count);
    if (heard != kCaptureBytes / kLine + 1) state.SkipWithError("lines were lost");
  }
  const double mb = static_cast<double>(kCaptureBytes) / 1e6 * static_cast<double>(state.iterations());
  state.counters["capture_MB/s"] = mb / captureSeconds;
  state.counters["cat_MB/s"] = mb / catSeconds;
  state.counters["capture/cat"] = catSeconds / captureSeconds;
}
BENCHMARK(BM_Capture50MB)->Arg(1)->Arg(0)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// A line of /proc/self/status in bytes ("VmHWM", "VmRSS").
double StatusBytes(const std::string& key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(key + ":")) return std::stod(line.substr(key.size() + 1)) * 1024;
  }
  return 0;
}

struct StoreMemory {
  double peakRss = 0;   // the capture's peak resident memory above the start
  double storeUsed = 0; // what the store allocated
  double lines = 0;
};

// Captures `bytes` of output in lines of `length` bytes into a store, in a
// fresh child process, so that memory freed by earlier runs does not hide
// the peak.
StoreMemory MeasureStore(std::size_t bytes, std::size_t length) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    {
      std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM
    }
    const double before = StatusBytes("VmRSS");
    LineStore store;
    RunRedirected(VELMORAN_STANDIN, "repeat " + std::to_string(bytes / length) + " " + std::to_string(length),
                  &store, nullptr);
    const StoreMemory m{StatusBytes("VmHWM") - before, static_cast<double>(store.MemoryUsed()),
                        static_cast<double>(store.Count())};
    if (write(fds[1], &m, sizeof m) != sizeof m) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  StoreMemory m;
  if (read(fds[0], &m, sizeof m) != sizeof m) std::abort();
  close(fds[0]);
  int status;
  waitpid(pid, &status, 0);
  return m;
}

// Argument: the line length with CR LF; 2 means empty lines.
void BM_StoreMemory50MB(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  StoreMemory m;
  for (auto _ : state) m = MeasureStore(kCaptureBytes, length);
  const double raw = static_cast<double>(kCaptureBytes);
  state.counters["lines"] = m.lines;
  state.counters["store/raw"] = m.storeUsed / raw;
  state.counters["peakRSS/raw"] = m.peakRss / raw;
  // The promise: the output's bytes plus 16 bytes a line plus a constant.
  state.counters["store/bound"] = m.storeUsed / (raw + 16 * m.lines);
  state.counters["peakRSS/bound"] = m.peakRss / (raw + 16 * m.lines);
}
BENCHMARK(BM_StoreMemory50MB)->Arg(80)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// The stand-in's output read 64 KiB at a time and dropped: the least any
// capture can cost.
double RawReadSeconds(const std::string& count, const std::string& length) {
  const auto start = std::chrono::steady_clock::now();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
  const pid_t writer = Spawn({VELMORAN_STANDIN, "repeat", count, length}, -1, fds[1]);
  close(fds[1]);
  std::vector<char> buffer(64 * 1024);
  while (read(fds[0], buffer.data(), buffer.size()) > 0) {
  }
  close(fds[0]);
  int status;
  waitpid(writer, &status, 0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The capture table: time from the start of a run to its last line in the
// store, against the raw read of the same stream, for 10 MB, 100 MB and
// 1 GB of 80-byte lines and of empty CR LF lines. One store serves the runs
// of a size, emptied in between as the window empties its own before a
// compile (Recycle) and trimmed after each as the window trims it.
// Runs alternate with raw reads, so that a busy moment of the machine falls
// on both; the medians make the table printed at the end.
struct TableRow {
  double ratio = 0;
  double memory = 0;  // the store's memory against the bytes plus 4 bytes a line
};
std::map<std::pair<std::int64_t, std::int64_t>, TableRow>& Table() {
  static std::map<std::pair<std::int64_t, std::int64_t>, TableRow> table;
  return table;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Arguments: the output's bytes and the line length with CR LF (2: empty lines).
void BM_CaptureTable(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const auto length = static_cast<std::size_t>(state.range(1));
  const std::size_t lines = bytes / length;
  const std::string count = std::to_string(lines);
  LineStore store;
  std::vector<double> ratios;
  double memory = 0;
  for (auto _ : state) {
    store.Recycle();
    const double raw = RawReadSeconds(count, std::to_string(length));
    const auto start = std::chrono::steady_clock::now();
    RunRedirected(VELMORAN_STANDIN, "repeat " + count + " " + std::to_string(length), &store, nullptr);
    store.ReleaseSpare();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    ratios.push_back(seconds / raw);
    if (store.Count() != lines + 1) state.SkipWithError("lines were lost");
    memory = static_cast<double>(store.MemoryUsed()) / static_cast<double>(lines * length + 4 * lines);
  }
  state.counters["store/raw_time"] = Median(ratios);
  state.counters["store/bound_memory"] = memory;
  Table()[{state.range(0), state.range(1)}] = {Median(ratios), memory};
}
BENCHMARK(BM_CaptureTable)
    ->ArgsProduct({{10'000'000, 100'000'000, 1'000'000'000}, {80, 2}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

void PrintTable() {
  if (Table().empty()) return;
  std::printf("\nCapture into the store against a raw read of the same stream (medians):\n\n"
              "| output | 10 MB | 100 MB | 1 GB |\n|---|---|---|---|\n");
  for (const auto& [length, name] : {std::pair<std::int64_t, const char*>{80, "80-byte lines"}, {2, "empty CR LF lines"}}) {
    std::printf("| %s |", name);
    for (const std::int64_t bytes : {10'000'000LL, 100'000'000LL, 1'000'000'000LL}) {
      const auto found = Table().find({bytes, length});
      if (found == Table().end()) {
        std::printf(" - |");
      } else {
        std::printf(" %.1fx (memory %.2f of the bound) |", found->second.ratio, found->second.memory);
      }
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable();
  return 0;
}
