// A stand-in compiler for the window's tests and benchmark. Its last argument
// is the source path, as with the real compiler. What it prints depends on
// the source file's first line:
//   "progress"       three counters ended by CR alone, then a line
//   "fail"           an error line, no target, exit code 1
//   "linger"         a warning, then it closes its output and outlives the
//                    runner's 5-second wait: it ends once its source is gone
//                    (the test is over), or after a minute
//   "lines N W"      N lines of W bytes each (W includes CR LF)
//   "never"          prints "<its pid> 0" and never ends
//   "tree"           leaves a silent background process, prints
//                    "<its pid> <that process's pid>" and never ends
//   anything else    two lines, and the target written beside the source
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string source = argv[argc - 1];
  std::ifstream in(source);
  std::string first;
  std::getline(in, first);
  if (first.rfind("lines ", 0) == 0) {
    long count = 0;
    long width = 0;
    if (std::sscanf(first.c_str(), "lines %ld %ld", &count, &width) != 2 || width < 2) return 2;
    std::string line(static_cast<std::size_t>(width - 2), 'x');
    line += "\r\n";
    // Streamed in writes of about 1 MiB, as fast as the pipe takes them:
    // building the whole output first would put that time into every
    // measurement of the capture.
    const long perBlock = std::max<long>(1, (1L << 20) / width);
    std::string block;
    for (long i = 0; i < std::min(perBlock, count); ++i) block += line;
    for (long left = count; left > 0;) {
      const long lines = std::min(left, perBlock);
      const std::size_t size = static_cast<std::size_t>(lines * width);
      for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(STDOUT_FILENO, block.data() + done, size - done);
        if (n <= 0) return 1;
        done += static_cast<std::size_t>(n);
      }
      left -= lines;
    }
    return 0;
  }
  if (first == "never" || first == "tree") {
    pid_t grandchild = 0;
    if (first == "tree" && (grandchild = fork()) == 0) {
      for (;;) pause();
    }
    std::printf("%ld %ld\r\n", static_cast<long>(getpid()), static_cast<long>(grandchild));
    std::fflush(stdout);
    for (;;) pause();
  }
  if (first == "linger") {
    std::printf("Hello.dpr(2) Warning: W1000 still here\r\n");
    std::fflush(stdout);
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
    // However late a busy machine starts the wait, this is still running.
    for (int i = 0; i < 600 && ::access(source.c_str(), F_OK) == 0; ++i) ::usleep(100000);
    return 0;
  }
  if (first == "progress") {
    std::printf("Hello.dpr(1)\rHello.dpr(2)\rHello.dpr(3)\r\nDone.\r\n");
    return 0;
  }
  std::printf("Fake compiler\r\n");
  for (int i = 1; i < argc; ++i) std::printf("%s%s", i > 1 ? " " : "arg: ", argv[i]);
  std::printf("\r\n");
  if (first == "fail") {
    std::printf("Fatal: could not compile\r\n");
    return 1;
  }
  const std::size_t dot = source.find_last_of('.');
  const std::size_t slash = source.find_last_of('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) source.resize(dot);
  std::ofstream(source + ".exe") << "#!/bin/sh\nexit 0\n";
  return 0;
}
