#pragma once
// Whether a command line fits what the system starts a program with: on
// Linux one argument and all of them together (with the environment), on
// Windows the whole line. The texts say the length and the limit.
#include <string>
#include <string_view>
#include <vector>

#include "compose/compose.h"

namespace velmoran::compose {

// Why `arguments` (argv[0] the program) cannot start a program under
// `limits`; empty when they fit.
std::string ArgumentsTooLong(const std::vector<std::string>& arguments, const CommandLineLimits& limits);

// Why a Windows command line of `characters` cannot start a program; empty
// when it fits.
std::string WindowsLineTooLong(std::size_t characters);

// About how long the command line is that Wine gives a Windows program
// started with `arguments`: each quoted where Windows needs it, absolute
// Linux paths in their drive form ("Z:\...").
std::size_t WindowsLineLength(const std::vector<std::string>& arguments);

}  // namespace velmoran::compose
