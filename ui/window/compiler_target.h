#pragma once
// The compiler's target: a Free Pascal compiler is asked off the window's
// thread, once Wine is up for a Windows one; an answer that does not come
// within shell::kFpcTargetWait of the compiler's start leaves the machine's
// own target for the time being, said once in the output console, and is
// applied when it comes within shell::kFpcTargetGiveUp. A question ends
// when the next one starts or the window closes.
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
  // `prepare` runs on the question's thread before the compiler starts
  // (bringing Wine up for a Windows compiler).
  using Prepare = std::function<void(const std::string& compilerPath, const console::RunControl& control)>;
  CompilerTarget(std::function<bool()> busy, Prepare prepare)
      : busy_(std::move(busy)), prepare_(std::move(prepare)) {}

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
  Prepare prepare_;
  bool noted_ = false;  // the note for the question asked now is said
  std::unique_ptr<shell::FpcTargetQuestion> question_;
  std::uint64_t questions_ = 0;  // numbers the questions, so stale events are dropped
};

}  // namespace velmoran::ui
