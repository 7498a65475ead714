// What storing and loading a project file costs as its folder lists grow:
// 1,000, 3,000 and 10,000 unit folders (and a tenth as many include
// folders), so that the growth shows. Each row rewrites a file that already
// holds every folder after one option was ticked, as the window does after
// a change; "per_folder_us" is the time over the number of folders, flat
// when the cost grows linearly.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "shell/files.h"
#include "shell/project_file.h"

using namespace velmoran::shell;

namespace {

constexpr const char* kSource = "/home/dev/project/Main.dpr";

ProjectSettings WithFolders(std::size_t count) {
  ProjectSettings settings;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    // Half inside the source's folder (stored relative), half outside.
    settings.unitDirectories.push_back(i % 2 ? "/home/dev/project/units/u" + n : "/opt/lib/fpc/units/x" + n);
    if (i % 10 == 0) settings.includeDirectories.push_back("/home/dev/project/inc/i" + n);
  }
  return settings;
}

// Times each iteration's body, so that the counter follows the machine as
// the reported time does.
class PerFolder {
 public:
  explicit PerFolder(benchmark::State& state) : state_(state) {}
  ~PerFolder() {
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state_.iterations(), 1));
    state_.counters["per_folder_us"] = seconds_ / iterations / static_cast<double>(state_.range(0)) * 1e6;
  }
  template <typename F>
  void Time(F&& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  benchmark::State& state_;
  double seconds_ = 0;
};

// The text of the file after one option changed.
void BM_WriteProject(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  ProjectSettings settings = WithFolders(count);
  const std::string old = WriteProject({}, settings, kSource, "bench");
  settings.options[velmoran::compose::Option::Quiet] = true;
  PerFolder timer(state);
  for (auto _ : state) timer.Time([&] { benchmark::DoNotOptimize(WriteProject(old, settings, kSource, "bench")); });
}

// Opening the source: every setting from the file's text.
void BM_ParseProject(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::string text = WriteProject({}, WithFolders(count), kSource, "bench");
  PerFolder timer(state);
  for (auto _ : state) timer.Time([&] { benchmark::DoNotOptimize(ParseProject(text, kSource)); });
}

// The whole store on disk: read under the lock, rewrite, replace.
void BM_SaveProject(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  char pattern[] = "/tmp/velmoran-bench-XXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  const std::string source = folder + "/Main.dpr";
  ProjectSettings settings = WithFolders(count);
  SaveProject(source, settings, false);
  bool quiet = false;
  {
    PerFolder timer(state);
    for (auto _ : state) {
      settings.options[velmoran::compose::Option::Quiet] = quiet = !quiet;
      timer.Time([&] { SaveProject(source, settings, false); });
    }
  }
  std::filesystem::remove_all(folder);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgName("folders")->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_WriteProject)->Apply(Sizes);
BENCHMARK(BM_ParseProject)->Apply(Sizes);
BENCHMARK(BM_SaveProject)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
