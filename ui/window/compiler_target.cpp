// The question to a Free Pascal compiler for its target, off the window's
// thread, and its answer taken on it.
#include "ui/window/compiler_target.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <chrono>

namespace velmoran::ui {

void CompilerTarget::Ask(const std::string& compilerPath, compose::Dialect dialect) {
  End();
  if (!compose::TraitsOf(dialect).probesTarget) return;
  const std::uint64_t question = ++questions_;
  QPointer<CompilerTarget> self(this);
  // The answer comes on the question's thread; it is taken on this one.
  shell::FpcTargetQuestion::Prepare prepare;
  if (prepare_) {
    prepare = [prepare = prepare_, compilerPath](const console::RunControl& control) {
      prepare(compilerPath, control);
    };
  }
  question_ = std::make_unique<shell::FpcTargetQuestion>(
      compilerPath,
      [self, question] {
        QMetaObject::invokeMethod(
            self.data(), [self, question] { if (self) self->TakeAnswer(question); }, Qt::QueuedConnection);
      },
      std::move(prepare));
  QTimer::singleShot(shell::kFpcTargetWait, this,
                     [this, question, compilerPath] { GiveUp(question, compilerPath); });
}

void CompilerTarget::TakeAnswer(std::uint64_t question) {
  if (question != questions_ || !question_) return;
  const auto answer = question_->Answer();
  if (!answer) return;
  question_.reset();
  if (*answer) Use(question, **answer);
}

void CompilerTarget::Use(std::uint64_t question, const compose::TargetPlatform& target) {
  if (question != questions_) return;
  // Nothing that feeds the composition changes while a compile runs.
  if (busy_()) {
    QTimer::singleShot(50, this, [this, question, target] { Use(question, target); });
    return;
  }
  Q_EMIT Found(target);
}

void CompilerTarget::GiveUp(std::uint64_t question, const std::string& compilerPath) {
  if (question != questions_ || !question_ || question_->Answer()) return;
  // The waits count from the compiler's start, not from Wine's.
  const auto asked = question_->AskedAt();
  const auto waited = asked ? std::chrono::steady_clock::now() - *asked : std::chrono::steady_clock::duration{};
  const auto again = [this, question, compilerPath](std::chrono::steady_clock::duration after) {
    QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(after), this,
                       [this, question, compilerPath] { GiveUp(question, compilerPath); });
  };
  if (!asked || waited < shell::kFpcTargetWait) {
    again(shell::kFpcTargetWait - waited);
    return;
  }
  if (waited < shell::kFpcTargetGiveUp) {
    // The question goes on: a late answer is applied when it comes.
    if (!noted_) Q_EMIT NoAnswer(shell::FpcTargetNote(compilerPath));
    noted_ = true;
    again(shell::kFpcTargetGiveUp - waited);
    return;
  }
  question_->Stop();
  ++questions_;  // too late now: an answer counts for nothing
  // The thread ends within the stop's grace time; it is waited for when the
  // next question starts or the window goes.
}

void CompilerTarget::End() {
  ++questions_;
  noted_ = false;
  question_.reset();
}

}  // namespace velmoran::ui
