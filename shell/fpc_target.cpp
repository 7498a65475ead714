/*
 * Runs the compiler with the target query and reads its OS and CPU from the captured output. One
 * probe serves both callers: ProbeFpcTarget blocks without a run control, while FpcTargetQuestion
 * passes its own so that Stop can end the run. The question's thread hands its start time and
 * result to other threads under mutex_.
 */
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
    // Exactly two words match: "linux x86_64" is taken, while a line of one word or of three is
    // skipped.
    if (words >> target.os >> target.cpu && !(words >> extra)) return target;
  }
  return std::nullopt;
}

namespace {

std::optional<compose::TargetPlatform> Probe(const std::string& compilerPath, console::RunControl* control) {
  console::VectorLineList output;
  const std::string query(kFpcTargetQuery);
  try {
    const std::uint32_t code = control ? console::RunRedirectedStoppable(compilerPath, query, &output, {}, *control)
                                       : console::RunRedirected(compilerPath, query, &output, {});
    // A stopped run may leave partial output, so its lines are not parsed whatever the exit code.
    if (code != 0 || (control && control->StopRequested())) return std::nullopt;
  } catch (const std::exception&) {
    // A compiler that cannot be started is reported when the user compiles.
    return std::nullopt;
  }
  return ParseFpcTarget(output.lines);
}

}  // namespace

std::optional<compose::TargetPlatform> ProbeFpcTarget(const std::string& compilerPath) {
  return Probe(compilerPath, nullptr);
}

std::string FpcTargetNote(const std::string& compilerPath) {
  const compose::TargetPlatform own;
  return "Velmoran: " + compilerPath + " did not tell its target within " +
         std::to_string(kFpcTargetWait.count()) + " seconds; the target is taken as " + own.os + " " +
         own.cpu + ", this machine's own.";
}

FpcTargetQuestion::FpcTargetQuestion(std::string compilerPath, std::function<void()> answered, Prepare prepare) {
  thread_ = std::thread([this, path = std::move(compilerPath), answered = std::move(answered),
                         prepare = std::move(prepare)] {
    if (prepare) {
      try {
        prepare(control_);
      } catch (const std::exception&) {
        // The question itself then says what it can.
      }
    }
    {
      const std::lock_guard lock(mutex_);
      askedAt_ = std::chrono::steady_clock::now();
    }
    // Runs without mutex_ held, so Answer and AskedAt never wait for the compiler.
    std::optional<compose::TargetPlatform> target = Probe(path, &control_);
    {
      const std::lock_guard lock(mutex_);
      // A failed probe still sets the outer optional, with an empty inner one, which tells "ended
      // without a target" from "still running".
      answer_ = std::move(target);
    }
    // Called after the lock is released, so the callback may call Answer. It must not destroy the
    // question, whose destructor would then join its own thread.
    if (answered) answered();
  });
}

FpcTargetQuestion::~FpcTargetQuestion() {
  Stop();
  thread_.join();
}

std::optional<std::optional<compose::TargetPlatform>> FpcTargetQuestion::Answer() const {
  const std::lock_guard lock(mutex_);
  return answer_;
}

std::optional<std::chrono::steady_clock::time_point> FpcTargetQuestion::AskedAt() const {
  const std::lock_guard lock(mutex_);
  return askedAt_;
}

}  // namespace velmoran::shell
