#pragma once
// What the window benchmark's modes share, and the modes that live in a file
// of their own (bench_window_lists.cpp: folder adds, message counting and the
// severity filter).
#include <algorithm>
#include <chrono>
#include <vector>

namespace velmoran::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

int Adds(int argc, char** argv, long count);
int Messages(int argc, char** argv, long count);
int Filter(int argc, char** argv, long count);
int Folders(int argc, char** argv);

}  // namespace velmoran::bench
