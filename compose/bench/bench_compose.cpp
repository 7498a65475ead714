// The command line is composed every time the window's event queue runs
// empty, so its cost per call matters: default state, and 50 entries in each
// list.
#include <benchmark/benchmark.h>

#include "compose/compose.h"

using velmoran::compose::CompositionInput;

static CompositionInput Typical() {
  CompositionInput in;
  in.compilerPath = R"(C:\Program Files\Borland\Delphi7\Bin\DCC32.EXE)";
  in.sourcePath = R"(C:\Projects\Hello\Hello.dpr)";
  return in;
}

static void BM_ComposeCommandLineDefault(benchmark::State& state) {
  const CompositionInput in = Typical();
  for (auto _ : state) benchmark::DoNotOptimize(velmoran::compose::ComposeCommandLine(in));
}
BENCHMARK(BM_ComposeCommandLineDefault);

static void BM_ComposeCommandLine50Dirs(benchmark::State& state) {
  CompositionInput in = Typical();
  for (int i = 0; i < 50; ++i) {
    in.unitDirectories.Add(R"(C:\Projects\Shared\Units\Library)" + std::to_string(i));
    in.includeDirectories.Add(R"(C:\Projects\Shared\Include\Set)" + std::to_string(i));
  }
  for (auto _ : state) benchmark::DoNotOptimize(velmoran::compose::ComposeCommandLine(in));
}
BENCHMARK(BM_ComposeCommandLine50Dirs);

static void BM_Compose(benchmark::State& state) {
  const CompositionInput in = Typical();
  for (auto _ : state) benchmark::DoNotOptimize(velmoran::compose::Compose(in));
}
BENCHMARK(BM_Compose);

BENCHMARK_MAIN();
