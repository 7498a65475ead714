#pragma once
// Accelerators: the first enabled, visible control whose caption has the
// letter, looked for in a fixed order (the output buttons, the page tabs,
// the showing page's buttons); the menu bar comes last. Alt+letter works
// everywhere, a bare letter only where typing means nothing.
#include <QChar>
#include <utility>
#include <vector>

class QEvent;
class QMainWindow;
class QMenu;
class QPushButton;
class QTabWidget;

namespace velmoran::ui {

class Accelerators final {
 public:
  Accelerators(QMainWindow& window, std::vector<QPushButton*> buttons, QTabWidget* pages,
               std::vector<QMenu*> menus)
      : window_(window), buttons_(std::move(buttons)), pages_(pages), menus_(std::move(menus)) {}

  // A ShortcutOverride or KeyPress for a widget of the window: true when
  // an accelerator takes it.
  bool Filter(QEvent* event) const;

 private:
  // With `run` false it only tells whether a control would take the key.
  bool Handle(QChar letter, bool run) const;

  QMainWindow& window_;
  std::vector<QPushButton*> buttons_;
  QTabWidget* pages_;
  std::vector<QMenu*> menus_;
};

}  // namespace velmoran::ui
