#pragma once
// Runs a program through RunRedirected and keeps what it delivered. For the
// tests of the process layer; they link velmoran::console.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/run_redirected.h"

namespace velmoran::testing {

struct Captured {
  std::vector<std::string> entries;  // the list's lines at the end
  std::vector<std::string> heard;    // every line the callback heard
  pid_t process = 0;                 // the process the callback named
  std::uint32_t exitCode = 0;
};

inline Captured Capture(const std::string& program, const std::string& params) {
  Captured c;
  console::VectorLineList list;
  c.exitCode = console::RunRedirected(program, params, &list, [&](pid_t process, const std::string& line) {
    c.process = process;
    c.heard.push_back(line);
  });
  c.entries = list.lines;
  return c;
}

}  // namespace velmoran::testing
