#pragma once
// The window's view of the console library: the lines a run fills, the line
// callback and the runner itself. Kept in one place so the window does not
// depend on the library's header layout.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace velmoran::ui {

// Called after each change of the lines, with the child's process id and the
// line's text.
using TConsoleLineEvent = std::function<void(pid_t, const std::string&)>;

// The three things a run does with its list of lines.
class OutputLines {
 public:
  virtual ~OutputLines() = default;
  virtual std::size_t Count() const = 0;
  virtual void Append(std::string text) = 0;
  virtual void Replace(std::size_t index, std::string text) = 0;
};

// Starts `fileName` hidden with `params`, feeds its output lines to `lines`
// and `onLine` (either may be absent) and returns its exit code. Raises the
// runner's EInOutError and EOSError.
std::uint32_t RunConsoleProgram(const std::string& fileName, const std::string& params,
                                OutputLines* lines, const TConsoleLineEvent& onLine);

}  // namespace velmoran::ui
