#include "shell/fpc_target.h"

#include <exception>
#include <sstream>

#include "console/run_redirected.h"

namespace velmoran::shell {

std::optional<compose::TargetPlatform> ParseFpcTarget(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    std::istringstream words(line);
    compose::TargetPlatform target;
    std::string extra;
    if (words >> target.os >> target.cpu && !(words >> extra)) return target;
  }
  return std::nullopt;
}

std::optional<compose::TargetPlatform> ProbeFpcTarget(const std::string& compilerPath) {
  console::VectorLineList output;
  try {
    if (console::RunRedirected(compilerPath, std::string(kFpcTargetQuery), &output, {}) != 0) {
      return std::nullopt;
    }
  } catch (const std::exception&) {
    // A compiler that cannot be started is reported when the user compiles.
    return std::nullopt;
  }
  return ParseFpcTarget(output.lines);
}

}  // namespace velmoran::shell
