#pragma once
// Writing a value as one word for a POSIX shell, as the Free Pascal
// dialect's command line, script and makefile recipes need it.
#include <string>
#include <string_view>

namespace velmoran::compose {

// `text` as is when a POSIX shell takes it literally as one word; otherwise
// wrapped in single quotes ('\'' for a quote).
std::string ShellQuote(std::string_view text);

}  // namespace velmoran::compose
