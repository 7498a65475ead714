#pragma once
// The default target of a Free Pascal compiler, asked of the compiler itself
// once when it is set, so that the composition knows which switches mean
// something and which file the compiler writes.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "compose/dialect.h"
#include "console/run_control.h"

namespace velmoran::shell {

// The parameters that make fpc print its target OS and CPU on one line.
inline constexpr std::string_view kFpcTargetQuery = "-iTO -iTP";

// The target from the compiler's output lines: the first line holding two
// words; nullopt when there is none.
std::optional<compose::TargetPlatform> ParseFpcTarget(const std::vector<std::string>& lines);

// Runs `compilerPath` with kFpcTargetQuery through the process runner.
// nullopt when it cannot be run, fails or says something else; the window
// then keeps the platform it runs on (compose::TargetPlatform{}).
std::optional<compose::TargetPlatform> ProbeFpcTarget(const std::string& compilerPath);

// How long the window waits for the answer, counted from the compiler's
// start (FpcTargetQuestion::AskedAt), before it takes the machine's own
// target (compose::TargetPlatform{}) for the time being.
inline constexpr std::chrono::seconds kFpcTargetWait{3};
// How long an answer is waited for at all, counted the same way: one that
// comes later counts for nothing, and the question's process is stopped
// (a compiler that never answers holds nothing for long).
inline constexpr std::chrono::seconds kFpcTargetGiveUp{15};

// The output console's line when the answer did not come in time.
std::string FpcTargetNote(const std::string& compilerPath);

// The target question on a thread of its own, so that a compiler that never
// answers (a wrapper that waits, a hung network home) holds nothing up.
// Stop ends the questioned process and everything it started; dropping the
// question stops it and waits for its thread (at most the stop's grace time).
class FpcTargetQuestion {
 public:
  // What runs on the question's thread before the compiler starts, such as
  // bringing up Wine for a Windows compiler (half a minute for a prefix
  // made anew); it is handed the question's control and should end soon
  // once that is stopped.
  using Prepare = std::function<void(const console::RunControl&)>;

  // Starts asking at once. `answered` is called on the question's thread
  // when the question has ended, whatever its outcome. An answer that comes
  // after the window's wait is kept all the same.
  FpcTargetQuestion(std::string compilerPath, std::function<void()> answered, Prepare prepare = {});
  ~FpcTargetQuestion();
  FpcTargetQuestion(const FpcTargetQuestion&) = delete;
  FpcTargetQuestion& operator=(const FpcTargetQuestion&) = delete;

  // nullopt while the question runs; then what ProbeFpcTarget would give.
  std::optional<std::optional<compose::TargetPlatform>> Answer() const;
  // When the compiler was started, once the preparation has ended: the wait
  // for the answer counts from here. Unset before.
  std::optional<std::chrono::steady_clock::time_point> AskedAt() const;
  void Stop() noexcept { control_.Stop(); }

 private:
  mutable std::mutex mutex_;
  std::optional<std::optional<compose::TargetPlatform>> answer_;
  std::optional<std::chrono::steady_clock::time_point> askedAt_;
  console::RunControl control_;
  std::thread thread_;
};

}  // namespace velmoran::shell
