// The main window's construction: its actions, the notebook with the pages
// that have no behaviour of their own, the parts that own the others, the
// menu, the tab order and the names screen readers speak.
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <functional>

#include "ui/application.h"
#include "ui/help/help_commands.h"
#include "ui/output/output_list.h"
#include "ui/project/lazarus_builds.h"
#include "ui/project/project_keeper.h"
#include "ui/project/recent_sources_menu.h"
#include "ui/run/message_opener.h"
#include "ui/run/run_commands.h"
#include "ui/run/run_panel.h"
#include "ui/window/about_box.h"
#include "ui/window/accelerators.h"
#include "ui/window/build_page.h"
#include "ui/window/compiler_target.h"
#include "ui/window/composition_keeper.h"
#include "ui/window/configure_page.h"
#include "ui/window/controls.h"
#include "ui/window/directories_page.h"
#include "ui/window/export_commands.h"
#include "ui/window/file_dialogs.h"
#include "ui/window/file_names.h"
#include "ui/window/main_window.h"
#include "ui/window/option_controls.h"
#include "ui/window/pictures.h"
#include "ui/window/window_size.h"
#include "ui/platform.h"

namespace velmoran::ui {
namespace {

// The twelve pictures of the menu and the actions.
QIcon ImageListMain(int index) {
  return PictureIcon(QStringLiteral(":/images/image%1.png").arg(index, 2, 10, QChar(u'0')));
}

QAction* ActionNamed(const QWidget& window, const char* name) {
  return window.findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

// Screen readers: memos, edits and lists are named after their group box or
// label; buttons, boxes and tabs speak their captions.
void NameForScreenReaders(QWidget& window) {
  const std::pair<const char*, const char*> names[] = {
      {"ListBoxConsole", "Output Console:"},    {"EditSource", "Set the source:"},
      {"MemoCommandline", "The Commandline:"},  {"EditRunArguments", "Run Arguments:"},  {"EditAdd", "Additional Flags:"},
      {"ListBoxUnits", "Units Directories:"},   {"EditUnits", "Units Directories:"},
      {"ListBoxInclude", "Include Directories:"}, {"EditInclude", "Include Directories:"},
      {"MemoMakefile", "Makefile Display:"},    {"EditCompiler", "DCC32.EXE:"},
      {"EditMake", "MAKE.EXE:"},
  };
  for (const auto& [widget, name] : names)
    window.findChild<QWidget*>(QLatin1String(widget))->setAccessibleName(QString::fromLatin1(name));
}

// The keys of Pascal IDEs on the menu items, where they show: Ctrl+F9
// Compile, F9 Run, Ctrl+O Open (Escape is Stop's already).
void AssignShortcuts(QWidget& window) {
  const std::pair<const char*, QKeySequence> keys[] = {
      {"MenuItemCompile", QKeySequence(Qt::CTRL | Qt::Key_F9)},
      {"MenuItemActionsRun", QKeySequence(Qt::Key_F9)},
      {"MenuItemOpen", QKeySequence(Qt::CTRL | Qt::Key_O)},
  };
  for (const auto& [name, key] : keys) {
    auto* item = window.findChild<QAction*>(QLatin1String(name));
    item->setShortcut(key);
    // Wherever the focus is in the window, as Stop's Escape.
    item->setShortcutContext(Qt::WindowShortcut);
  }
}

void SetTabOrder(QWidget& window) {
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
      "EditCompiler", "ButtonDCC32", "EditMake", "ButtonSetMake", "EditLazbuild", "ButtonSetLazbuild",
      // Build
      "ComboBoxSyntaxMode", "ComboBoxDebugInfo", "ComboBoxOptimization", "EditDefines",
      "EditOutputDir", "EditUnitOutputDir", "EditLibraryDirs", "ComboBoxBuilder", "ComboBoxBuildMode"};
  QWidget* previous = nullptr;
  for (const char* name : chain) {
    auto* next = window.findChild<QWidget*>(QLatin1String(name));
    if (previous) QWidget::setTabOrder(previous, next);
    previous = next;
  }
}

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
  NameForScreenReaders(*this);
  CreateMenu();
  WireParts();
  AssignShortcuts(*this);
  SetTabOrder(*this);
  AllowResizing(*this);
  move(0, 0);
  qApp->installEventFilter(this);
  // A source file can be dropped anywhere on the window (see eventFilter).
  setAcceptDrops(true);
  ReadConfiguration(executablePath);
}

MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  export_->WithdrawQuestion();
  target_->End();
  // Before the Wine server goes: the run's programs may live in it.
  try {
    runPanel_->List().FinishRun();
  } catch (...) {
  }
}

void MainWindow::CreateActions() {
  struct Row {
    const char* name;
    const char* caption;
    int image;
    std::function<void()> command;
  };
  const Row rows[] = {
      {"ActionHelpContents", "&Contents...", 1, [this] { help_->ShowContents(); }},
      {"ActionHelpAbout", "&About...", 0,
       [this] {
         AboutBox about(this);
         CurrentPlatform().ExecDialog(about);
       }},
      {"FileOpenAction", "&Open...", 3,
       [this] {
         if (const auto chosen = dialogs_->Choose(FileDialogs::Kind::OpenMain)) SetSource(ChosenPath(*chosen));
         composition_->RefreshNow();
       }},
      {"FileSaveAction", "&Save Batchfile...", 6, [this] { export_->SaveBatchFile(); }},
      {"FileExitAction", "E&xit", 2, nullptr},
      {"ExportMakefileAction", "&Export Makefile...", 5, [this] { export_->ExportMakefile(); }},
      {"ActionCompile", "&Compile", 4, [this] { run_->Compile(); }},
      {"ActionRun", "&Run", 11, [this] { run_->Run(); }},
      {"ActionGetUnits", "Get Units", -1, [this] { directories_->PickUnitDirectory(); }},
      {"ActionAddUnit", "Add &Unit Dir", -1, [this] { directories_->AddUnitDirectory(); }},
      {"ActionGetIncludes", "Get Includes", -1, [this] { directories_->PickIncludeDirectory(); }},
      {"ActionAddInclude", "Add Include Directory", -1, [this] { directories_->AddIncludeDirectory(); }},
  };
  for (const Row& row : rows) {
    auto* action = new QAction(QString::fromLatin1(row.caption), this);
    action->setObjectName(QLatin1String(row.name));
    if (row.image >= 0) action->setIcon(ImageListMain(row.image));
    if (row.command) connect(action, &QAction::triggered, this, Guarded(row.command));
  }
  // F8 and Shift+F8 walk the messages that have a location.
  const std::pair<const char*, int> steps[] = {{"ActionNextMessage", 1}, {"ActionPreviousMessage", -1}};
  for (const auto& [name, step] : steps) {
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(step > 0 ? QKeySequence(Qt::Key_F8) : QKeySequence(Qt::SHIFT | Qt::Key_F8));
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, Guarded([this, step = step] { messages_->GoTo(step); }));
  }
  // F1: help on the notebook page showing.
  auto* helpPage = new QAction(this);
  helpPage->setObjectName(QStringLiteral("ActionHelpPage"));
  helpPage->setShortcut(QKeySequence(Qt::Key_F1));
  helpPage->setShortcutContext(Qt::WindowShortcut);
  addAction(helpPage);
  connect(helpPage, &QAction::triggered, this, Guarded([this] { help_->ShowForPage(); }));
  // Exit closes the main window, which ends the program.
  connect(ActionNamed(*this, "FileExitAction"), &QAction::triggered, this, &QWidget::close);
}

void MainWindow::CreateControls() {
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(client);
  client->setMinimumSize(kDesignedClientSize);

  // The output group and Stop.
  runPanel_ = std::make_unique<RunPanel>(*this, client);

  // The notebook.
  notebook_ = new PageControl(client);
  notebook_->setObjectName(QStringLiteral("PageControlCompiler"));
  notebook_->setGeometry(6, 6, 559, 211);
  // Tab reaches the page tabs themselves; the notebook is no stop of its own,
  // so the last control of the showing page leads back to the output list.
  notebook_->setFocusPolicy(Qt::NoFocus);
  notebook_->tabBar()->setFocusPolicy(Qt::TabFocus);  // the line above reached it too
  const auto page = [this](const char* name, const char* caption) {
    auto* sheet = new QWidget;
    sheet->setObjectName(QLatin1String(name));
    notebook_->addTab(sheet, QString::fromLatin1(caption));
    return sheet;
  };
  QWidget* tabSheetMain = page("TabSheetMain", "&Main:");
  QWidget* tabSheetOptions = page("TabSheetOptions", "&Options:");
  QWidget* tabSheetDir = page("TabSheetDir", "&Directories:");
  QWidget* tabSheetMake = page("TabSheetMake", "M&akefile:");
  QWidget* tabSheetConfigure = page("TabSheetConfigure", "Co&nfigure:");
  QWidget* tabSheetBuild = page("TabSheetBuild", "&Build:");

  // Main page.
  auto* groupBoxSource = MakeGroup(tabSheetMain, "GroupBoxSource", 2, 0, 545, 49, "Source:");
  // The arguments Run hands the program sit between the source and the
  // command line, which gives up the room.
  auto* groupBoxRunArguments =
      MakeGroup(tabSheetMain, "GroupBoxRunArguments", 2, 49, 545, 41, "Run Arguments:");
  auto* editRunArguments = Make<QLineEdit>(groupBoxRunArguments, "EditRunArguments", 7, 15, 528, 21);
  auto* groupBoxCommandline =
      MakeGroup(tabSheetMain, "GroupBoxCommandline", 2, 90, 545, 91, "The Commandline:");
  auto* labelSource = MakeLabel(groupBoxSource, "LabelSource", 5, 19, "Set the source:");
  editSource_ = Make<QLineEdit>(groupBoxSource, "EditSource", 90, 16, 325, 21);
  labelSource->setBuddy(editSource_);
  auto* buttonBrowse =
      MakeButton<QPushButton>(groupBoxSource, "ButtonBrowse", 430, 14, 105, 25, "&Open...");
  buttonBrowse->setIcon(PictureIcon(u":/buttons/open.png"));
  BindButton(buttonBrowse, ActionNamed(*this, "FileOpenAction"));
  auto* memoCommandline = MakeMemo(groupBoxCommandline, "MemoCommandline", 7, 14, 528, 71, true);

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
  auto* editAdd = Make<QLineEdit>(groupBoxAdd, "EditAdd", 7, 18, 234, 21);

  // Makefile page.
  auto* groupBoxMakefile =
      MakeGroup(tabSheetMake, "GroupBoxMakefile", 2, -1, 545, 183, "Makefile Display:");
  auto* memoMakefile = MakeMemo(groupBoxMakefile, "MemoMakefile", 6, 15, 531, 100, false);
  MakeGroup(groupBoxMakefile, "GroupBoxTargetType", 284, 117, 253, 61, "Target Type:");

  // The parts that own the rest of the pages.
  dialogs_ = std::make_unique<FileDialogs>(*this);
  options_ = std::make_unique<OptionControls>(*this);
  buildPage_ = std::make_unique<BuildPage>(tabSheetBuild, editAdd);
  composition_ = std::make_unique<CompositionKeeper>(*this, *options_, *buildPage_, memoCommandline, memoMakefile,
                                                     [this] { return Compiling(); });
  directories_ = std::make_unique<DirectoriesPage>(tabSheetDir, *dialogs_, composition_->UnitDirectories(),
                                                   composition_->IncludeDirectories());
  configure_ = std::make_unique<ConfigurePage>(tabSheetConfigure, *dialogs_);
  lazarus_ = std::make_unique<LazarusBuilds>(tabSheetBuild, *composition_);
  project_ = std::make_unique<ProjectKeeper>(*composition_, *options_, *buildPage_, *directories_);
  project_->KeepLazarus(*lazarus_);
  run_ = std::make_unique<RunCommands>(*composition_, *project_, *runPanel_, editRunArguments);
  project_->KeepArguments(*run_);
  messages_ = std::make_unique<MessageOpener>(*runPanel_, *composition_);
  target_ = std::make_unique<CompilerTarget>(
      [this] { return Compiling(); },
      [run = run_.get()](const std::string& compiler, const console::RunControl& control) {
        run->KeepWineWarm(compiler, control);
      });
  export_ = std::make_unique<ExportCommands>(*composition_, *project_, *dialogs_);
  help_ = std::make_unique<HelpCommands>(*this, notebook_);
}

void MainWindow::CreateMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MenuMain"));
  std::vector<QMenu*> menus;
  const auto menu = [&menus, bar](const char* name, const char* title) {
    QMenu* added = bar->addMenu(QString::fromLatin1(title));
    added->setObjectName(QLatin1String(name));
    menus.push_back(added);
    return added;
  };
  const auto item = [this](QMenu* owner, const char* name, const char* action) {
    QAction* added = owner->addAction(QString());
    added->setObjectName(QLatin1String(name));
    BindMenuItem(added, ActionNamed(*this, action));
  };
  QMenu* fileMenu = menu("FileMenu", "&File");
  // Open in the menu too, where its key shows.
  item(fileMenu, "MenuItemOpen", "FileOpenAction");
  item(fileMenu, "MenuItemSave", "FileSaveAction");
  item(fileMenu, "ExportMakefile1", "ExportMakefileAction");
  QAction* n2 = fileMenu->addSeparator();
  n2->setObjectName(QStringLiteral("N2"));
  recent_ = std::make_unique<RecentSourcesMenu>(fileMenu, n2);
  item(fileMenu, "MenuItemFileExit", "FileExitAction");

  QMenu* menuAction = menu("MenuAction", "&Actions");
  // Not bound to ActionCompile: its own caption and picture, always enabled.
  QAction* menuItemCompile = menuAction->addAction(ImageListMain(4), QStringLiteral("&Compile"));
  menuItemCompile->setObjectName(QStringLiteral("MenuItemCompile"));
  connect(menuItemCompile, &QAction::triggered, this, Guarded([this] { run_->Compile(); }));
  menuAction->addAction(runPanel_->StopAction());
  menuAction->addSeparator()->setObjectName(QStringLiteral("N3"));
  item(menuAction, "MenuItemActionsRun", "ActionRun");

  QMenu* helpMenu = menu("HelpMenu", "&Help");
  item(helpMenu, "MenuItemHelpContents", "ActionHelpContents");
  helpMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
  item(helpMenu, "MenuItemHelpAbout", "ActionHelpAbout");

  runPanel_->HoldDuringRuns(notebook_, menus);
  accelerators_ = std::make_unique<Accelerators>(*this, runPanel_->Buttons(), notebook_, menus);
}

}  // namespace velmoran::ui
