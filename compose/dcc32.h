#pragma once
// The DCC32 dialect: its switch strings, the command line that is also the
// batch file, the Borland makefile with CR LF lines, and the target names.
#include <string_view>

#include "compose/dialect_rules.h"

namespace velmoran::compose {

// The switch text of each option, each with its single leading space.
std::string_view SwitchText(Option option) noexcept;

// The extension a target type gives the target file; empty for None.
std::string_view TargetExtension(TargetType targetType) noexcept;

// DCC32 takes every compiler no other dialect names.
const DialectRules& Dcc32Rules() noexcept;

}  // namespace velmoran::compose
