#include "ui/window/controls.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QFont>
#include <QPointer>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStringList>
#include <QTabBar>

#include "ui/application.h"
#include "ui/text/text_view.h"

namespace velmoran::ui {
namespace {

// The page control's tabs are all 110 pixels wide, as long as five of them
// share the bar; more share the five tabs' width evenly, so every tab shows
// without scrolling.
class FixedTabBar final : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  QSize tabSizeHint(int index) const override {
    constexpr int kDesignedTabs = 5;
    const int width = count() <= kDesignedTabs ? 110 : 110 * kDesignedTabs / count();
    return {width, QTabBar::tabSizeHint(index).height()};
  }
};

// The five dialog filters, written as description|patterns pairs. Qt reads
// the patterns from the last parenthesised group of each entry and its "*"
// is the Windows "*.*"; the details are hidden so the descriptions read as
// given.
QStringList NameFilters(const char* pairs) {
  const QStringList parts = QString::fromLatin1(pairs).split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns)
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    filters << parts[i] + QLatin1String(" (") + patterns.join(u' ') + u')';
  }
  return filters;
}

class CompactIndicators final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    switch (metric) {
      case PM_IndicatorWidth:
      case PM_IndicatorHeight:
      case PM_ExclusiveIndicatorWidth:
      case PM_ExclusiveIndicatorHeight:
        return 13;
      case PM_CheckBoxLabelSpacing:
      case PM_RadioButtonLabelSpacing:
        return 4;
      default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};

}  // namespace

QStyle* CompactIndicatorStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    // Built on the style in use, which -style on the command line may have chosen.
    style = new CompactIndicators(QApplication::style()->name());
    style->setParent(qApp);
  }
  return style;
}

PageControl::PageControl(QWidget* parent) : QTabWidget(parent) {
  auto* tabs = new FixedTabBar(this);
  setTabBar(tabs);
  tabs->setObjectName(QStringLiteral("PageControlCompilerTabs"));
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, int left, int top, int width, int height,
                     const char* caption) {
  auto* box = Make<QGroupBox>(parent, name, left, top, width, height);
  box->setTitle(QString::fromUtf8(caption));
  return box;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const char* caption) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(QLatin1String(name));
  label->move(left, top);
  label->adjustSize();
  return label;
}

TextView* MakeMemo(QWidget* parent, const char* name, int left, int top, int width, int height, bool wrap) {
  auto* memo = Make<TextView>(parent, name, left, top, width, height);
  memo->SetWrap(wrap ? TextView::Wrap::WidgetWidth : TextView::Wrap::None);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Fixed-pitch text needs no shaping: laying out the lines in sight then
  // costs a fraction of what shaping them would, and it looks the same.
  QFont font = DisplayFont();
  font.setStyleStrategy(QFont::PreferNoShaping);
  memo->setFont(font);
  return memo;
}

void BindButton(QPushButton* button, QAction* action) {
  if (button->text().isEmpty()) button->setText(action->text());
  const auto follow = [button, action] { button->setEnabled(action->isEnabled()); };
  follow();
  QObject::connect(action, &QAction::changed, button, follow);
  QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
}

void BindMenuItem(QAction* item, QAction* action) {
  const auto follow = [item, action] {
    item->setText(action->text());
    item->setIcon(action->icon());
    item->setEnabled(action->isEnabled());
  };
  follow();
  QObject::connect(action, &QAction::changed, item, follow);
  QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
}

void KeepCheckedTabStop(QRadioButton* button) {
  const auto follow = [button](bool checked) {
    button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
  };
  follow(button->isChecked());
  QObject::connect(button, &QRadioButton::toggled, button, follow);
}

QFileDialog* MakeFileDialog(QWidget* owner, const char* name, bool save, const char* title,
                            const char* initialName, const char* defaultExt, const char* filter) {
  auto* dialog = new QFileDialog(owner);
  dialog->setObjectName(QLatin1String(name));
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The commands make their own checks: no existence requirement, no
  // overwrite question from the dialog.
  dialog->setFileMode(QFileDialog::AnyFile);
  dialog->setOption(QFileDialog::DontConfirmOverwrite);
  dialog->setOption(QFileDialog::HideNameFilterDetails);
  if (title) dialog->setWindowTitle(QString::fromLatin1(title));
  if (defaultExt) dialog->setDefaultSuffix(QString::fromLatin1(defaultExt));
  dialog->setNameFilters(NameFilters(filter));
  if (initialName) dialog->selectFile(QString::fromLatin1(initialName));
  return dialog;
}

QFileDialog* MakeFolderDialog(QWidget* owner, const char* name) {
  auto* dialog = new QFileDialog(owner);
  dialog->setObjectName(QLatin1String(name));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  return dialog;
}

}  // namespace velmoran::ui
