// What loading the configuration costs beside plainly reading the same
// 10 MB file: a file of nothing but CR bytes, an INI of LF lines, and one of
// a few very long lines. The "ratio" counter is the load's time over the
// plain read's, both measured in this run.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/files.h"
#include "shell/startup.h"

using namespace velmoran::shell;

namespace {

constexpr std::size_t kSize = 10 * 1000 * 1000;

enum class Kind { CrOnly, LfLines, LongLines };

std::string Content(Kind kind) {
  std::string text;
  text.reserve(kSize + 4096);
  switch (kind) {
    case Kind::CrOnly:
      text.assign(kSize, '\r');
      break;
    case Kind::LfLines:
      for (int n = 0; text.size() < kSize; ++n) {
        text += "[SECTION" + std::to_string(n % 1000) + "]\n; a comment line\nNAME" + std::to_string(n) +
                "=C:\\Program Files\\Borland\\Delphi7\\Bin\\DCC32.EXE\n\n";
      }
      text += "[APPS]\nDCC32=/opt/dcc32\nMAKE=/opt/make\n[WINDOW]\nLEFT=10\nTOP=20\n";
      break;
    case Kind::LongLines:
      text = "[APPS]\r\n";
      while (text.size() < kSize) text += "LONG=" + std::string(1 << 20, 'v') + "\r\n";
      text += "DCC32=/opt/dcc32\r\n";
      break;
  }
  return text;
}

class ProfileFileFixture {
 public:
  explicit ProfileFileFixture(Kind kind) {
    char pattern[] = "/tmp/velmoran-bench-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    path_ = folder_ + "/velmoran.INI";
    std::ofstream(path_, std::ios::binary) << Content(kind);
  }
  ~ProfileFileFixture() { std::filesystem::remove_all(folder_); }
  const std::string& Path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_PlainRead(benchmark::State& state) {
  const ProfileFileFixture file(static_cast<Kind>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadWholeFile(file.Path()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(file.Path())));
}

// Each iteration times one plain read and one load of the same file, so
// both see the same machine; the reported time is the load's alone.
void BM_LoadConfiguration(benchmark::State& state) {
  const ProfileFileFixture file(static_cast<Kind>(state.range(0)));
  double read = 0;
  double load = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ReadWholeFile(file.Path()));
    const auto middle = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(LoadConfiguration(file.Path()));
    const auto end = std::chrono::steady_clock::now();
    read += Seconds(middle - start);
    load += Seconds(end - middle);
    state.SetIterationTime(Seconds(end - middle));
  }
  state.counters["ratio"] = load / read;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(file.Path())));
}

void Kinds(benchmark::internal::Benchmark* b) {
  b->ArgName("kind")->Arg(static_cast<int>(Kind::CrOnly))->Arg(static_cast<int>(Kind::LfLines))
      ->Arg(static_cast<int>(Kind::LongLines))->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PlainRead)->Apply(Kinds);
BENCHMARK(BM_LoadConfiguration)->Apply(Kinds)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
