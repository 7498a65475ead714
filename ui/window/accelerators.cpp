// Accelerators by caption letter.
#include "ui/window/accelerators.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace velmoran::ui {
namespace {

// The letter after a single "&" of a caption, upper-cased; null when none.
QChar AcceleratorOf(const QString& caption) {
  // A doubled "&" is a literal one and is skipped whole: "Save && E&xit" gives X. Stopping one
  // short of the end keeps a trailing "&" from reading past the caption.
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

bool Accelerators::Filter(QEvent* event) const {
  // The cast requires a key event, so callers may pass only key presses, releases and shortcut
  // overrides.
  const auto* key = static_cast<QKeyEvent*>(event);
  // Digits on the keypad count like those in the top row.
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
  // Qt's codes for these keys equal the characters' own, with letters in upper case, which is why
  // AcceleratorOf upper-cases too.
  const QChar letter(static_cast<char16_t>(key->key()));
  if (event->type() == QEvent::ShortcutOverride) {
    // Claim the key so the toolkit's own mnemonic shortcuts do not compete;
    // the key press that follows is handled then.
    if (!Handle(letter, false)) return false;
    event->accept();
    return true;
  }
  return Handle(letter, true);
}

// Finds the first match in a fixed order: the listed buttons, the page tabs, the buttons on the
// current page, then the menus. With `run` false it only tells whether there is one, so both
// passes of Filter agree on the target.
bool Accelerators::Handle(QChar letter, bool run) const {
  const auto usable = [](const QWidget* w) { return w->isVisible() && w->isEnabled(); };
  for (QPushButton* button : buttons_) {
    if (usable(button) && AcceleratorOf(button->text()) == letter) {
      if (run) button->click();
      return true;
    }
  }
  for (int i = 0; i < pages_->count(); ++i) {
    if (pages_->isTabEnabled(i) && AcceleratorOf(pages_->tabText(i)) == letter) {
      if (run) {
        pages_->setCurrentIndex(i);
        // With the focus on the tab bar, a bare letter works as the next accelerator.
        pages_->tabBar()->setFocus(Qt::ShortcutFocusReason);
      }
      return true;
    }
  }
  if (QWidget* page = pages_->currentWidget()) {
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
      if (!usable(button) || AcceleratorOf(button->text()) != letter) continue;
      if (run) {
        // Check boxes, radio buttons and the like take the focus as well; a push button is clicked
        // without moving it.
        if (!qobject_cast<QPushButton*>(button)) button->setFocus(Qt::ShortcutFocusReason);
        button->click();
      }
      return true;
    }
  }
  for (QMenu* menu : menus_) {
    if (AcceleratorOf(menu->title()) == letter) {
      // Activating the menu's action in the menu bar opens the menu.
      if (run) window_.menuBar()->setActiveAction(menu->menuAction());
      return true;
    }
  }
  return false;
}

}  // namespace velmoran::ui
