/*
 * Turns an error number into text through base::SystemErrorText.
 */
#include "shell/error_text.h"

#include "base/posix.h"

namespace velmoran::shell {

std::string ErrorText(int error) { return base::SystemErrorText(error); }

}  // namespace velmoran::shell
