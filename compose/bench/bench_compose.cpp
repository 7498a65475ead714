// BuildCommandLine runs every time the window's event queue runs empty, so
// its cost per call matters: default state, and 50 entries in each list.
#include <benchmark/benchmark.h>

#include "compose/compose.h"

using velmoran::compose::Composer;

static Composer Typical() {
  Composer c;
  c.FCompilerPath = R"(C:\Program Files\Borland\Delphi7\Bin\DCC32.EXE)";
  c.FSourcePath = R"(C:\Projects\Hello\Hello.dpr)";
  return c;
}

static void BM_BuildCommandLineDefault(benchmark::State& state) {
  Composer c = Typical();
  for (auto _ : state) benchmark::DoNotOptimize(c.BuildCommandLine());
}
BENCHMARK(BM_BuildCommandLineDefault);

static void BM_BuildCommandLine50Dirs(benchmark::State& state) {
  Composer c = Typical();
  for (int i = 0; i < 50; ++i) {
    c.AddUnitDirectory(R"(C:\Projects\Shared\Units\Library)" + std::to_string(i));
    c.AddIncludeDirectory(R"(C:\Projects\Shared\Include\Set)" + std::to_string(i));
  }
  for (auto _ : state) benchmark::DoNotOptimize(c.BuildCommandLine());
}
BENCHMARK(BM_BuildCommandLine50Dirs);

static void BM_BuildMakefile(benchmark::State& state) {
  Composer c = Typical();
  for (auto _ : state) benchmark::DoNotOptimize(c.BuildMakefile());
}
BENCHMARK(BM_BuildMakefile);

BENCHMARK_MAIN();
