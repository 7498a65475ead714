#include "shell/line_limits.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstring>

extern char** environ;

namespace velmoran::shell {

compose::CommandLineLimits SystemCommandLineLimits(bool windowsCompiler) {
  compose::CommandLineLimits limits;
  limits.windows = windowsCompiler;
  // As the kernel reckons it at exec: a quarter of the stack limit, capped
  // at three quarters of the default 8 MiB stack, never below 32 pages.
  constexpr std::size_t kFloor = 128 * 1024;
  std::size_t total = 6 * 1024 * 1024;
  rlimit stack{};
  if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY)
    total = std::min<std::size_t>(total, stack.rlim_cur / 4);
  total = std::max(total, kFloor);
  std::size_t environment = sizeof(void*);
  for (char** e = environ; e && *e; ++e) environment += std::strlen(*e) + 1 + sizeof(void*);
  // The program's own path, the variables a launch sets (Wine's among
  // them) and fpc's driver passing the list on to the compiler proper.
  constexpr std::size_t kRoom = 64 * 1024;
  limits.totalBytes = total > environment + kRoom ? total - environment - kRoom : 0;
  limits.argumentBytes = kFloor - 1;
  return limits;
}

}  // namespace velmoran::shell
