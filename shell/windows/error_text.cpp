/*
 * Turns an errno value into text through strerror_s, or into its number when that fails, and
 * passes it through base::WithoutTrailingStop.
 */
#include "shell/error_text.h"

#include <cstring>
#include <utility>

#include "base/error_text.h"

namespace velmoran::shell {

std::string ErrorText(int error) {
  char buffer[256] = {};
  std::string text = ::strerror_s(buffer, sizeof buffer, error) == 0 ? std::string(buffer)
                                                                      : "Unknown error " + std::to_string(error);
  return base::WithoutTrailingStop(std::move(text));
}

}  // namespace velmoran::shell
