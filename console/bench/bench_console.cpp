// How fast output turns into lines: the line assembler alone on 80-byte
// lines, and RunRedirected capturing 50 MB from the stand-in, beside the
// same stand-in piped into `cat > /dev/null`.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "console/line_assembler.h"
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

}  // namespace

BENCHMARK_MAIN();
