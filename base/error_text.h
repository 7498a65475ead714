#pragma once
// What the system's error texts share on every platform.
#include <string>

namespace velmoran::base {

// The system's text without the blanks, line ends and full stops it ends
// with, so that a message can go on after it.
inline std::string WithoutTrailingStop(std::string text) {
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.back());
    if (c > ' ' && c != '.') break;
    text.pop_back();
  }
  return text;
}

}  // namespace velmoran::base
