/*
 * Builds the main window of a front end for a command-line compiler and connects its controls to
 * the code that composes command lines and makefiles. The constructor creates actions, controls,
 * menu, dialogs and tab order in that sequence, since buttons and menu items bind to actions that
 * must already exist, and FormCreate then loads the configuration. Check box and radio button
 * states are copied into composer_ right before a text is composed, so the widgets are the source
 * of truth for options. Most commands end in RefreshState, which composes both texts again and
 * sets what Run and Compile allow. The command line is also composed again whenever the event loop
 * goes idle, which covers a check box without a handler. Letter accelerators are served by an
 * application-wide event filter instead of the toolkit's mnemonics.
 */
#include "ui/UnitMain.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>

#include "console/launch.h"
#include "shell/files.h"
#include "shell/startup.h"
#include "ui/ExecListBox.h"
#include "ui/UnitAbout.h"
#include "ui/application.h"
#include "ui/platform.h"

namespace velmoran::ui {
namespace {

using compose::Option;
using compose::TargetButton;


// The page control's tabs are all 110 pixels wide.
class FixedTabBar final : public QTabBar {
 public:
  using QTabBar::QTabBar;

 protected:
  // The height stays whatever the style computes from font and caption; the width alone is
  // replaced, so short and long captions give equal tabs.
  QSize tabSizeHint(int index) const override {
    return {110, QTabBar::tabSizeHint(index).height()};
  }
};

// QTabWidget::setTabBar is protected, so it takes a subclass to install the fixed-width bar. Qt
// requires the bar to be set before the first page is added, which doing it in the constructor
// guarantees.
class PageControl final : public QTabWidget {
 public:
  explicit PageControl(QWidget* parent) : QTabWidget(parent) {
    auto* tabs = new FixedTabBar(this);
    setTabBar(tabs);
    tabs->setObjectName(QStringLiteral("PageControlCompilerTabs"));
  }
};

// The parent owns the new widget and deletes it. Positions count from the parent's corner:
// EditSource at 90, 16 inside GroupBoxSource at 2, 0 lies at 92, 16 on its page. Moving a group
// box therefore moves its contents with it.
template <class W>
W* Make(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* widget = new W(parent);
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

QGroupBox* MakeGroup(QWidget* parent, const char* name, int left, int top, int width, int height,
                     const char* caption) {
  auto* box = Make<QGroupBox>(parent, name, left, top, width, height);
  box->setTitle(QString::fromUtf8(caption));
  return box;
}

// Push buttons keep the given size exactly. For the other button types the width is a minimum,
// compared after the caption is set because the size hint depends on it: a check box given 97 by
// 19 with a hint 110 wide becomes 110 by 19, while a hint of 90 leaves it at 97.
template <class B>
B* MakeButton(QWidget* parent, const char* name, int left, int top, int width, int height,
              const char* caption) {
  auto* button = Make<B>(parent, name, left, top, width, height);
  button->setText(QString::fromUtf8(caption));
  if constexpr (std::is_same_v<B, QPushButton>) {
    button->setAutoDefault(true);  // Enter presses it while it has the focus
  } else {
    // The toolkit's check mark and text spacing are wider than the designed
    // sizes allow for; a caption is never cut short.
    if (button->sizeHint().width() > width) button->resize(button->sizeHint().width(), height);
  }
  return button;
}

// A label has no designed size; adjustSize derives it from the caption in the font inherited at
// that moment, so the window font must be set before any label is made.
QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const char* caption) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(QLatin1String(name));
  label->move(left, top);
  label->adjustSize();
  return label;
}

// Shows text that can be selected and copied but not changed. The interaction flags come after
// setReadOnly because that call resets them. Tab moves on to the next control instead of being
// kept by the box, so keyboard users are not caught in it.
QPlainTextEdit* MakeMemo(QWidget* parent, const char* name, int left, int top, int width,
                         int height, bool wrap) {
  auto* memo = Make<QPlainTextEdit>(parent, name, left, top, width, height);
  memo->setReadOnly(true);
  memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  memo->setFocusPolicy(Qt::StrongFocus);
  memo->setTabChangesFocus(true);
  memo->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setFont(DisplayFont());
  return memo;
}

// A button bound to an action keeps a caption of its own, follows the
// action's enabled state and runs the action on a click (QAction::trigger
// does nothing while the action is disabled).
void BindButton(QPushButton* button, QAction* action) {
  // An empty caption is filled from the action once, here: ButtonUnitBrowse is made with no text
  // and becomes "Get Units". Later caption changes of the action are not copied.
  if (button->text().isEmpty()) button->setText(action->text());
  const auto follow = [button, action] { button->setEnabled(action->isEnabled()); };
  // Called once by hand, because the changed signal reports later changes and not the state the
  // action already has. The button is the context object of the connection, so the connection ends
  // when the button is destroyed.
  follow();
  QObject::connect(action, &QAction::changed, button, follow);
  QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
}

// A menu item bound to an action shows the action's caption and picture.
void BindMenuItem(QAction* item, QAction* action) {
  // Copies everything on each change signal instead of finding out what changed. The item is a
  // QAction of its own, so setting it emits the item's changed signal and not the source's, and
  // the update cannot loop.
  const auto follow = [item, action] {
    item->setText(action->text());
    item->setIcon(action->icon());
    item->setEnabled(action->isEnabled());
  };
  follow();
  QObject::connect(action, &QAction::changed, item, follow);
  QObject::connect(item, &QAction::triggered, action, &QAction::trigger);
}

// In a radio group only the checked button is a tab stop; arrow keys still
// move between the buttons of the group.
void KeepCheckedTabStop(QRadioButton* button) {
  const auto follow = [button](bool checked) {
    button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
  };
  // Applied once for the present state, since toggled reports later changes. CreateControls checks
  // its defaults before calling this, so RadioButtonO3 starts as a tab stop while O4, O5 and O6
  // take the focus by mouse alone until checked.
  follow(button->isChecked());
  QObject::connect(button, &QRadioButton::toggled, button, follow);
}

// The letter after a single "&" of a caption, upper-cased; null when none.
QChar AcceleratorOf(const QString& caption) {
  // "M&akefile:" gives A. In "A && B &C" the doubled "&" stands for a literal one and is stepped
  // over as a pair, so the result is C. The bound i + 1 < size lets an empty caption or a trailing
  // "&" fall through to the null result without reading past the end.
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

// The five dialog filters, written as description|patterns pairs. Qt reads
// the patterns from the last parenthesised group of each entry and its "*"
// is the Windows "*.*"; the details are hidden so the descriptions read as
// given.
QStringList NameFilters(const char* pairs) {
  // "Batch Files (*.bat,*.cmd)|*.bat;*.cmd;|All Files (*)|*.*" splits into four parts and yields
  // "Batch Files (*.bat,*.cmd) (*.bat *.cmd)" and "All Files (*) (*)". A last part without a
  // partner is ignored.
  const QStringList parts = QString::fromLatin1(pairs).split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // Dropping empty parts matters for lists that end in a semicolon, such as "*.bat;*.cmd;",
    // which would otherwise gain an empty third pattern.
    QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns)
      if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    filters << parts[i] + QLatin1String(" (") + patterns.join(u' ') + u')';
  }
  return filters;
}

// title, initialName and defaultExt may be null and then leave Qt's own setting in place; filter
// must be given. The dialog belongs to owner and is used again for each opening.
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
  // Qt appends this suffix to a typed name that has none, so "Make" in SaveDialogMain becomes
  // "Make.bat". SaveDialogMake passes null, which keeps "Makefile" free of a suffix.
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

}  // namespace

// Sized in pixels like the control geometry, not in points, so the text does not outgrow the fixed
// layout when the screen's logical resolution differs.
QFont DisplayFont() {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(11);
  return font;
}

TFormMain::TFormMain(const std::string& executablePath, QWidget* parent) : QMainWindow(parent) {
  InitResources();
  setObjectName(QStringLiteral("FormMain"));
  setWindowTitle(QStringLiteral("Velmoran Version: 1.9.1.2 (BETA)"));
  // Fixed border: system menu, minimise and close, no maximise.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // Must come before CreateControls: labels, check boxes and radio buttons measure their captions
  // in the font they inherit from the window.
  setFont(WindowFont());
  // The index is padded to two digits, so picture 3 comes from image03.png and picture 11 from
  // image11.png. The list has to be filled before CreateActions and CreateMenu, which copy icons
  // out of it.
  for (std::size_t i = 0; i < ImageListMain.size(); ++i)
    ImageListMain[i] = QIcon(QStringLiteral(":/images/image%1.png").arg(i, 2, 10, QChar(u'0')));

  CreateActions();
  CreateControls();
  CreateMenu();
  CreateDialogs();
  SetTabOrder();
  // 406 is the height of the client area; the menu bar is added on top. Its size hint depends on
  // its entries, so this follows CreateMenu.
  setFixedSize(571, 406 + menuBar()->sizeHint().height());
  // A starting position for when no configuration can be loaded; otherwise FormCreate moves the
  // window to the stored place.
  move(0, 0);
  // Installed on the application because key events go to whichever child has the focus. It comes
  // after all controls and menus are made, as HandleAccelerator dereferences them without null
  // checks.
  qApp->installEventFilter(this);
  FormCreate(executablePath);
}

// The filter is taken out first, so that no key event is searched for accelerators while the rest
// of the window is being torn down.
TFormMain::~TFormMain() { qApp->removeEventFilter(this); }

void TFormMain::CreateActions() {
  struct Row {
    // A reference to the member pointer, so assigning through the row in the loop below sets the
    // window's own member.
    QAction*& action;
    const char* name;
    const char* caption;
    // Index into ImageListMain; a negative number means the action has no picture.
    int image;
    // Null when the loop is to make no connection. FileExitAction uses this, because it closes the
    // window through QWidget::close and not through a handler of this class.
    void (TFormMain::*handler)();
  };
  const Row rows[] = {
      {ActionHelpContents, "ActionHelpContents", "&Contents...", 1,
       &TFormMain::ActionHelpContentsExecute},
      {ActionHelpAbout, "ActionHelpAbout", "&About...", 0, &TFormMain::ActionHelpAboutExecute},
      {FileOpenAction, "FileOpenAction", "&Open...", 3, &TFormMain::FileOpenActionExecute},
      {FileSaveAction, "FileSaveAction", "&Save Batchfile...", 6,
       &TFormMain::FileSaveActionExecute},
      {FileExitAction, "FileExitAction", "E&xit", 2, nullptr},
      {ExportMakefileAction, "ExportMakefileAction", "&Export Makefile...", 5,
       &TFormMain::ExportMakefileActionExecute},
      {ActionCompile, "ActionCompile", "&Compile", 4, &TFormMain::CompileActionExecute},
      {ActionRun, "ActionRun", "&Run", 11, &TFormMain::ActionRunExecute},
      {ActionGetUnits, "ActionGetUnits", "Get Units", -1, &TFormMain::ActionGetUnitsExecute},
      {ActionAddUnit, "ActionAddUnit", "Add &Unit Dir", -1, &TFormMain::ActionAddUnitExecute},
      {ActionGetIncludes, "ActionGetIncludes", "Get Includes", -1,
       &TFormMain::ActionGetIncludesExecute},
      {ActionAddInclude, "ActionAddInclude", "Add Include Directory", -1,
       &TFormMain::ActionAddIncludeExecute},
  };
  for (const Row& row : rows) {
    row.action = new QAction(QString::fromLatin1(row.caption), this);
    row.action->setObjectName(QLatin1String(row.name));
    if (row.image >= 0) row.action->setIcon(ImageListMain[static_cast<std::size_t>(row.image)]);
    // The handler pointer is copied into the lambda, since the table is a local variable and is
    // gone by the time an action is triggered.
    if (row.handler)
      connect(row.action, &QAction::triggered, this,
              Guarded([this, handler = row.handler] { (this->*handler)(); }));
  }
  // Exit closes the main window, which ends the program.
  connect(FileExitAction, &QAction::triggered, this, &QWidget::close);
}

void TFormMain::CreateControls() {
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(client);
  // The same 571 by 406 that the constructor uses for the window below the menu bar; the two have
  // to change together, or the controls are cut off or leave a gap.
  client->setFixedSize(571, 406);

  // Output group.
  GroupBoxConsole = MakeGroup(client, "GroupBoxConsole", 6, 216, 559, 187, "Output Console:");
  ListBoxConsole = Make<TExecListBox>(GroupBoxConsole, "ListBoxConsole", 6, 46, 547, 135);
  ListBoxConsole->setFont(DisplayFont());
  ButtonSaveBat = MakeButton<QPushButton>(GroupBoxConsole, "ButtonSaveBat", 7, 15, 130, 25,
                                          "&Save Batchfile...");
  ButtonRun = MakeButton<QPushButton>(GroupBoxConsole, "ButtonRun", 283, 15, 130, 25, "&Run");
  ButtonCompile =
      MakeButton<QPushButton>(GroupBoxConsole, "ButtonCompile", 421, 15, 130, 25, "&Compile");
  ButtonMakefile = MakeButton<QPushButton>(GroupBoxConsole, "ButtonMakefile", 145, 15, 130, 25,
                                           "&Export Makefile...");
  // BindButton follows the enabled state but copies no icon, so the button pictures are set
  // separately here.
  ButtonSaveBat->setIcon(QIcon(QStringLiteral(":/buttons/savebat.png")));
  ButtonRun->setIcon(QIcon(QStringLiteral(":/buttons/run.png")));
  ButtonCompile->setIcon(QIcon(QStringLiteral(":/buttons/compile.png")));
  ButtonMakefile->setIcon(QIcon(QStringLiteral(":/buttons/makefile.png")));
  BindButton(ButtonSaveBat, FileSaveAction);
  BindButton(ButtonRun, ActionRun);
  BindButton(ButtonMakefile, ExportMakefileAction);
  // Connected directly instead of through BindButton, so this button does not grey out with
  // ActionCompile. CompileActionExecute checks for the source file itself and starts nothing when
  // it is missing.
  connect(ButtonCompile, &QPushButton::clicked, this,
          Guarded([this] { CompileActionExecute(); }));

  // The notebook.
  PageControlCompiler = new PageControl(client);
  PageControlCompiler->setObjectName(QStringLiteral("PageControlCompiler"));
  PageControlCompiler->setGeometry(6, 6, 559, 211);
  // Tab reaches the page tabs themselves; the notebook is no stop of its own,
  // so the last control of the showing page leads back to the output list.
  PageControlCompiler->setFocusPolicy(Qt::NoFocus);
  // A tab widget's bar is its focus proxy, and setFocusPolicy is passed on to a proxy. The two
  // calls must stay in this order; the other way round the tabs could not be reached with Tab.
  PageControlCompiler->tabBar()->setFocusPolicy(Qt::TabFocus);  // the line above reached it too
  // The sheet is made without a parent and addTab hands it to the notebook, which then owns it. A
  // page has to be added before controls are put on it, so that they inherit the window font when
  // they measure themselves. The order of the calls below is the order of the tabs.
  const auto page = [this](QWidget*& sheet, const char* name, const char* caption) {
    sheet = new QWidget;
    sheet->setObjectName(QLatin1String(name));
    PageControlCompiler->addTab(sheet, QString::fromLatin1(caption));
  };
  page(TabSheetMain, "TabSheetMain", "&Main:");
  page(TabSheetOptions, "TabSheetOptions", "&Options:");
  page(TabSheetDir, "TabSheetDir", "&Directories:");
  page(TabSheetMake, "TabSheetMake", "M&akefile:");
  page(TabSheetConfigure, "TabSheetConfigure", "Co&nfigure:");

  // Main page.
  GroupBoxSource = MakeGroup(TabSheetMain, "GroupBoxSource", 2, 0, 545, 49, "Source:");
  GroupBoxCommandline =
      MakeGroup(TabSheetMain, "GroupBoxCommandline", 2, 48, 545, 133, "The Commandline:");
  LabelSource = MakeLabel(GroupBoxSource, "LabelSource", 5, 19, "Set the source:");
  EditSource = Make<QLineEdit>(GroupBoxSource, "EditSource", 90, 16, 325, 21);
  ButtonBrowse = MakeButton<QPushButton>(GroupBoxSource, "ButtonBrowse", 430, 14, 105, 25,
                                         "&Open...");
  ButtonBrowse->setIcon(QIcon(QStringLiteral(":/buttons/open.png")));
  BindButton(ButtonBrowse, FileOpenAction);
  MemoCommandline = MakeMemo(GroupBoxCommandline, "MemoCommandline", 7, 14, 528, 113, true);

  // Options page, in creation order so later controls lie above earlier ones.
  GroupBoxTarget = MakeGroup(TabSheetOptions, "GroupBoxTarget", 0, 0, 109, 79, "Target:");
  GroupBoxAdd = MakeGroup(TabSheetOptions, "GroupBoxAdd", 2, 132, 251, 49, "Additional Flags:");
  GroupBoxFeedback =
      MakeGroup(TabSheetOptions, "GroupBoxFeedback", 114, 0, 139, 79, "Feedback:");
  GroupBoxMisc = MakeGroup(TabSheetOptions, "GroupBoxMisc", 258, 96, 289, 85, "Misc Options:");
  GroupBoxOtherTypes =
      MakeGroup(TabSheetOptions, "GroupBoxOtherTypes", 258, 0, 289, 97, "Other Output:");
  // Only a frame: the four buttons below are the page's own children.
  RadioGroupOptimize =
      MakeGroup(TabSheetOptions, "RadioGroupOptimize", 0, 78, 253, 55, "Optimizations:");
  RadioGroupOptimize->setFocusPolicy(Qt::NoFocus);
  // Placed from the page's corner, not the frame's: 96 is 18 pixels below the top of
  // RadioGroupOptimize at 78. The four buttons must be made after the frame, because later
  // siblings lie on top and a frame made last would cover them and take their clicks.
  RadioButtonO3 =
      MakeButton<QRadioButton>(TabSheetOptions, "RadioButtonO3", 6, 96, 73, 13, "i386 (-O3)");
  RadioButtonO4 =
      MakeButton<QRadioButton>(TabSheetOptions, "RadioButtonO4", 6, 114, 73, 13, "i486 (-O4)");
  RadioButtonO5 = MakeButton<QRadioButton>(TabSheetOptions, "RadioButtonO5", 84, 95, 93, 19,
                                           "Pentium (-O5)");
  RadioButtonO6 = MakeButton<QRadioButton>(TabSheetOptions, "RadioButtonO6", 84, 114, 109, 13,
                                           "Pentium Pro (-O6)");
  RadioButtonGUI =
      MakeButton<QRadioButton>(GroupBoxTarget, "RadioButtonGUI", 6, 18, 85, 13, "GUI (-CG)");
  RadioButtonConsole = MakeButton<QRadioButton>(GroupBoxTarget, "RadioButtonConsole", 6, 36, 91,
                                                13, "Console (-CC)");
  EditAdd = Make<QLineEdit>(GroupBoxAdd, "EditAdd", 7, 18, 234, 21);
  CheckBoxHints = MakeButton<QCheckBox>(GroupBoxFeedback, "CheckBoxHints", 6, 18, 109, 13,
                                        "Output Hints (-H)");
  CheckBoxWarnings = MakeButton<QCheckBox>(GroupBoxFeedback, "CheckBoxWarnings", 6, 36, 127, 13,
                                           "Output Warnings (-W)");
  CheckBoxQuiet =
      MakeButton<QCheckBox>(GroupBoxFeedback, "CheckBoxQuiet", 6, 52, 97, 19, "Quiet (-Q)");
  CheckBoxDOS = MakeButton<QCheckBox>(GroupBoxMisc, "CheckBoxDOS", 12, 18, 121, 13,
                                      "DOS filenames (-P)");
  CheckBoxMapfile = MakeButton<QCheckBox>(GroupBoxOtherTypes, "CheckBoxMapfile", 6, 36, 127, 13,
                                          "Detailed Mapfile (-GD)");
  CheckBoxObject = MakeButton<QCheckBox>(GroupBoxOtherTypes, "CheckBoxObject", 6, 52, 97, 19,
                                         "Object File (-J)");
  CheckBoxObjectCPP = MakeButton<QCheckBox>(GroupBoxOtherTypes, "CheckBoxObjectCPP", 6, 73, 133,
                                            13, "C++ Object File (-JP)");
  CheckBoxAll = MakeButton<QCheckBox>(GroupBoxOtherTypes, "CheckBoxAll", 6, 18, 109, 13,
                                      "Build All Units (-B)");

  // Directories page.
  GroupBoxUnits = MakeGroup(TabSheetDir, "GroupBoxUnits", 3, 0, 269, 181, "Units Directories:");
  GroupBoxInclude =
      MakeGroup(TabSheetDir, "GroupBoxInclude", 279, 0, 269, 181, "Include Directories:");
  ListBoxUnits = Make<QListWidget>(GroupBoxUnits, "ListBoxUnits", 9, 15, 250, 100);
  EditUnits = Make<QLineEdit>(GroupBoxUnits, "EditUnits", 8, 120, 143, 21);
  ButtonUnitsAdd = MakeButton<QPushButton>(GroupBoxUnits, "ButtonUnitsAdd", 66, 150, 133, 25,
                                           "Add &Unit Directory");
  ButtonUnitBrowse =
      MakeButton<QPushButton>(GroupBoxUnits, "ButtonUnitBrowse", 156, 120, 103, 25, "");
  ListBoxInclude = Make<QListWidget>(GroupBoxInclude, "ListBoxInclude", 9, 15, 253, 100);
  EditInclude = Make<QLineEdit>(GroupBoxInclude, "EditInclude", 8, 120, 143, 21);
  ButtonInclude = MakeButton<QPushButton>(GroupBoxInclude, "ButtonInclude", 156, 120, 103, 25,
                                          "Get Includes");
  ButtonAddIncludes = MakeButton<QPushButton>(GroupBoxInclude, "ButtonAddIncludes", 72, 150, 133,
                                              25, "Add Include Directory");
  BindButton(ButtonUnitsAdd, ActionAddUnit);
  BindButton(ButtonUnitBrowse, ActionGetUnits);
  BindButton(ButtonInclude, ActionGetIncludes);
  BindButton(ButtonAddIncludes, ActionAddInclude);

  // Makefile page.
  GroupBoxMakefile =
      MakeGroup(TabSheetMake, "GroupBoxMakefile", 2, -1, 545, 183, "Makefile Display:");
  MemoMakefile = MakeMemo(GroupBoxMakefile, "MemoMakefile", 6, 15, 531, 100, false);
  GroupBoxTargetType =
      MakeGroup(GroupBoxMakefile, "GroupBoxTargetType", 284, 117, 253, 61, "Target Type:");
  RadioButtonUnit = MakeButton<QRadioButton>(GroupBoxTargetType, "RadioButtonUnit", 12, 18, 139,
                                             13, "Compile as unit");
  RadioButtonProgram = MakeButton<QRadioButton>(GroupBoxTargetType, "RadioButtonProgram", 12, 36,
                                                115, 13, "Compile as program");
  RadioButtonDll = MakeButton<QRadioButton>(GroupBoxTargetType, "RadioButtonDll", 144, 18, 97,
                                            13, "Compile as dll");
  RadioButtonBPL = MakeButton<QRadioButton>(GroupBoxTargetType, "RadioButtonBPL", 144, 36, 103,
                                            13, "Compile as bpl");

  // Configure page.
  GroupBoxPrograms =
      MakeGroup(TabSheetConfigure, "GroupBoxPrograms", 0, 6, 385, 103, "Set Programs:");
  LabelDCC32 = MakeLabel(GroupBoxPrograms, "LabelDCC32", 6, 14, "DCC32.EXE:");
  LabelMake = MakeLabel(GroupBoxPrograms, "LabelMake", 6, 56, "MAKE.EXE:");
  EditCompiler = Make<QLineEdit>(GroupBoxPrograms, "EditCompiler", 6, 30, 259, 21);
  ButtonDCC32 = MakeButton<QPushButton>(GroupBoxPrograms, "ButtonDCC32", 272, 22, 105, 25,
                                        "Set Compiler");
  EditMake = Make<QLineEdit>(GroupBoxPrograms, "EditMake", 6, 70, 259, 21);
  ButtonSetMake = MakeButton<QPushButton>(GroupBoxPrograms, "ButtonSetMake", 272, 62, 105, 25,
                                          "Set Make");
  connect(ButtonDCC32, &QPushButton::clicked, this, Guarded([this] { ButtonDCC32Click(); }));
  connect(ButtonSetMake, &QPushButton::clicked, this, Guarded([this] { ButtonSetMakeClick(); }));

  // Default option state.
  RadioButtonConsole->setChecked(true);
  // The defaults are set before the click handlers are connected further down, so building the
  // window runs none of them. That matters because the menu and the dialogs do not exist yet.
  RadioButtonO3->setChecked(true);
  RadioButtonUnit->setChecked(true);
  CheckBoxHints->setChecked(true);
  CheckBoxWarnings->setChecked(true);
  // Radio buttons exclude each other per parent. Qt's own auto-exclusion
  // also reaches into child widgets (the optimisation buttons would clear the
  // target buttons of a group box on the same page), so each group is explicit.
  const std::initializer_list<QRadioButton*> groups[] = {
      {RadioButtonGUI, RadioButtonConsole},
      {RadioButtonO3, RadioButtonO4, RadioButtonO5, RadioButtonO6},
      {RadioButtonUnit, RadioButtonProgram, RadioButtonDll, RadioButtonBPL}};
  // A QButtonGroup is exclusive by default, and a button that belongs to one no longer takes part
  // in the per-parent auto-exclusion. A new radio button has to be added to one of these lists to
  // get both this and the tab stop rule.
  for (const auto& members : groups) {
    auto* group = new QButtonGroup(this);
    for (QRadioButton* radio : members) {
      group->addButton(radio);
      KeepCheckedTabStop(radio);
    }
  }

  // Option clicks. A check box clicks on every change of state, a radio
  // button when it becomes checked. CheckBoxDOS is left without a handler.
  const std::pair<QCheckBox*, void (TFormMain::*)()> checkClicks[] = {
      {CheckBoxHints, &TFormMain::CheckBoxHintsClick},
      {CheckBoxWarnings, &TFormMain::CheckBoxWarningsClick},
      {CheckBoxQuiet, &TFormMain::CheckBoxQuietClick},
      {CheckBoxMapfile, &TFormMain::CheckBoxMapfileClick},
      {CheckBoxObject, &TFormMain::CheckBoxObjectClick},
      {CheckBoxObjectCPP, &TFormMain::CheckBoxObjectCPPClick},
      {CheckBoxAll, &TFormMain::CheckBoxAllClick},
  };
  // The pointer is captured by value under a new name, as the structured binding refers to a local
  // table.
  for (const auto& [box, handler] : checkClicks)
    connect(box, &QCheckBox::toggled, this, Guarded([this, h = handler] { (this->*h)(); }));
  const std::pair<QRadioButton*, void (TFormMain::*)()> radioClicks[] = {
      {RadioButtonGUI, &TFormMain::UpdateActionExecute},
      {RadioButtonConsole, &TFormMain::UpdateActionExecute},
      {RadioButtonO3, &TFormMain::RadioButtonO3Click},
      {RadioButtonO4, &TFormMain::RadioButtonO4Click},
      {RadioButtonO5, &TFormMain::RadioButtonO5Click},
      {RadioButtonO6, &TFormMain::RadioButtonO6Click},
      {RadioButtonUnit, &TFormMain::RadioButtonUnitClick},
      {RadioButtonProgram, &TFormMain::RadioButtonProgramClick},
      {RadioButtonDll, &TFormMain::RadioButtonDllClick},
      {RadioButtonBPL, &TFormMain::RadioButtonBPLClick},
  };
  for (const auto& [radio, handler] : radioClicks) {
    const auto run = Guarded([this, h = handler] { (this->*h)(); });
    // Switching buttons emits toggled twice, once from the button that goes off and once from the
    // one that goes on. Going from O3 to O5 therefore runs RadioButtonO5Click once and nothing for
    // O3.
    connect(radio, &QRadioButton::toggled, this, [run](bool checked) {
      if (checked) run();
    });
  }

  // Screen readers: memos, edits and lists are named after their group box
  // or label; buttons, boxes and tabs speak their captions.
  const std::pair<QWidget*, const char*> names[] = {
      {ListBoxConsole, "Output Console:"},   {EditSource, "Set the source:"},
      {MemoCommandline, "The Commandline:"}, {EditAdd, "Additional Flags:"},
      {ListBoxUnits, "Units Directories:"},  {EditUnits, "Units Directories:"},
      {ListBoxInclude, "Include Directories:"}, {EditInclude, "Include Directories:"},
      {MemoMakefile, "Makefile Display:"},   {EditCompiler, "DCC32.EXE:"},
      {EditMake, "MAKE.EXE:"},
  };
  for (const auto& [widget, name] : names) widget->setAccessibleName(QString::fromLatin1(name));
  LabelSource->setBuddy(EditSource);
  LabelDCC32->setBuddy(EditCompiler);
  LabelMake->setBuddy(EditMake);
}

void TFormMain::CreateMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MenuMain"));
  // The item starts with an empty caption; BindMenuItem copies caption, picture and enabled state
  // at once, so source must already be a valid action. The created item is stored through the
  // reference in the member passed in.
  const auto item = [this](QMenu* menu, QAction*& action, const char* name, QAction* source) {
    action = menu->addAction(QString());
    action->setObjectName(QLatin1String(name));
    BindMenuItem(action, source);
  };
  FileMenu = bar->addMenu(QStringLiteral("&File"));
  FileMenu->setObjectName(QStringLiteral("FileMenu"));
  item(FileMenu, MenuItemSave, "MenuItemSave", FileSaveAction);
  item(FileMenu, ExportMakefile1, "ExportMakefile1", ExportMakefileAction);
  FileMenu->addSeparator()->setObjectName(QStringLiteral("N2"));
  item(FileMenu, MenuItemFileExit, "MenuItemFileExit", FileExitAction);

  MenuAction = bar->addMenu(QStringLiteral("&Actions"));
  MenuAction->setObjectName(QStringLiteral("MenuAction"));
  // Not bound to ActionCompile: its own caption and picture, always enabled.
  MenuItemCompile = MenuAction->addAction(ImageListMain[4], QStringLiteral("&Compile"));
  MenuItemCompile->setObjectName(QStringLiteral("MenuItemCompile"));
  connect(MenuItemCompile, &QAction::triggered, this,
          Guarded([this] { CompileActionExecute(); }));
  MenuAction->addSeparator()->setObjectName(QStringLiteral("N3"));
  item(MenuAction, MenuItemActionsRun, "MenuItemActionsRun", ActionRun);

  HelpMenu = bar->addMenu(QStringLiteral("&Help"));
  HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
  item(HelpMenu, MenuItemHelpContents, "MenuItemHelpContents", ActionHelpContents);
  HelpMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
  item(HelpMenu, MenuItemHelpAbout, "MenuItemHelpAbout", ActionHelpAbout);
}

void TFormMain::CreateDialogs() {
  // Each dialog is made once and kept for the life of the window, one for each purpose, so the
  // settings of one command do not affect another.
  OpenDialogMain = MakeFileDialog(this, "OpenDialogMain", false, nullptr, nullptr, "pas",
                                  "Pascal Sources (*.pas,*.pp,*.dpr)|*.pas;*.pp;*.dpr|"
                                  "All Files (*)|*.*");
  SaveDialogMain = MakeFileDialog(this, "SaveDialogMain", true, nullptr, "Make", "bat",
                                  "Batch Files (*.bat,*.cmd)|*.bat;*.cmd;|All Files (*)|*.*");
  SaveDialogMake = MakeFileDialog(this, "SaveDialogMake", true, nullptr, "Makefile", nullptr,
                                  "All Files (*)|*.*");
  // The pattern is a whole file name, so the list narrows to files of that name. The dialog still
  // accepts a typed name that does not exist, which is why SetToolPath checks the file afterwards.
  OpenDialogDCC32 = MakeFileDialog(this, "OpenDialogDCC32", false, "Set Compiler", "DCC32.EXE",
                                   nullptr, "Delphi Compiler (DCC32.EXE)|DCC32.EXE");
  OpenDialogMake = MakeFileDialog(this, "OpenDialogMake", false, "Setup Make", "MAKE.EXE",
                                  nullptr, "Borland Make (MAKE.EXE)|MAKE.EXE");
  DirDialogUnits = MakeFolderDialog(this, "DirDialogUnits");
  DirDialogInclude = MakeFolderDialog(this, "DirDialogInclude");
}

void TFormMain::SetTabOrder() {
  // One chain for the whole window. Controls on hidden pages and unchecked radio buttons are
  // listed too: Qt passes over what is not visible or takes no focus by Tab, so the chain needs no
  // change when the page or the selection changes.
  const QList<QWidget*> chain = {
      ListBoxConsole, ButtonSaveBat, ButtonRun, ButtonCompile, ButtonMakefile,
      PageControlCompiler->tabBar(),
      // Main
      EditSource, ButtonBrowse, MemoCommandline,
      // Options
      RadioButtonGUI, RadioButtonConsole, EditAdd, CheckBoxHints, CheckBoxWarnings,
      CheckBoxQuiet, CheckBoxDOS, CheckBoxMapfile, CheckBoxObject, CheckBoxObjectCPP,
      CheckBoxAll, RadioButtonO3, RadioButtonO4, RadioButtonO5, RadioButtonO6,
      // Directories
      ListBoxUnits, EditUnits, ButtonUnitsAdd, ButtonUnitBrowse, ListBoxInclude, EditInclude,
      ButtonInclude, ButtonAddIncludes,
      // Makefile
      MemoMakefile, RadioButtonUnit, RadioButtonProgram, RadioButtonDll, RadioButtonBPL,
      // Configure
      EditCompiler, ButtonDCC32, EditMake, ButtonSetMake};
  // Each call puts the second widget directly after the first, so the pairs have to be linked from
  // the front of the list; done out of order, a later call could pull apart a link made earlier.
  for (qsizetype i = 0; i + 1 < chain.size(); ++i) QWidget::setTabOrder(chain[i], chain[i + 1]);
}

void TFormMain::FormCreate(const std::string& executablePath) {
  const shell::ProgramFiles files = shell::ProgramFilesFor(executablePath);
  fIniPath_ = files.iniPath;
  helpFile_ = files.helpPath;
  // With a configuration, the tool paths and the window position come from it. Without one, the
  // user is told, the window keeps the position from the constructor, and start-up continues so
  // that the paths can be set on the Configure page.
  if (const auto config = shell::LoadConfiguration(fIniPath_)) {
    composer_.FCompilerPath = config->compilerPath;
    fMakePath_ = config->makePath;
    move(config->left, config->top);
    EditCompiler->setText(FromBytes(composer_.FCompilerPath));
    EditMake->setText(FromBytes(fMakePath_));
  } else {
    CurrentPlatform().ShowMessage(this, QMessageBox::Information,
                                  QStringLiteral("Needs Configured"),
                                  QStringLiteral("The program needs to be configured."),
                                  QMessageBox::Ok);
  }
  // The signal comes each time the event loop is about to wait, so the command line is checked
  // after every burst of input. This relies on ShowCommandLine returning early for unchanged text:
  // rewriting the box each time would cause new events, which wake the loop and bring it back
  // here.
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          Guarded([this] { AppIdle(); }));
  // Fills both text boxes and settles whether Run and Compile are available before the window is
  // first shown.
  RefreshState();
}

void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window gets further show events, for instance when it is restored after being minimised. The
  // flag limits the focus change to the first, so later ones leave the focus where the user had
  // it.
  if (firstShow_) {
    firstShow_ = false;
    ListBoxConsole->setFocus(Qt::OtherFocusReason);
  }
}

// --- composition and refresh ---------------------------------------------

void TFormMain::ReadOptionState() {
  // A reference, so the assignments land in the composer itself. Unchecked buttons are written as
  // false, which clears what an earlier read left behind. A new option needs its line here, or the
  // composer does not learn of it.
  compose::OptionState& o = composer_.Options;
  o[Option::CheckBoxAll] = CheckBoxAll->isChecked();
  o[Option::RadioButtonConsole] = RadioButtonConsole->isChecked();
  o[Option::RadioButtonGUI] = RadioButtonGUI->isChecked();
  o[Option::CheckBoxHints] = CheckBoxHints->isChecked();
  o[Option::CheckBoxWarnings] = CheckBoxWarnings->isChecked();
  o[Option::CheckBoxQuiet] = CheckBoxQuiet->isChecked();
  o[Option::CheckBoxDOS] = CheckBoxDOS->isChecked();
  o[Option::CheckBoxMapfile] = CheckBoxMapfile->isChecked();
  o[Option::CheckBoxObject] = CheckBoxObject->isChecked();
  o[Option::CheckBoxObjectCPP] = CheckBoxObjectCPP->isChecked();
  o[Option::RadioButtonO3] = RadioButtonO3->isChecked();
  o[Option::RadioButtonO4] = RadioButtonO4->isChecked();
  o[Option::RadioButtonO5] = RadioButtonO5->isChecked();
  o[Option::RadioButtonO6] = RadioButtonO6->isChecked();
  o[TargetButton::RadioButtonBPL] = RadioButtonBPL->isChecked();
  o[TargetButton::RadioButtonUnit] = RadioButtonUnit->isChecked();
  o[TargetButton::RadioButtonDll] = RadioButtonDll->isChecked();
  o[TargetButton::RadioButtonProgram] = RadioButtonProgram->isChecked();
}

void TFormMain::ShowCommandLine(const std::string& line) {
  // Rewriting an unchanged text would reset the box's scroll position and
  // any selection in it.
  if (line == commandLine_) return;
  // The bytes are kept beside the displayed text because FileSaveActionExecute writes commandLine_
  // to disk, and the comparison above needs the previous value. Both must be updated together.
  commandLine_ = line;
  MemoCommandline->setPlainText(FromBytes(line));
}

void TFormMain::ShowMakefile(const std::vector<std::string>& lines) {
  // Kept for ExportMakefileActionExecute, which writes these lines and not the text of the box.
  // Line breaks go between lines, with none after the last: two lines give one break, and an empty
  // list clears the box.
  makefileLines_ = lines;
  QString text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += u'\n';
    text += FromBytes(lines[i]);
  }
  MemoMakefile->setPlainText(text);
}

// The options are read first; otherwise the text would show the state of the widgets at the
// previous read.
void TFormMain::BuildCommandLine() {
  ReadOptionState();
  ShowCommandLine(composer_.BuildCommandLine());
}

void TFormMain::BuildMakefile() {
  ReadOptionState();
  ShowMakefile(composer_.BuildMakefile());
}

// Does the work of BuildCommandLine and BuildMakefile in one pass and also settles the target path
// and which actions are available. Commands call it last, so that it sees what they changed.
void TFormMain::RefreshState() {
  ReadOptionState();
  const shell::Refresh refresh = shell::RefreshState(composer_);
  ShowCommandLine(refresh.commandLine);
  ShowMakefile(refresh.makefile);
  fTargetExe_ = refresh.targetExe;
  // The bound Run button and menu item follow through the action's changed signal. The compile
  // button and its menu item are not bound to ActionCompile and stay enabled.
  ActionRun->setEnabled(refresh.runAvailable);
  ActionCompile->setEnabled(refresh.compileAvailable);
}

// Limited to the command line. ShowMakefile rewrites its box on every call, so adding it here
// would reset the user's scroll position and selection each time the program goes idle.
void TFormMain::AppIdle() { BuildCommandLine(); }

// --- commands --------------------------------------------------------------

void TFormMain::FileOpenActionExecute() {
  // Without a choice the optional is empty, and the source path and its box keep their old values.
  // RefreshState runs either way.
  if (const auto chosen = CurrentPlatform().ExecFileDialog(*OpenDialogMain)) {
    composer_.FSourcePath = ToBytes(*chosen);
    EditSource->setText(*chosen);
    BuildCommandLine();
    BuildMakefile();
  }
  RefreshState();
}

void TFormMain::FileSaveActionExecute() {
  // Writes the line as last shown, taken from commandLine_ and not read back from the box, so it
  // is not composed anew here.
  if (const auto chosen = CurrentPlatform().ExecFileDialog(*SaveDialogMain))
    shell::SaveFileReplacing(ToBytes(*chosen), commandLine_);
  RefreshState();
}

void TFormMain::ExportMakefileActionExecute() {
  if (const auto chosen = CurrentPlatform().ExecFileDialog(*SaveDialogMake)) {
    const QFileInfo target(*chosen);
    // Evaluated from left to right. A name that does not exist needs no question, and neither does
    // a directory, as it is no file to overwrite. The message appears for an existing file, and an
    // answer other than Yes leaves that file as it is.
    const bool replace =
        !target.exists() || target.isDir() ||
        CurrentPlatform().ShowMessage(nullptr, QMessageBox::Warning, QStringLiteral("File Exists"),
                                      QStringLiteral("The file already exists. Overwrite the file?"),
                                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (replace) shell::SaveFileReplacing(ToBytes(*chosen), compose::MakefileBytes(makefileLines_));
  }
  RefreshState();
}

void TFormMain::CompileActionExecute() {
  // If the source file does not exist, the old output stays in the list and nothing is started;
  // RefreshState runs in both cases.
  if (shell::FileExistsDated(composer_.FSourcePath)) {
    ListBoxConsole->Clear();
    // Composes anew from the present widget states before FParams is handed to the run below.
    BuildCommandLine();
    ListBoxConsole->RunRedirected(
        composer_.FCompilerPath, composer_.FParams, ListBoxConsole->Items(),
        [this](pid_t process, const std::string& line) { ConsoleLineAdded(process, line); });
  }
  RefreshState();
}

// The callback CompileActionExecute passes to RunRedirected. Neither the process nor the line is
// needed, because the list's own Items() was handed over along with it.
void TFormMain::ConsoleLineAdded(pid_t, const std::string&) { ListBoxConsole->Update(); }

void TFormMain::ActionRunExecute() {
  // Worked out again from the present source path instead of relying on fTargetExe_, and checked
  // on disk, since the file may have been deleted after the last RefreshState. If it is gone, Run
  // is switched off and nothing starts.
  const std::string target = shell::TargetExeFor(composer_.FSourcePath);
  if (!shell::FileExistsDated(target)) {
    ActionRun->setEnabled(false);
    return;
  }
  ActionRun->setEnabled(true);
  // Started by its exact path, never by splitting a command line at blanks,
  // and by the name the compiler really wrote (Hello.exe for Hello.EXE).
  const std::string found = shell::ResolveLetterCase(target);
  // Made absolute so that starting the program does not depend on a search path: a bare
  // "Hello.exe" would be looked up there and not in the source's folder.
  const std::string path = ToBytes(QFileInfo(FromBytes(found)).absoluteFilePath());
  const std::vector<std::string> argv = console::PlanDetachedStart(path, console::SystemLaunchHost());
  QStringList arguments;
  // The first entry is the program to start and the rest are its arguments, so three entries give
  // one program and two arguments. The plan must hold at least one entry, as argv[0] is read
  // without a check.
  for (std::size_t i = 1; i < argv.size(); ++i) arguments << FromBytes(argv[i]);
  CurrentPlatform().StartDetached(FromBytes(argv[0]), arguments);
}

bool TFormMain::SetToolPath(QFileDialog* dialog, std::string& field, QLineEdit* edit,
                            const char* key) {
  const auto chosen = CurrentPlatform().ExecFileDialog(*dialog);
  // The choice is tested before anything is changed: on a cancelled dialog or a missing file the
  // field, the edit box and the stored setting all keep their old values. Otherwise the three are
  // updated together, so the path is kept without a separate save step.
  if (!chosen || !shell::FileExistsDated(ToBytes(*chosen))) return false;
  field = ToBytes(*chosen);
  edit->setText(*chosen);
  shell::StoreToolPath(fIniPath_, key, field);
  return true;
}

void TFormMain::ButtonDCC32Click() {
  // The composer's own field is passed by reference, so the RefreshState below already works with
  // the new path.
  SetToolPath(OpenDialogDCC32, composer_.FCompilerPath, EditCompiler, "DCC32");
  RefreshState();
}

void TFormMain::ButtonSetMakeClick() {
  SetToolPath(OpenDialogMake, fMakePath_, EditMake, "MAKE");
  RefreshState();
}

void TFormMain::PickFolder(QFileDialog* dialog, QLineEdit* edit) {
  if (const auto chosen = CurrentPlatform().ExecFileDialog(*dialog)) {
    // Fills the edit box and no more. The folder joins the list and the composer when the matching
    // add action runs, which leaves room to edit the text first.
    edit->setText(*chosen);
    dialog->setDirectory(*chosen);  // the next opening starts there
  }
}

void TFormMain::AddDirectory(QListWidget* list, QLineEdit* edit,
                             void (compose::Composer::*add)(std::string)) {
  // The list box is for display; texts are composed from what composer_ holds. The same text goes
  // to both so that they agree, and add selects whether it counts as a unit or an include
  // directory.
  list->addItem(edit->text());
  (composer_.*add)(ToBytes(edit->text()));
  RefreshState();
}

void TFormMain::ActionGetUnitsExecute() { PickFolder(DirDialogUnits, EditUnits); }

void TFormMain::ActionAddUnitExecute() {
  AddDirectory(ListBoxUnits, EditUnits, &compose::Composer::AddUnitDirectory);
}

void TFormMain::ActionGetIncludesExecute() {
  // This one opens centred on the screen rather than over the window.
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    const QSize size = DirDialogInclude->size();
    // Example: a free area of 1920 by 1040 at 0, 0 has its centre at 959, 519, so a dialog of 640
    // by 480 goes to 639, 279. The area excludes task bars, and it is measured anew for each
    // opening because the window may have moved to another screen.
    DirDialogInclude->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
  }
  PickFolder(DirDialogInclude, EditInclude);
}

void TFormMain::ActionAddIncludeExecute() {
  AddDirectory(ListBoxInclude, EditInclude, &compose::Composer::AddIncludeDirectory);
}

void TFormMain::ActionHelpContentsExecute() {
  // fromLocalFile builds a proper file URL; parsing the path as a URL would misread names
  // containing characters such as "#" or "%".
  CurrentPlatform().OpenUrl(QUrl::fromLocalFile(FromBytes(helpFile_)));
}

void TFormMain::ActionHelpAboutExecute() {
  // The dialog lives on the stack, so ExecDialog must be finished with it when it returns.
  TFormAbout about(this);
  CurrentPlatform().ExecDialog(about);
}

// --- keyboard --------------------------------------------------------------

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // As an application filter this sees every event of the program, so the cheap type test comes
  // first. Qt sends ShortcutOverride before the KeyPress of the same key: the first pass asks
  // whether an accelerator matches, the second one runs it.
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
  auto* widget = qobject_cast<QWidget*>(watched);
  // Keys meant for other windows, such as the dialogs, pass through, as do events sent to objects
  // that are not widgets.
  if (!widget || widget->window() != this) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // The keypad flag is dropped so that digits typed there count like those of the main row.
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  const bool letterKey = (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) ||
                         (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9);
  if (!letterKey) return false;
  if (modifiers != Qt::AltModifier) {
    // A bare letter is an accelerator only where typing means nothing.
    const QWidget* focus = QApplication::focusWidget();
    // With a button or the tab bar focused, a bare R works like Alt+R. In an edit box it is typed
    // as usual, and combinations with Shift or Ctrl are left to Qt wherever the focus is.
    if (modifiers != Qt::NoModifier ||
        !(qobject_cast<const QAbstractButton*>(focus) || qobject_cast<const QTabBar*>(focus)))
      return false;
  }
  // Qt's key codes for letters and digits equal their upper-case character codes whatever the case
  // typed, so the result can be compared directly with AcceleratorOf.
  const QChar letter(static_cast<char16_t>(key->key()));
  if (type == QEvent::ShortcutOverride) {
    // Claim the key so the toolkit's own mnemonic shortcuts do not compete;
    // the key press that follows is handled below.
    if (!HandleAccelerator(letter, false)) return false;
    // An accepted override makes Qt deliver the key as an ordinary press instead of trying its
    // shortcuts. Returning true keeps the focus widget from handling the override as well.
    event->accept();
    return true;
  }
  // When nothing matches, false lets the press continue to the focus widget.
  return HandleAccelerator(letter, true);
}

// Looks for the letter in the output buttons, the tabs, the showing page and the menus, and stops
// at the first match. The letter A thus selects the "M&akefile:" tab before the "&Actions" menu is
// considered, while F gets through to "&File". With run false the same search has no effects, so
// both passes of eventFilter must find the same match; keep side effects behind run.
bool TFormMain::HandleAccelerator(QChar letter, bool run) {
  // Disabled or hidden buttons are passed over and the search goes on, so their letter can still
  // reach a later match.
  const auto usable = [](const QWidget* w) { return w->isVisible() && w->isEnabled(); };
  for (QPushButton* button : {ButtonSaveBat, ButtonRun, ButtonCompile, ButtonMakefile}) {
    if (usable(button) && AcceleratorOf(button->text()) == letter) {
      // click() emits the same signal as a mouse click, so the bound action runs with its usual
      // enabled check.
      if (run) button->click();
      return true;
    }
  }
  for (int i = 0; i < PageControlCompiler->count(); ++i) {
    if (PageControlCompiler->isTabEnabled(i) &&
        AcceleratorOf(PageControlCompiler->tabText(i)) == letter) {
      if (run) {
        // The focus goes to the tab bar after the page change, and since eventFilter accepts bare
        // letters there, the next accelerator needs no Alt.
        PageControlCompiler->setCurrentIndex(i);
        PageControlCompiler->tabBar()->setFocus(Qt::ShortcutFocusReason);
      }
      return true;
    }
  }
  if (QWidget* page = PageControlCompiler->currentWidget()) {
    // The search is recursive, so buttons inside the page's group boxes are found too. Captions
    // without "&" give the null character, which equals no letter or digit.
    for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
      if (!usable(button) || AcceleratorOf(button->text()) != letter) continue;
      if (run) {
        // Check boxes and radio buttons take the focus before they are clicked, so arrow keys and
        // Space carry on from there; push buttons leave the focus where it was.
        if (!qobject_cast<QPushButton*>(button)) button->setFocus(Qt::ShortcutFocusReason);
        button->click();
      }
      return true;
    }
  }
  for (QMenu* menu : {FileMenu, MenuAction, HelpMenu}) {
    if (AcceleratorOf(menu->title()) == letter) {
      // Activating the menu's entry in the bar opens it, so that an item can be chosen next; no
      // command runs yet.
      if (run) menuBar()->setActiveAction(menu->menuAction());
      return true;
    }
  }
  return false;
}

}  // namespace velmoran::ui
