// The command line is composed every time the window's event queue runs
// empty, so its cost per call matters: default state, 50 entries in each
// list, and projects of thousands of unit folders.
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

// A project of many unit folders, in each dialect: command line and
// makefile, as a refresh with the Makefile page showing composes them.
static void BM_ComposeFolders(benchmark::State& state) {
  CompositionInput in;
  const bool freePascal = state.range(1) != 0;
  in.compilerPath = freePascal ? "/usr/bin/fpc" : "DCC32.EXE";
  in.dialect = freePascal ? velmoran::compose::Dialect::FreePascal : velmoran::compose::Dialect::Dcc32;
  in.sourcePath = "/home/developer/projects/main/Main.dpr";
  for (long i = 0; i < state.range(0); ++i)
    in.unitDirectories.Add("/home/developer/projects/library/units/folder" + std::to_string(i));
  for (auto _ : state) benchmark::DoNotOptimize(velmoran::compose::Compose(in));
}
BENCHMARK(BM_ComposeFolders)->ArgsProduct({{1000, 3000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
