#pragma once
// The system's text for the errno value a file rule of the shell failed
// with, for the messages that name the reason.
#include <string>

namespace velmoran::shell {

// Without trailing blanks, control characters or full stops.
std::string ErrorText(int error);

}  // namespace velmoran::shell
