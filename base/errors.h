#pragma once
// The two error kinds the program raises. Every handler lets them pass; the
// application's default error box shows the message and the program goes on.
#include <stdexcept>
#include <string>

namespace velmoran {

// A refusal of our own or a file error: bad extension, missing program,
// unreadable image, a configuration file that cannot be written.
class InOutError : public std::runtime_error {
 public:
  explicit InOutError(const std::string& message) : std::runtime_error(message) {}
};

// A system call failed; the message carries the system's error code and text.
class OsError : public std::runtime_error {
 public:
  OsError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
  int Code() const noexcept { return code_; }

 private:
  int code_;
};

}  // namespace velmoran
