// The main window's events: the output list's focus when it first shows,
// the keys and clicks its filter sees (notices ending, accelerators), files
// dropped onto it, and its closing.
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <system_error>

#include "ui/application.h"
#include "ui/output/output_list.h"
#include "ui/project/project_keeper.h"
#include "ui/run/run_commands.h"
#include "ui/run/run_panel.h"
#include "ui/window/accelerators.h"
#include "ui/window/compiler_target.h"
#include "ui/window/export_commands.h"
#include "ui/window/file_names.h"
#include "ui/window/main_window.h"
#include "ui/window/window_size.h"

namespace velmoran::ui {
namespace {

// The first local file, not a folder, a drag carries; empty when none.
std::string DroppedFile(QEvent* event) {
  const QMimeData* mime = static_cast<QDropEvent*>(event)->mimeData();
  if (!mime || !mime->hasUrls()) return {};
  for (const QUrl& url : mime->urls()) {
    const std::string bytes = LocalFileBytes(url);
    std::error_code error;
    if (!bytes.empty() && !std::filesystem::is_directory(bytes, error)) return bytes;
  }
  return {};
}

}  // namespace

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (firstShow_) {
    firstShow_ = false;
    runPanel_->List().setFocus(Qt::OtherFocusReason);
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Resize && watched == centralWidget()) FollowClientSize();
  // A notice lasts until the next key or click in the window. A key is
  // seen where it arrives, not again as it passes on to the parents, where
  // it may already have shown the next notice.
  if (runPanel_->NoticeShown()) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool key = type == QEvent::ShortcutOverride || type == QEvent::KeyPress;
    if (widget && widget->window() == this &&
        ((key && (widget == QApplication::focusWidget() || !QApplication::focusWidget())) ||
         type == QEvent::MouseButtonPress))
      runPanel_->EndNotice();
  }
  const bool dragging = type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && !dragging) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  if (!dragging) return accelerators_->Filter(event);
  // A local file dragged onto any part of the window is offered as the source.
  const std::string file = DroppedFile(event);
  if (file.empty()) return false;
  auto* drop = static_cast<QDropEvent*>(event);
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type == QEvent::Drop) Guarded([this, &file] { OpenSourceFile(file); })();
  return true;
}

void MainWindow::FollowClientSize() {
  runPanel_->Grow((centralWidget()->size() - kDesignedClientSize).expandedTo(QSize(0, 0)));
}

// Closing the window ends the program; an unanswered question writes nothing
// and must not keep the program alive as its last window. A run going on is
// stopped and waited for (at most the grace time between SIGTERM and
// SIGKILL), so nothing it started outlives the window.
void MainWindow::closeEvent(QCloseEvent* event) {
  export_->WithdrawQuestion();
  target_->End();
  try {
    project_->SaveNow();
  } catch (...) {
    ShowCurrentException();
  }
  try {
    runPanel_->List().FinishRun();
  } catch (...) {
    ShowCurrentException();
  }
  run_->StopWine();
  StoreWindowPlace(*this, iniPath_);
  QMainWindow::closeEvent(event);
}

}  // namespace velmoran::ui
