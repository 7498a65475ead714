#pragma once
// The Free Pascal dialect: the fpc switches of the same meaning as DCC32's,
// per target; an argument list and a command line quoted for a POSIX shell;
// a shell script, a GNU makefile with LF lines, and fpc's target names.
#include "compose/dialect_rules.h"

namespace velmoran::compose {

bool IsWindowsTarget(const TargetPlatform& target) noexcept;

// Names "fpc" and every "ppc..." compiler, letter case ignored.
const DialectRules& FreePascalRules() noexcept;

}  // namespace velmoran::compose
