// The main window's least size, its size restored and its place stored.
#include "ui/window/window_size.h"

#include <QMainWindow>
#include <QMenuBar>

#include "shell/startup.h"
#include "ui/window/main_window.h"

namespace velmoran::ui {

void AllowResizing(QMainWindow& window) {
  const QSize designed = kDesignedClientSize + QSize(0, window.menuBar()->sizeHint().height());
  window.setMinimumSize(designed);
  window.resize(designed);
}

void RestoreWindowSize(QMainWindow& window, int width, int height) {
  if (width <= 0 || height <= 0) return;
  window.resize(QSize(width, height).expandedTo(window.minimumSize()));
}

void StoreWindowPlace(const QMainWindow& window, const std::string& iniPath) {
  // A maximised window keeps the place it returns to, by its frame as
  // LEFT and TOP are read.
  QRect normal(window.pos(), window.size());
  if (window.isMaximized() || window.isFullScreen()) {
    normal = window.normalGeometry();
    normal.moveTopLeft(normal.topLeft() + (window.pos() - window.geometry().topLeft()));
  }
  try {
    shell::StoreWindowPlace(iniPath, normal.x(), normal.y(), normal.width(), normal.height());
  } catch (...) {
    // The window closes even when its place cannot be kept.
  }
}

}  // namespace velmoran::ui
