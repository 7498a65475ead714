#pragma once
// The default target of a Free Pascal compiler, asked of the compiler itself
// once when it is set, so that the composition knows which switches mean
// something and which file the compiler writes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compose/dialect.h"

namespace velmoran::shell {

// The parameters that make fpc print its target OS and CPU on one line.
inline constexpr std::string_view kFpcTargetQuery = "-iTO -iTP";

// The target from the compiler's output lines: the first line holding two
// words; nullopt when there is none.
std::optional<compose::TargetPlatform> ParseFpcTarget(const std::vector<std::string>& lines);

// Runs `compilerPath` with kFpcTargetQuery through the process runner.
// nullopt when it cannot be run, fails or says something else; the window
// then keeps the platform it runs on (compose::TargetPlatform{}).
std::optional<compose::TargetPlatform> ProbeFpcTarget(const std::string& compilerPath);

}  // namespace velmoran::shell
