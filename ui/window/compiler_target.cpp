// The question to a Free Pascal compiler for its target, off the window's
// thread, and its answer taken on it.
#include "ui/window/compiler_target.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>

namespace velmoran::ui {

void CompilerTarget::Ask(const std::string& compilerPath, compose::Dialect dialect) {
  End();
  if (!compose::TraitsOf(dialect).probesTarget) return;
  const std::uint64_t question = ++questions_;
  QPointer<CompilerTarget> self(this);
  // The answer comes on the question's thread; it is taken on this one.
  question_ = std::make_unique<shell::FpcTargetQuestion>(compilerPath, [self, question] {
    QMetaObject::invokeMethod(
        self.data(), [self, question] { if (self) self->TakeAnswer(question); }, Qt::QueuedConnection);
  });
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
  if (question != questions_ || !question_) return;
  question_->Stop();
  ++questions_;  // a late answer counts for nothing
  // The thread ends within the stop's grace time; it is waited for when the
  // next question starts or the window goes.
  Q_EMIT NoAnswer(shell::FpcTargetNote(compilerPath));
}

void CompilerTarget::End() {
  ++questions_;
  question_.reset();
}

}  // namespace velmoran::ui
