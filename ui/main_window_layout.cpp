// The main window's construction: its controls, actions, menu and dialogs,
// with their places, captions, default states, tab order and bindings.
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <map>

#include "ui/application.h"
#include "ui/controls.h"
#include "ui/folder_list_editor.h"
#include "ui/main_window.h"
#include "ui/output_list.h"
#include "ui/pictures.h"

namespace velmoran::ui {
namespace {

using compose::Option;
using compose::TargetButton;

// The twelve pictures of the menu and the actions.
QIcon ImageListMain(int index) {
  return PictureIcon(QStringLiteral(":/images/image%1.png").arg(index, 2, 10, QChar(u'0')));
}

// The option controls of the Options and Makefile pages in creation order:
// the option each stands for, its parent, place, caption, and whether a
// click refreshes at once. CheckBoxDOS is the one without a handler; its
// state shows at the next idle moment or refresh.
struct OptionRow {
  std::variant<Option, TargetButton> option;
  bool radio;
  const char* parent;
  const char* name;
  int left, top, width, height;
  const char* caption;
  bool refreshes;
};

constexpr const char* kOptions = "TabSheetOptions";
const OptionRow kOptionRows[] = {
    {Option::I386, true, kOptions, "RadioButtonO3", 6, 96, 73, 13, "i386 (-O3)", true},
    {Option::I486, true, kOptions, "RadioButtonO4", 6, 114, 73, 13, "i486 (-O4)", true},
    {Option::Pentium, true, kOptions, "RadioButtonO5", 84, 95, 93, 19, "Pentium (-O5)",
     true},
    {Option::PentiumPro, true, kOptions, "RadioButtonO6", 84, 114, 109, 13,
     "Pentium Pro (-O6)", true},
    {Option::Gui, true, "GroupBoxTarget", "RadioButtonGUI", 6, 18, 85, 13,
     "GUI (-CG)", true},
    {Option::Console, true, "GroupBoxTarget", "RadioButtonConsole", 6, 36, 91, 13,
     "Console (-CC)", true},
    {Option::Hints, false, "GroupBoxFeedback", "CheckBoxHints", 6, 18, 109, 13,
     "Output Hints (-H)", true},
    {Option::Warnings, false, "GroupBoxFeedback", "CheckBoxWarnings", 6, 36, 127, 13,
     "Output Warnings (-W)", true},
    {Option::Quiet, false, "GroupBoxFeedback", "CheckBoxQuiet", 6, 52, 97, 19,
     "Quiet (-Q)", true},
    {Option::DosFileNames, false, "GroupBoxMisc", "CheckBoxDOS", 12, 18, 121, 13,
     "DOS filenames (-P)", false},
    {Option::DetailedMapFile, false, "GroupBoxOtherTypes", "CheckBoxMapfile", 6, 36, 127, 13,
     "Detailed Mapfile (-GD)", true},
    {Option::ObjectFile, false, "GroupBoxOtherTypes", "CheckBoxObject", 6, 52, 97, 19,
     "Object File (-J)", true},
    {Option::CppObjectFile, false, "GroupBoxOtherTypes", "CheckBoxObjectCPP", 6, 73, 133, 13,
     "C++ Object File (-JP)", true},
    {Option::BuildAll, false, "GroupBoxOtherTypes", "CheckBoxAll", 6, 18, 109, 13,
     "Build All Units (-B)", true},
    {TargetButton::Unit, true, "GroupBoxTargetType", "RadioButtonUnit", 12, 18, 139,
     13, "Compile as unit", true},
    {TargetButton::Program, true, "GroupBoxTargetType", "RadioButtonProgram", 12, 36,
     115, 13, "Compile as program", true},
    {TargetButton::Dll, true, "GroupBoxTargetType", "RadioButtonDll", 144, 18, 97, 13,
     "Compile as dll", true},
    {TargetButton::Bpl, true, "GroupBoxTargetType", "RadioButtonBPL", 144, 36, 103,
     13, "Compile as bpl", true},
};

}  // namespace

MainWindow::MainWindow(const std::string& executablePath, QWidget* parent)
    : QMainWindow(parent) {
  InitResources();
  setObjectName(QStringLiteral("FormMain"));
  setWindowTitle(QStringLiteral("Velmoran Version: 1.9.1.2 (BETA)"));
  // System menu, minimise, maximise and close.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  setFont(WindowFont());

  CreateActions();
  CreateControls();
  CreateOptionControls();
  CreateProjectKeeping();
  NameForScreenReaders();
  CreateMenu();
  AssignShortcuts();
  SetTabOrder();
  AllowResizing();
  move(0, 0);
  qApp->installEventFilter(this);
  // A source file can be dropped anywhere on the window (see FilterFileDrop).
  setAcceptDrops(true);
  ReadConfiguration(executablePath);
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  // An edit in place still open ends as its list goes, after our members.
  delete unitsEditor_;
  delete includeEditor_;
  WithdrawExportQuestion();
  EndTargetQuestion();
  // Before the Wine server goes: the run's programs may live in it.
  try {
    listBoxConsole_->FinishRun();
  } catch (...) {
  }
}

QAction* MainWindow::ActionNamed(const char* name) const {
  return findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

void MainWindow::CreateActions() {
  struct Row {
    const char* name;
    const char* caption;
    int image;
    void (MainWindow::*command)();
  };
  const Row rows[] = {
      {"ActionHelpContents", "&Contents...", 1, &MainWindow::ShowHelp},
      {"ActionHelpAbout", "&About...", 0, &MainWindow::ShowAbout},
      {"FileOpenAction", "&Open...", 3, &MainWindow::OpenSource},
      {"FileSaveAction", "&Save Batchfile...", 6, &MainWindow::SaveBatchFile},
      {"FileExitAction", "E&xit", 2, nullptr},
      {"ExportMakefileAction", "&Export Makefile...", 5, &MainWindow::ExportMakefile},
      {"ActionCompile", "&Compile", 4, &MainWindow::Compile},
      {"ActionRun", "&Run", 11, &MainWindow::Run},
      {"ActionGetUnits", "Get Units", -1, &MainWindow::PickUnitDirectory},
      {"ActionAddUnit", "Add &Unit Dir", -1, &MainWindow::AddUnitDirectory},
      {"ActionGetIncludes", "Get Includes", -1, &MainWindow::PickIncludeDirectory},
      {"ActionAddInclude", "Add Include Directory", -1, &MainWindow::AddIncludeDirectory},
  };
  for (const Row& row : rows) {
    auto* action = new QAction(QString::fromLatin1(row.caption), this);
    action->setObjectName(QLatin1String(row.name));
    if (row.image >= 0) action->setIcon(ImageListMain(row.image));
    if (row.command)
      connect(action, &QAction::triggered, this,
              Guarded([this, command = row.command] { (this->*command)(); }));
  }
  // F8 and Shift+F8 walk the messages that have a location.
  const std::pair<const char*, int> steps[] = {{"ActionNextMessage", 1}, {"ActionPreviousMessage", -1}};
  for (const auto& [name, step] : steps) {
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(step > 0 ? QKeySequence(Qt::Key_F8) : QKeySequence(Qt::SHIFT | Qt::Key_F8));
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, Guarded([this, step = step] { GoToMessage(step); }));
  }
  // F1: help on the notebook page showing.
  auto* helpPage = new QAction(this);
  helpPage->setObjectName(QStringLiteral("ActionHelpPage"));
  helpPage->setShortcut(QKeySequence(Qt::Key_F1));
  helpPage->setShortcutContext(Qt::WindowShortcut);
  addAction(helpPage);
  connect(helpPage, &QAction::triggered, this, Guarded([this] { ShowHelpForPage(); }));
  // Stop: only while a run lasts; Escape works wherever the focus is.
  actionStop_ = new QAction(QStringLiteral("&Stop"), this);
  actionStop_->setObjectName(QStringLiteral("ActionStop"));
  actionStop_->setShortcut(QKeySequence(Qt::Key_Escape));
  actionStop_->setShortcutContext(Qt::WindowShortcut);
  actionStop_->setEnabled(false);
  addAction(actionStop_);
  connect(actionStop_, &QAction::triggered, this, [this] { StopCompile(); });
  actionCompile_ = ActionNamed("ActionCompile");
  actionRun_ = ActionNamed("ActionRun");
  // Exit closes the main window, which ends the program.
  connect(ActionNamed("FileExitAction"), &QAction::triggered, this, &QWidget::close);
}

void MainWindow::CreateControls() {
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(client);
  client->setMinimumSize(kDesignedClientSize);

  // Output group.
  auto* groupBoxConsole =
      MakeGroup(client, "GroupBoxConsole", 6, 216, 559, 187, "Output Console:");
  listBoxConsole_ = Make<OutputList>(groupBoxConsole, "ListBoxConsole", 6, 46, 547, 135);
  listBoxConsole_->setFont(DisplayFont());
  listBoxConsole_->SetSideways(true);
  // A failure while a compile's lines are shown goes to the error box at once.
  listBoxConsole_->SetRunFailureHandler(ShowException);
  // Double-click or Enter on a message opens its file at its line.
  connect(listBoxConsole_, &QAbstractItemView::activated, this,
          [this](const QModelIndex& index) { Guarded([&] { OpenMessage(index.row()); })(); });
  // The last run's summary sits in the free end of the group's title row,
  // so no control moves and the list holds only the compiler's lines.
  labelSummary_ = new QLabel(groupBoxConsole);
  labelSummary_->setObjectName(QStringLiteral("LabelSummary"));
  labelSummary_->setGeometry(120, 0, 431, 14);
  labelSummary_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  labelSummary_->setAccessibleDescription(QStringLiteral("Summary of the last compile"));
  struct ButtonRow {
    const char* name;
    int left;
    const char* caption;
    const char* picture;
    const char* action;  // none: Compile, which runs whether ActionCompile is enabled or not
  };
  // In accelerator order.
  const ButtonRow buttons[] = {
      {"ButtonSaveBat", 7, "&Save Batchfile...", "savebat", "FileSaveAction"},
      {"ButtonRun", 283, "&Run", "run", "ActionRun"},
      {"ButtonCompile", 421, "&Compile", "compile", nullptr},
      {"ButtonMakefile", 145, "&Export Makefile...", "makefile", "ExportMakefileAction"},
  };
  for (const ButtonRow& row : buttons) {
    auto* button = MakeButton<QPushButton>(groupBoxConsole, row.name, row.left, 15, 130, 25,
                                           row.caption);
    button->setIcon(PictureIcon(QStringLiteral(":/buttons/%1.png").arg(QLatin1String(row.picture))));
    outputButtons_.push_back(button);
  }
  for (std::size_t i = 0; i < std::size(buttons); ++i) {
    if (buttons[i].action)
      BindButton(outputButtons_[i], ActionNamed(buttons[i].action));
    else
      connect(outputButtons_[i], &QPushButton::clicked, this, Guarded([this] { Compile(); }));
  }

  // The notebook.
  pageControlCompiler_ = new PageControl(client);
  pageControlCompiler_->setObjectName(QStringLiteral("PageControlCompiler"));
  pageControlCompiler_->setGeometry(6, 6, 559, 211);
  // Tab reaches the page tabs themselves; the notebook is no stop of its own,
  // so the last control of the showing page leads back to the output list.
  pageControlCompiler_->setFocusPolicy(Qt::NoFocus);
  pageControlCompiler_->tabBar()->setFocusPolicy(Qt::TabFocus);  // the line above reached it too
  const auto page = [this](const char* name, const char* caption) {
    auto* sheet = new QWidget;
    sheet->setObjectName(QLatin1String(name));
    pageControlCompiler_->addTab(sheet, QString::fromLatin1(caption));
    return sheet;
  };
  QWidget* tabSheetMain = page("TabSheetMain", "&Main:");
  QWidget* tabSheetOptions = page("TabSheetOptions", "&Options:");
  QWidget* tabSheetDir = page("TabSheetDir", "&Directories:");
  QWidget* tabSheetMake = page("TabSheetMake", "M&akefile:");
  QWidget* tabSheetConfigure = page("TabSheetConfigure", "Co&nfigure:");
  QWidget* tabSheetBuild = page("TabSheetBuild", "&Build:");
  CreateBuildPage(tabSheetBuild);

  // Main page.
  auto* groupBoxSource = MakeGroup(tabSheetMain, "GroupBoxSource", 2, 0, 545, 49, "Source:");
  // The arguments Run hands the program sit between the source and the
  // command line, which gives up the room.
  auto* groupBoxRunArguments =
      MakeGroup(tabSheetMain, "GroupBoxRunArguments", 2, 49, 545, 41, "Run Arguments:");
  editRunArguments_ = Make<QLineEdit>(groupBoxRunArguments, "EditRunArguments", 7, 15, 528, 21);
  connect(editRunArguments_, &QLineEdit::textChanged, this,
          [this](const QString& text) { runArguments_ = ToBytes(text); });
  auto* groupBoxCommandline =
      MakeGroup(tabSheetMain, "GroupBoxCommandline", 2, 90, 545, 91, "The Commandline:");
  auto* labelSource = MakeLabel(groupBoxSource, "LabelSource", 5, 19, "Set the source:");
  editSource_ = Make<QLineEdit>(groupBoxSource, "EditSource", 90, 16, 325, 21);
  labelSource->setBuddy(editSource_);
  auto* buttonBrowse =
      MakeButton<QPushButton>(groupBoxSource, "ButtonBrowse", 430, 14, 105, 25, "&Open...");
  buttonBrowse->setIcon(PictureIcon(u":/buttons/open.png"));
  BindButton(buttonBrowse, ActionNamed("FileOpenAction"));
  memoCommandline_ = MakeMemo(groupBoxCommandline, "MemoCommandline", 7, 14, 528, 71, true);

  // Options page: the frames here, the option controls in their table.
  MakeGroup(tabSheetOptions, "GroupBoxTarget", 0, 0, 109, 79, "Target:");
  auto* groupBoxAdd =
      MakeGroup(tabSheetOptions, "GroupBoxAdd", 2, 132, 251, 49, "Additional Flags:");
  MakeGroup(tabSheetOptions, "GroupBoxFeedback", 114, 0, 139, 79, "Feedback:");
  MakeGroup(tabSheetOptions, "GroupBoxMisc", 258, 96, 289, 85, "Misc Options:");
  MakeGroup(tabSheetOptions, "GroupBoxOtherTypes", 258, 0, 289, 97, "Other Output:");
  // Only a frame: the four optimisation buttons are the page's own children.
  MakeGroup(tabSheetOptions, "RadioGroupOptimize", 0, 78, 253, 55, "Optimizations:")
      ->setFocusPolicy(Qt::NoFocus);
  editAdd_ = Make<QLineEdit>(groupBoxAdd, "EditAdd", 7, 18, 234, 21);
  // Additional Flags join the switches: the makefile follows at once too.
  connect(editAdd_, &QLineEdit::textChanged, this, Guarded([this] { Refresh(); }));

  // Directories page.
  auto* groupBoxUnits =
      MakeGroup(tabSheetDir, "GroupBoxUnits", 3, 0, 269, 181, "Units Directories:");
  auto* groupBoxInclude =
      MakeGroup(tabSheetDir, "GroupBoxInclude", 279, 0, 269, 181, "Include Directories:");
  listBoxUnits_ = Make<QListWidget>(groupBoxUnits, "ListBoxUnits", 9, 15, 250, 100);
  editUnits_ = Make<QLineEdit>(groupBoxUnits, "EditUnits", 8, 120, 143, 21);
  auto* buttonUnitsAdd = MakeButton<QPushButton>(groupBoxUnits, "ButtonUnitsAdd", 66, 150, 133,
                                                 25, "Add &Unit Directory");
  auto* buttonUnitBrowse =
      MakeButton<QPushButton>(groupBoxUnits, "ButtonUnitBrowse", 156, 120, 103, 25, "");
  listBoxInclude_ = Make<QListWidget>(groupBoxInclude, "ListBoxInclude", 9, 15, 253, 100);
  editInclude_ = Make<QLineEdit>(groupBoxInclude, "EditInclude", 8, 120, 143, 21);
  auto* buttonInclude = MakeButton<QPushButton>(groupBoxInclude, "ButtonInclude", 156, 120, 103,
                                                25, "Get Includes");
  auto* buttonAddIncludes = MakeButton<QPushButton>(groupBoxInclude, "ButtonAddIncludes", 72,
                                                    150, 133, 25, "Add Include Directory");
  BindButton(buttonUnitsAdd, ActionNamed("ActionAddUnit"));
  BindButton(buttonUnitBrowse, ActionNamed("ActionGetUnits"));
  BindButton(buttonInclude, ActionNamed("ActionGetIncludes"));
  BindButton(buttonAddIncludes, ActionNamed("ActionAddInclude"));
  unitsEditor_ = new FolderListEditor(listBoxUnits_, "Units",
                                      [this] { FolderListEdited(unitsEditor_, input_.unitDirectories); });
  includeEditor_ = new FolderListEditor(listBoxInclude_, "Include",
                                        [this] { FolderListEdited(includeEditor_, input_.includeDirectories); });

  // Makefile page.
  auto* groupBoxMakefile =
      MakeGroup(tabSheetMake, "GroupBoxMakefile", 2, -1, 545, 183, "Makefile Display:");
  memoMakefile_ = MakeMemo(groupBoxMakefile, "MemoMakefile", 6, 15, 531, 100, false);
  MakeGroup(groupBoxMakefile, "GroupBoxTargetType", 284, 117, 253, 61, "Target Type:");

  // Configure page.
  auto* groupBoxPrograms =
      MakeGroup(tabSheetConfigure, "GroupBoxPrograms", 0, 6, 385, 103, "Set Programs:");
  auto* labelDCC32 = MakeLabel(groupBoxPrograms, "LabelDCC32", 6, 14, "DCC32.EXE:");
  auto* labelMake = MakeLabel(groupBoxPrograms, "LabelMake", 6, 56, "MAKE.EXE:");
  editCompiler_ = Make<QLineEdit>(groupBoxPrograms, "EditCompiler", 6, 30, 259, 21);
  auto* buttonDCC32 = MakeButton<QPushButton>(groupBoxPrograms, "ButtonDCC32", 272, 22, 105, 25,
                                              "Set Compiler");
  editMake_ = Make<QLineEdit>(groupBoxPrograms, "EditMake", 6, 70, 259, 21);
  auto* buttonSetMake = MakeButton<QPushButton>(groupBoxPrograms, "ButtonSetMake", 272, 62, 105,
                                                25, "Set Make");
  labelDCC32->setBuddy(editCompiler_);
  labelMake->setBuddy(editMake_);
  connect(buttonDCC32, &QPushButton::clicked, this, Guarded([this] { SetCompiler(); }));
  connect(buttonSetMake, &QPushButton::clicked, this, Guarded([this] { SetMake(); }));
  CreateLazarusControls(tabSheetConfigure, tabSheetBuild);
}

void MainWindow::CreateOptionControls() {
  const compose::OptionState defaults = compose::OptionState::Defaults();
  // Radio buttons exclude each other per parent. Qt's own auto-exclusion
  // also reaches into child widgets (the optimisation buttons would clear the
  // target buttons of a group box on the same page), so each group is explicit.
  std::map<QWidget*, QButtonGroup*> radioGroups;
  for (const OptionRow& row : kOptionRows) {
    auto* parent = findChild<QWidget*>(QLatin1String(row.parent));
    QAbstractButton* button =
        row.radio ? static_cast<QAbstractButton*>(MakeButton<QRadioButton>(
                        parent, row.name, row.left, row.top, row.width, row.height, row.caption))
                  : MakeButton<QCheckBox>(parent, row.name, row.left, row.top, row.width,
                                          row.height, row.caption);
    std::visit([&](auto option) { button->setChecked(defaults[option]); }, row.option);
    optionControls_.push_back({button, row.option});
  }
  for (std::size_t i = 0; i < optionControls_.size(); ++i) {
    auto* radio = qobject_cast<QRadioButton*>(optionControls_[i].button);
    if (!radio) continue;
    QButtonGroup*& group = radioGroups[radio->parentWidget()];
    if (!group) group = new QButtonGroup(this);
    group->addButton(radio);
    KeepCheckedTabStop(radio);
  }

  // Option clicks all refresh. A check box clicks on every change of state,
  // a radio button when it becomes checked.
  const auto refresh = Guarded([this] { Refresh(); });
  for (std::size_t i = 0; i < optionControls_.size(); ++i) {
    if (!kOptionRows[i].refreshes) continue;
    QAbstractButton* button = optionControls_[i].button;
    if (qobject_cast<QRadioButton*>(button)) {
      connect(button, &QAbstractButton::toggled, this, [refresh](bool checked) {
        if (checked) refresh();
      });
    } else {
      connect(button, &QAbstractButton::toggled, this, refresh);
    }
  }
}

// Screen readers: memos, edits and lists are named after their group box or
// label; buttons, boxes and tabs speak their captions.
void MainWindow::NameForScreenReaders() {
  const std::pair<const char*, const char*> names[] = {
      {"ListBoxConsole", "Output Console:"},    {"EditSource", "Set the source:"},
      {"MemoCommandline", "The Commandline:"},  {"EditRunArguments", "Run Arguments:"},  {"EditAdd", "Additional Flags:"},
      {"ListBoxUnits", "Units Directories:"},   {"EditUnits", "Units Directories:"},
      {"ListBoxInclude", "Include Directories:"}, {"EditInclude", "Include Directories:"},
      {"MemoMakefile", "Makefile Display:"},    {"EditCompiler", "DCC32.EXE:"},
      {"EditMake", "MAKE.EXE:"},
  };
  for (const auto& [widget, name] : names)
    findChild<QWidget*>(QLatin1String(widget))->setAccessibleName(QString::fromLatin1(name));
}

void MainWindow::CreateMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MenuMain"));
  const auto menu = [this, bar](const char* name, const char* title) {
    QMenu* added = bar->addMenu(QString::fromLatin1(title));
    added->setObjectName(QLatin1String(name));
    menus_.push_back(added);
    return added;
  };
  const auto item = [this](QMenu* owner, const char* name, const char* action) {
    QAction* added = owner->addAction(QString());
    added->setObjectName(QLatin1String(name));
    BindMenuItem(added, ActionNamed(action));
  };
  QMenu* fileMenu = menu("FileMenu", "&File");
  // Open in the menu too, where its key shows.
  item(fileMenu, "MenuItemOpen", "FileOpenAction");
  item(fileMenu, "MenuItemSave", "FileSaveAction");
  item(fileMenu, "ExportMakefile1", "ExportMakefileAction");
  QAction* n2 = fileMenu->addSeparator();
  n2->setObjectName(QStringLiteral("N2"));
  CreateRecentMenu(fileMenu, n2);
  item(fileMenu, "MenuItemFileExit", "FileExitAction");

  QMenu* menuAction = menu("MenuAction", "&Actions");
  // Not bound to ActionCompile: its own caption and picture, always enabled.
  QAction* menuItemCompile = menuAction->addAction(ImageListMain(4), QStringLiteral("&Compile"));
  menuItemCompile->setObjectName(QStringLiteral("MenuItemCompile"));
  connect(menuItemCompile, &QAction::triggered, this, Guarded([this] { Compile(); }));
  menuAction->addAction(actionStop_);
  menuAction->addSeparator()->setObjectName(QStringLiteral("N3"));
  item(menuAction, "MenuItemActionsRun", "ActionRun");

  QMenu* helpMenu = menu("HelpMenu", "&Help");
  item(helpMenu, "MenuItemHelpContents", "ActionHelpContents");
  helpMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
  item(helpMenu, "MenuItemHelpAbout", "ActionHelpAbout");
}

void MainWindow::SetTabOrder() {
  const char* const chain[] = {
      "ListBoxConsole", "ButtonSaveBat", "ButtonRun", "ButtonCompile", "ButtonMakefile",
      "PageControlCompilerTabs",
      // Main
      "EditSource", "ButtonBrowse", "EditRunArguments", "MemoCommandline",
      // Options
      "RadioButtonGUI", "RadioButtonConsole", "EditAdd", "CheckBoxHints", "CheckBoxWarnings",
      "CheckBoxQuiet", "CheckBoxDOS", "CheckBoxMapfile", "CheckBoxObject", "CheckBoxObjectCPP",
      "CheckBoxAll", "RadioButtonO3", "RadioButtonO4", "RadioButtonO5", "RadioButtonO6",
      // Directories
      "ListBoxUnits", "EditUnits", "ButtonUnitsAdd", "ButtonUnitBrowse", "ListBoxInclude",
      "EditInclude", "ButtonInclude", "ButtonAddIncludes",
      // Makefile
      "MemoMakefile", "RadioButtonUnit", "RadioButtonProgram", "RadioButtonDll",
      "RadioButtonBPL",
      // Configure
      "EditCompiler", "ButtonDCC32", "EditMake", "ButtonSetMake",
      // Build
      "ComboBoxSyntaxMode", "ComboBoxDebugInfo", "ComboBoxOptimization", "EditDefines",
      "EditOutputDir", "EditUnitOutputDir", "EditLibraryDirs", "ComboBoxBuilder", "ComboBoxBuildMode",
      // Configure, added
      "EditLazbuild", "ButtonSetLazbuild"};
  QWidget* previous = nullptr;
  for (const char* name : chain) {
    auto* next = findChild<QWidget*>(QLatin1String(name));
    if (previous) QWidget::setTabOrder(previous, next);
    previous = next;
  }
}

}  // namespace velmoran::ui
