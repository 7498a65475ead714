#pragma once
// This machine's limits on the command line a compiler is started with.
#include "compose/compose.h"

namespace velmoran::shell {

// For a native compiler: Linux's longest argument and what the system's
// limit (a quarter of the stack's, at most 6 MiB, at least 128 KiB) leaves
// beside the environment Velmoran passes on, less room for what a launch
// adds. For a Windows compiler (run by Wine): its whole command line.
compose::CommandLineLimits SystemCommandLineLimits(bool windowsCompiler);

}  // namespace velmoran::shell
