#pragma once
// The compiler's target: a Free Pascal compiler is asked off the window's
// thread; an answer that does not come within shell::kFpcTargetWait leaves
// the machine's own target, said once in the output console. A question
// ends when the next one starts or the window closes.
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "compose/compose.h"
#include "shell/fpc_target.h"

namespace velmoran::ui {

class CompilerTarget final : public QObject {
  Q_OBJECT

 public:
  // `busy` tells whether a run holds the composition's inputs: an answer
  // waits for its end.
  explicit CompilerTarget(std::function<bool()> busy) : busy_(std::move(busy)) {}

  // Asks `compilerPath` when `dialect` is Free Pascal; ends the question before.
  void Ask(const std::string& compilerPath, compose::Dialect dialect);
  void End();

 Q_SIGNALS:
  // The compiler named its target.
  void Found(const compose::TargetPlatform& target);
  // No answer in time: the note to say.
  void NoAnswer(const std::string& note);

 private:
  void TakeAnswer(std::uint64_t question);
  void Use(std::uint64_t question, const compose::TargetPlatform& target);
  void GiveUp(std::uint64_t question, const std::string& compilerPath);

  std::function<bool()> busy_;
  std::unique_ptr<shell::FpcTargetQuestion> question_;
  std::uint64_t questions_ = 0;  // numbers the questions, so stale events are dropped
};

}  // namespace velmoran::ui
