#include "shell/error_text.h"

#include <cstring>

namespace velmoran::shell {

std::string ErrorText(int error) {
  char buffer[256] = {};
  std::string text = ::strerror_s(buffer, sizeof buffer, error) == 0 ? std::string(buffer)
                                                                      : "Unknown error " + std::to_string(error);
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.back());
    if (c > ' ' && c != '.') break;
    text.pop_back();
  }
  return text;
}

}  // namespace velmoran::shell
