// The command line and makefile boxes: a box shows its text when its page
// shows, so that work on another page (adding folders) lays out no text.
#include <utility>

#include <QPlainTextEdit>
#include <QString>

#include "ui/application.h"
#include "ui/window/main_window.h"

namespace velmoran::ui {
void MainWindow::ShowCommandLine(const std::string& line) {
  // Rewriting an unchanged text would reset the box's scroll position and
  // any selection in it.
  if (line == commandLine_) return;
  commandLine_ = line;
  // Laying out the text costs time in its length: a box on a page that is
  // not showing (adding folders on the Directories page) gets its text when
  // its page shows, so that many adds cost no more than their own work.
  commandLineShown_ = memoCommandline_->isVisibleTo(this);
  if (commandLineShown_) memoCommandline_->setPlainText(ShownText(line));
}

namespace {

QString MakefileText(const std::vector<std::string>& lines) {
  QString text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += u'\n';
    text += ShownText(lines[i]);
  }
  return text;
}

}  // namespace

void MainWindow::ShowPendingTexts() {
  if (commandLineDue_ && memoCommandline_->isVisibleTo(this) && !Compiling()) ComposeCommandLine();
  if (!commandLineShown_ && memoCommandline_->isVisibleTo(this)) {
    commandLineShown_ = true;
    memoCommandline_->setPlainText(ShownText(commandLine_));
  }
  if (memoMakefile_->isVisibleTo(this)) ComposeDueMakefile();
  if (!makefileShown_ && memoMakefile_->isVisibleTo(this)) {
    makefileShown_ = true;
    memoMakefile_->setPlainText(MakefileText(makefileLines_));
  }
}

void MainWindow::ShowMakefile(const std::vector<std::string>& lines) {
  // Like the command line: an unchanged text keeps the box's scroll
  // position, and a box on a hidden page gets its text when its page shows.
  if (lines == makefileLines_ && (makefileShown_ || !memoMakefile_->isVisibleTo(this))) return;
  makefileLines_ = lines;
  makefileShown_ = memoMakefile_->isVisibleTo(this);
  if (makefileShown_) memoMakefile_->setPlainText(MakefileText(lines));
}

void MainWindow::ComposeDueMakefile() {
  if (!makefileDue_) return;
  // Every other input changes only through a refresh, so the lists and
  // settings are as that refresh saw them.
  MakefileDue due = *makefileDue_;
  makefileDue_.reset();
  std::swap(input_.options, due.options);
  std::swap(input_.previousTargetType, due.previousTargetType);
  const compose::Composition composed = compose::Compose(input_);
  std::swap(input_.options, due.options);
  std::swap(input_.previousTargetType, due.previousTargetType);
  ShowMakefile(composed.makefile);
}

}  // namespace velmoran::ui
