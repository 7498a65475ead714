#pragma once
// The Free Pascal dialect: the fpc switches of the same meaning as DCC32's,
// per target; an argument list and a command line quoted for a POSIX shell;
// a shell script, a GNU makefile with LF lines, and fpc's target names.
#include <string>
#include <string_view>

#include "compose/dialect_rules.h"

namespace velmoran::compose {

bool IsWindowsTarget(const TargetPlatform& target) noexcept;

// "#!/bin/sh", a change to the source's folder (the compiler runs there, so
// relative folders mean the same) and the command line, each ending in LF.
std::string ShellScriptBytes(std::string_view sourcePath, std::string_view commandLine);

// Names "fpc" and every "ppc..." compiler, letter case ignored.
const DialectRules& FreePascalRules() noexcept;

}  // namespace velmoran::compose
