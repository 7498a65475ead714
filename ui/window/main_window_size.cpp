// The main window's size: it starts at its designed size, which is also its
// least; the controls keep their designed places while the output group and
// its list take the added width and height. Place and size are kept in the
// configuration file.
#include <QLabel>
#include <QMenuBar>
#include <algorithm>

#include "shell/startup.h"
#include "ui/window/main_window.h"
#include "ui/output/output_list.h"

namespace velmoran::ui {
namespace {

// The output group, its list and the summary at the designed size.
constexpr QRect kConsoleGroup(6, 216, 559, 187);
constexpr QRect kConsoleList(6, 46, 547, 135);
constexpr QRect kSummary(120, 0, 431, 14);

QRect Grown(const QRect& designed, int width, int height) {
  return designed.adjusted(0, 0, width, height);
}

}  // namespace

void MainWindow::AllowResizing() {
  const QSize designed = kDesignedClientSize + QSize(0, menuBar()->sizeHint().height());
  setMinimumSize(designed);
  resize(designed);
}

void MainWindow::FollowClientSize() {
  const QSize added = (centralWidget()->size() - kDesignedClientSize).expandedTo(QSize(0, 0));
  QWidget* group = listBoxConsole_->parentWidget();
  group->setGeometry(Grown(kConsoleGroup, added.width(), added.height()));
  listBoxConsole_->setGeometry(Grown(kConsoleList, added.width(), added.height()));
  labelSummary_->setGeometry(Grown(kSummary, added.width(), 0));
}

void MainWindow::RestoreWindowSize(int width, int height) {
  // A stored size below the designed one (or none) gives the designed one.
  if (width <= 0 || height <= 0) return;
  resize(QSize(width, height).expandedTo(minimumSize()));
}

void MainWindow::StoreWindowPlace() {
  // A maximised window keeps the place it returns to, by its frame as
  // LEFT and TOP are read.
  QRect normal(pos(), size());
  if (isMaximized() || isFullScreen()) {
    normal = normalGeometry();
    normal.moveTopLeft(normal.topLeft() + (pos() - geometry().topLeft()));
  }
  try {
    shell::StoreWindowPlace(iniPath_, normal.x(), normal.y(), normal.width(), normal.height());
  } catch (...) {
    // The window closes even when its place cannot be kept.
  }
}

}  // namespace velmoran::ui
