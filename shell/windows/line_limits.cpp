#include "shell/line_limits.h"

namespace velmoran::shell {

compose::CommandLineLimits SystemCommandLineLimits(bool /*windowsCompiler*/) {
  // CreateProcessW takes every compiler's whole command line, up to
  // compose::kWindowsCommandLineLimit characters.
  compose::CommandLineLimits limits;
  limits.windows = true;
  return limits;
}

}  // namespace velmoran::shell
