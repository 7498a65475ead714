// The main window's keyboard: accelerators by caption letter, and the
// output list's focus when the window first shows; and files dropped onto
// it, which the same filter sees.
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <system_error>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "ui/application.h"
#include "ui/window/file_names.h"
#include "ui/window/main_window.h"
#include "ui/output/output_list.h"

namespace velmoran::ui {
namespace {

// The letter after a single "&" of a caption, upper-cased; null when none.
QChar AcceleratorOf(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] == u'&') {
      ++i;
      continue;
    }
    return caption[i + 1].toUpper();
  }
  return {};
}

}  // namespace

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (firstShow_) {
    firstShow_ = false;
    listBoxConsole_->setFocus(Qt::OtherFocusReason);
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Resize && watched == centralWidget()) FollowClientSize();
  // A notice lasts until the next key or click in the window. A key is
  // seen where it arrives, not again as it passes on to the parents, where
  // it may already have shown the next notice.
  if (!notice_.isEmpty()) {
    auto* widget = qobject_cast<QWidget*>(watched);
    const bool key = type == QEvent::ShortcutOverride || type == QEvent::KeyPress;
    if (widget && widget->window() == this &&
        ((key && (widget == QApplication::focusWidget() || !QApplication::focusWidget())) ||
         type == QEvent::MouseButtonPress))
      EndNotice();
  }
  const bool dragging = type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && !dragging) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this) return false;
  if (dragging) return FilterFileDrop(event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  const bool letterKey = (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) ||
                         (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9);
  if (!letterKey) return false;
  if (modifiers != Qt::AltModifier) {
    // A bare letter is an accelerator only where typing means nothing.
    const QWidget* focus = QApplication::focusWidget();
    if (modifiers != Qt::NoModifier ||
        !(qobject_cast<const QAbstractButton*>(focus) || qobject_cast<const QTabBar*>(focus)))
      return false;
  }
  const QChar letter(static_cast<char16_t>(key->key()));
  if (type == QEvent::ShortcutOverride) {
    // Claim the key so the toolkit's own mnemonic shortcuts do not compete;
    // the key press that follows is handled below.
    if (!HandleAccelerator(letter, false)) return false;
    event->accept();
    return true;
  }
  return HandleAccelerator(letter, true);
}

void MainWindow::AssignShortcuts() {
  const std::pair<const char*, QKeySequence> keys[] = {
      {"MenuItemCompile", QKeySequence(Qt::CTRL | Qt::Key_F9)},
      {"MenuItemActionsRun", QKeySequence(Qt::Key_F9)},
      {"MenuItemOpen", QKeySequence(Qt::CTRL | Qt::Key_O)},
  };
  for (const auto& [name, key] : keys) {
    auto* item = findChild<QAction*>(QLatin1String(name));
    item->setShortcut(key);
    // Wherever the focus is in the window, as Stop's Escape.
    item->setShortcutContext(Qt::WindowShortcut);
  }
}

bool MainWindow::HandleAccelerator(QChar letter, bool run) {
  const auto usable = [](const QWidget* w) { return w->isVisible() && w->isEnabled(); };
  for (QPushButton* button : outputButtons_) {
    if (usable(button) && AcceleratorOf(button->text()) == letter) {
      if (run) button->click();
      return true;
    }
  }
  for (int i = 0; i < pageControlCompiler_->count(); ++i) {
    if (pageControlCompiler_->isTabEnabled(i) &&
        AcceleratorOf(pageControlCompiler_->tabText(i)) == letter) {
      if (run) {
        pageControlCompiler_->setCurrentIndex(i);
        pageControlCompiler_->tabBar()->setFocus(Qt::ShortcutFocusReason);
      }
      return true;
    }
  }
  if (QWidget* page = pageControlCompiler_->currentWidget()) {
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
      if (!usable(button) || AcceleratorOf(button->text()) != letter) continue;
      if (run) {
        if (!qobject_cast<QPushButton*>(button)) button->setFocus(Qt::ShortcutFocusReason);
        button->click();
      }
      return true;
    }
  }
  for (QMenu* menu : menus_) {
    if (AcceleratorOf(menu->title()) == letter) {
      if (run) menuBar()->setActiveAction(menu->menuAction());
      return true;
    }
  }
  return false;
}

bool MainWindow::FilterFileDrop(QEvent* event) {
  auto* drop = static_cast<QDropEvent*>(event);
  std::string file;
  if (const QMimeData* mime = drop->mimeData(); mime && mime->hasUrls()) {
    for (const QUrl& url : mime->urls()) {
      const std::string bytes = LocalFileBytes(url);
      std::error_code error;
      if (!bytes.empty() && !std::filesystem::is_directory(bytes, error)) {
        file = bytes;
        break;
      }
    }
  }
  if (file.empty()) return false;
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (event->type() == QEvent::Drop) Guarded([this, &file] { OpenSourceFile(file); })();
  return true;
}

}  // namespace velmoran::ui
