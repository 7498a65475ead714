#pragma once
// The main window's building blocks: controls made at their designed place
// with their objectName, buttons and menu items bound to actions, and the
// file and folder dialogs.
#include <QPushButton>
#include <QString>
#include <QTabWidget>
#include <type_traits>

class QAction;
class QFileDialog;
class QGroupBox;
class QLabel;
class QRadioButton;
class QStyle;

namespace velmoran::ui {

class TextView;

// The notebook: its tab bar, named PageControlCompilerTabs, has tabs 110
// pixels wide.
class PageControl final : public QTabWidget {
 public:
  explicit PageControl(QWidget* parent);
};

// The application's style with a 13-pixel check mark and radio mark and a
// 4-pixel gap before the caption, so that each caption fits its check box or
// radio button at the designed width. Owned by the application.
QStyle* CompactIndicatorStyle();

template <class W>
W* Make(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* widget = new W(parent);
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

template <class B>
B* MakeButton(QWidget* parent, const char* name, int left, int top, int width, int height,
              const char* caption) {
  auto* button = Make<B>(parent, name, left, top, width, height);
  button->setText(QString::fromUtf8(caption));
  if constexpr (std::is_same_v<B, QPushButton>) {
    button->setAutoDefault(true);  // Enter presses it while it has the focus
  } else {
    // The designed sizes leave room for the classic 13-pixel mark and a
    // narrow gap, not for the toolkit's wider ones.
    button->setStyle(CompactIndicatorStyle());
  }
  return button;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, int left, int top, int width, int height,
                     const char* caption);
// Labels size themselves to their text, so only their place is given.
QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const char* caption);
// A read-only display of generated text in the fixed-pitch font.
TextView* MakeMemo(QWidget* parent, const char* name, int left, int top, int width,
                         int height, bool wrap);

// A button bound to an action keeps a caption of its own, follows the
// action's enabled state and runs the action on a click (QAction::trigger
// does nothing while the action is disabled).
void BindButton(QPushButton* button, QAction* action);
// A menu item bound to an action shows the action's caption and picture.
void BindMenuItem(QAction* item, QAction* action);
// In a radio group only the checked button is a tab stop; arrow keys still
// move between the buttons of the group.
void KeepCheckedTabStop(QRadioButton* button);

// A long-lived file dialog; `filter` is written as description|patterns
// pairs. The commands make their own checks, so the dialog asks nothing.
QFileDialog* MakeFileDialog(QWidget* owner, const char* name, bool save, const char* title,
                            const char* initialName, const char* defaultExt, const char* filter);
QFileDialog* MakeFolderDialog(QWidget* owner, const char* name);

}  // namespace velmoran::ui
