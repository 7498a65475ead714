// What reading a hostile project of another tool, or searching a hostile
// help page, costs: each at a tenth of the size and at full size, so that
// Google Benchmark's fit shows whether the cost grows with the length
// (linear) or faster. A window opens with the import done, so its time is
// the time before the window shows.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "readers/chm_file.h"
#include "readers/lazarus_project.h"
#include "shell/foreign_project.h"
#include "testing/temp_dir.h"

namespace {

using velmoran::testing::TempDir;

// An .lpi whose elements nest `depth` deep inside its compiler options.
std::string DeepLpi(std::int64_t depth) {
  std::string text = "<?xml version=\"1.0\"?><CONFIG><CompilerOptions>";
  for (std::int64_t i = 0; i < depth; ++i) text += "<Item Value=\"1\">";
  for (std::int64_t i = 0; i < depth; ++i) text += "</Item>";
  return text + "</CompilerOptions></CONFIG>";
}

// An .lpi with `count` distinct settings that have no place among ours.
std::string WideLpi(std::int64_t count) {
  std::string text = "<?xml version=\"1.0\"?><CONFIG><CompilerOptions><Other>";
  for (std::int64_t i = 0; i < count; ++i) text += "<Unknown" + std::to_string(i) + " Value=\"v\"/>";
  return text + "</Other></CompilerOptions></CONFIG>";
}

// A .cfg of `count` distinct lines: unit folders, symbols and switches of
// no meaning to us, a third each.
std::string WideCfg(std::int64_t count) {
  std::string text;
  for (std::int64_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    text += i % 3 == 0 ? "-Uunits" + n : i % 3 == 1 ? "-DSYMBOL" + n : "-Zunknown" + n;
    text += "\r\n";
  }
  return text;
}

void ImportBeside(benchmark::State& state, const std::string& extension, const std::string& text) {
  TempDir dir;
  const std::string source = dir.Write("Hello.lpr", "program Hello; begin end.\n");
  dir.Write("Hello" + extension, text);
  for (auto _ : state) benchmark::DoNotOptimize(velmoran::ui::ImportBesideSource(source, {}));
  state.SetComplexityN(state.range(0));
}

void BM_ImportDeepLpi(benchmark::State& state) { ImportBeside(state, ".lpi", DeepLpi(state.range(0))); }
void BM_ImportWideLpi(benchmark::State& state) { ImportBeside(state, ".lpi", WideLpi(state.range(0))); }
void BM_ImportWideCfg(benchmark::State& state) { ImportBeside(state, ".cfg", WideCfg(state.range(0))); }

// A help page of `count` scripts, each searched past to its end.
void BM_SearchPageOfScripts(benchmark::State& state) {
  std::string page = "<html><body>";
  for (std::int64_t i = 0; i < state.range(0); ++i) page += "<script>var x = 1;</script>&amp";
  page += "</body></html>";
  for (auto _ : state) benchmark::DoNotOptimize(velmoran::ui::SearchableText(page));
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_ImportDeepLpi)->Arg(2500)->Arg(25000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportWideLpi)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportWideCfg)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchPageOfScripts)->Arg(15000)->Arg(150000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
