// How fast output lines are recognised and decoded: the message parser on
// 100,000 mixed lines of both compilers (messages, progress lines, banners),
// and the decoder on the same lines from code page 1252 and as UTF-8.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "messages/code_page.h"
#include "messages/message.h"

using namespace velmoran::messages;

namespace {

constexpr int kLines = 100000;

// Builds the input both benchmarks share, cycling through the patterns so that neighbouring lines
// take different paths through the parser. The patterns are plain ASCII, so the decoder timings
// don't cover bytes that need an escape or a longer sequence.
std::vector<std::string> MixedLines() {
  const std::vector<std::string> patterns{
      "Embarcadero Delphi for Win32 compiler version 22.0",
      "Hello.dpr(#)",
      "Unit1.pas(#) Error: E2003 Undeclared identifier: 'Foo'",
      "Z:\\home\\me\\Program Files (x86)\\src\\Unit Two.pas(#) Warning: W1036 Variable 'i' might not have been initialized",
      "Unit1.pas(#) Hint: H2164 Variable 'j' is declared but never used",
      "Compiling Hello.dpr",
      "/home/me/src/hello.pas(#,5) Note: Local variable \"b\" is assigned but never used",
      "42 lines compiled, 0.1 sec",
      "Fatal: Compilation aborted",
      "[Error] Unit1.pas(#): Undeclared identifier: 'x'",
      "Copyright (c) 1983,2010 Embarcadero Technologies, Inc.",
      "Hello.dpr(#) Fatal: F2613 Unit 'Foo' not found.",
  };
  std::vector<std::string> lines;
  lines.reserve(kLines);
  for (int i = 0; i < kLines; ++i) {
    std::string line = patterns[static_cast<std::size_t>(i) % patterns.size()];
    if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.replace(hash, 1, std::to_string(i % 2000));
    lines.push_back(std::move(line));
  }
  return lines;
}

// Time per line, printed with an SI prefix ("20.5n" is 20.5 ns).
void PerLine(benchmark::State& state) {
  // The rate flag divides the lines handled by the elapsed time and the invert flag turns that
  // into time per line: 10 iterations in 0.5 s are 1,000,000 lines, shown as 500n. Call it after
  // the timed loop, when the iteration count is final.
  state.counters["s/line"] = benchmark::Counter(static_cast<double>(state.iterations()) * kLines,
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One iteration parses the whole set, hence the millisecond unit. The lines are built before the
// loop and so are not timed.
void BM_ParseMessage(benchmark::State& state) {
  const std::vector<std::string> lines = MixedLines();
  std::size_t messages = 0;
  for (auto _ : state) {
    for (const std::string& line : lines) {
      const Message m = ParseMessage(line);
      // Adds 1 for each recognised line; handing the sum to DoNotOptimize afterwards keeps the
      // compiler from dropping the comparison.
      messages += m.kind != MessageKind::None;
      benchmark::DoNotOptimize(m);
    }
  }
  benchmark::DoNotOptimize(messages);
  PerLine(state);
}
BENCHMARK(BM_ParseMessage)->Unit(benchmark::kMillisecond);

void Decode(benchmark::State& state, int codePage) {
  const std::vector<std::string> lines = MixedLines();
  // The decoder and `out` outlive the loop, so opening the converter is not timed and the string's
  // capacity is reused from line to line.
  OutputDecoder decoder(codePage);
  std::string out;
  for (auto _ : state) {
    for (const std::string& line : lines) {
      decoder.DecodeTo(line, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  PerLine(state);
}
void BM_Decode1252(benchmark::State& state) { Decode(state, 1252); }
void BM_DecodeUtf8(benchmark::State& state) { Decode(state, kUtf8CodePage); }
BENCHMARK(BM_Decode1252)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUtf8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
