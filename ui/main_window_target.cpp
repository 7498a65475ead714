// The main window and its compiler's target: the question to a Free Pascal
// compiler off the window's thread, and the notes the output console gets
// about what the window assumed or could not find.
#include <QAbstractButton>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <type_traits>

#include "console/launch.h"
#include "messages/code_page.h"
#include "ui/main_window.h"
#include "ui/output_list.h"

namespace velmoran::ui {

void MainWindow::AskCompilerTarget() {
  EndTargetQuestion();
  if (!compose::TraitsOf(input_.dialect).probesTarget) return;
  const std::uint64_t question = ++targetQuestions_;
  QPointer<MainWindow> self(this);
  // The answer comes on the question's thread; it is taken on this one.
  targetQuestion_ = std::make_unique<shell::FpcTargetQuestion>(input_.compilerPath, [self, question] {
    QMetaObject::invokeMethod(
        self.data(), [self, question] { if (self) self->TakeTargetAnswer(question); }, Qt::QueuedConnection);
  });
  QTimer::singleShot(shell::kFpcTargetWait, this, [this, question] { GiveUpTargetQuestion(question); });
}

void MainWindow::TakeTargetAnswer(std::uint64_t question) {
  if (question != targetQuestions_ || !targetQuestion_) return;
  const auto answer = targetQuestion_->Answer();
  if (!answer) return;
  targetQuestion_.reset();
  if (*answer) UseTarget(question, **answer);
}

void MainWindow::UseTarget(std::uint64_t question, const compose::TargetPlatform& target) {
  if (question != targetQuestions_ || target == input_.target) return;
  // Nothing that feeds the composition changes while a compile runs.
  if (Compiling()) {
    QTimer::singleShot(50, this, [this, question, target] { UseTarget(question, target); });
    return;
  }
  input_.target = target;
  FollowTarget();
  RefreshNow();
}

void MainWindow::GiveUpTargetQuestion(std::uint64_t question) {
  if (question != targetQuestions_ || !targetQuestion_) return;
  targetQuestion_->Stop();
  ++targetQuestions_;  // a late answer counts for nothing
  // The thread ends within the stop's grace time; it is waited for when the
  // next question starts or the window goes.
  Note(shell::FpcTargetNote(input_.compilerPath));
}

void MainWindow::EndTargetQuestion() {
  ++targetQuestions_;
  targetQuestion_.reset();
}

void MainWindow::FollowTarget() {
  for (const OptionControl& control : optionControls_) {
    const bool applies = std::visit(
        [this](auto option) {
          if constexpr (std::is_same_v<decltype(option), compose::Option>)
            return compose::OptionApplicable(input_.dialect, input_.target, option);
          else
            return compose::TargetButtonApplicable(input_.dialect, option);
        },
        control.option);
    control.button->setEnabled(applies);
  }
}

void MainWindow::Note(const std::string& text) {
  if (std::find(saidNotes_.begin(), saidNotes_.end(), text) != saidNotes_.end()) return;
  saidNotes_.push_back(text);
  Say(text);
}

void MainWindow::NoteBeforeCompile() {
  for (const std::string& note : pendingNotes_) listBoxConsole_->Items()->Append(note);
  pendingNotes_.clear();
  if (windowsCompiler_) {
    if (!console::SystemLaunchHost().FindExactLauncher()) Note(console::kNoExactLauncherNote);
    if (const messages::OutputDecoder decoder(codePage_); !decoder.Note().empty()) Note(decoder.Note());
  }
  listBoxConsole_->Update();
}

}  // namespace velmoran::ui
