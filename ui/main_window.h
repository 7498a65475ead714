#pragma once
// The main window: a notebook of six pages above the output group, the
// actions, the menu bar and the dialogs, and the commands behind them.
//
// Its controls are reached by their objectNames (findChild), its commands
// through their actions and buttons, as a user reaches them. The code is
// split by concern: construction and layout in main_window_layout.cpp, the
// commands in main_window.cpp, the run commands (Compile, Stop, Run) in
// main_window_run.cpp, the keyboard in main_window_keys.cpp, the help
// commands in main_window_help.cpp.
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QString>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "compose/compose.h"
#include "console/wine_keeper.h"
#include "messages/summary.h"
#include "shell/fpc_target.h"
#include "shell/lazarus_build.h"
#include "shell/project_file.h"
#include "ui/message_files.h"

class QAbstractButton;
class QAction;
class QChar;
class QComboBox;
class QLabel;
class QModelIndex;
class QFileDialog;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace velmoran::console {
class LineList;
class RunControl;
}  // namespace velmoran::console

namespace velmoran::ui {

class HelpWindow;
class FolderListEditor;
class OutputList;
struct RunResult;

class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  // Builds every control, then reads the configuration file beside
  // `executablePath` and shows the first composition.
  explicit MainWindow(const std::string& executablePath, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Maps the Windows drive paths of a compiler run under Wine back to Linux
  // paths when a message is opened; by default through the Wine prefix in use.
  void SetWindowsPathMapper(WindowsPathMapper mapper) { windowsPathMapper_ = std::move(mapper); }
  // Shows the one-line summary of the run that just ended: the counts of the
  // output list's messages, `elapsed` and how the compiler ended.
  void ShowRunSummary(std::chrono::milliseconds elapsed, messages::RunEnd end);
  // Makes `path` the source, as the Open command would (a file named on the
  // command line or dropped onto the window); a relative path is taken from
  // the current folder.
  void OpenSourceFile(const QString& path);
  // The same for a path as bytes, as the command line gives it.
  void OpenSourceFile(const std::string& path);
  // Whether a compile runs now.
  bool Compiling() const;
  // The arguments Run hands the program, as typed in EditRunArguments.
  const std::string& RunArguments() const noexcept { return runArguments_; }
  void SetRunArguments(const std::string& arguments);

 private:
  // The file and folder dialogs, built at their first use so that start-up
  // does not pay for them; each then lives as long as the window and keeps
  // its last file, filter and folder.
  enum class FileDialogKind {
    OpenMain, SaveMain, SaveMake, OpenDcc32, OpenMake, DirUnits, DirInclude, SaveScript, OpenLazbuild
  };
  static constexpr std::size_t kFileDialogCount = 9;

  // One option control and the value of the option state it stands for.
  struct OptionControl {
    QAbstractButton* button;
    std::variant<compose::Option, compose::TargetButton> option;
  };

  // The client area's designed size: the window's first size and its least.
  static constexpr QSize kDesignedClientSize{571, 406};

  // Construction (main_window_layout.cpp).
  void CreateActions();
  void CreateControls();
  void CreateOptionControls();
  void CreateMenu();
  QFileDialog& FileDialog(FileDialogKind kind);
  // Shows the dialog; on a confirmed choice it keeps that choice, so the
  // next opening holds the file it produced, or shows the chosen folder
  // selected inside its parent.
  std::optional<QString> ChooseFile(FileDialogKind kind);
  void SetTabOrder();
  void NameForScreenReaders();
  QAction* ActionNamed(const char* name) const;

  // Size (main_window_size.cpp): the designed size is the least; the
  // controls keep their designed places and the output group and its list
  // take what the window has beyond it.
  void AllowResizing();
  void FollowClientSize();
  void RestoreWindowSize(int width, int height);
  // Into the configuration file, when it exists, as the window closes.
  void StoreWindowPlace();

  // Start-up: configuration, idle hook, first refresh.
  void ReadConfiguration(const std::string& executablePath);

  // The compiler decides the dialect: called whenever its path is set,
  // never at idle, since it may ask the compiler for its target. Controls
  // that mean nothing to the compiler are disabled, and its output is
  // decoded as a Windows or a native program writes it.
  void FollowCompiler();

  // The Build page and what follows the dialect and the source
  // (main_window_build_page.cpp).
  void CreateBuildPage(QWidget* page);
  // Copies the Build page and Additional Flags into the composition input.
  void ReadBuildSettings();
  // Shows a project's build settings on the Build page (Additional Flags
  // aside, which the project keeps beside the options).
  void ApplyBuildSettings(const compose::ProjectSettings& settings);
  // Captions that name the dialect's switches, and the Build page's
  // controls that mean nothing to the compiler disabled.
  void FollowDialectOnPages();
  // In the Free Pascal dialect the target button follows the source's own
  // first word (program, library, unit).
  void FollowSourceKind();
  // Raises the reason the composition cannot be used, if there is one.
  static void RefuseUnusable(const std::string& reason);
  // The compiler's target (main_window_target.cpp): a Free Pascal compiler
  // is asked off this thread; an answer that does not come within
  // shell::kFpcTargetWait leaves the machine's own target, said once in the
  // output console. The question ends when the window closes.
  void AskCompilerTarget();
  void TakeTargetAnswer(std::uint64_t question);
  void UseTarget(std::uint64_t question, const compose::TargetPlatform& target);
  void GiveUpTargetQuestion(std::uint64_t question);
  void EndTargetQuestion();
  // Enables the option controls that mean something to the compiler.
  void FollowTarget();
  // A line for the output console, said once until the compiler changes:
  // now when no compile runs, otherwise at the head of the next compile.
  void Note(const std::string& text);
  // Says the notes a compile needs before its own lines.
  void NoteBeforeCompile();

  // Composition and refresh.
  void ReadOptionState();
  compose::CommandLineComposition ComposeCommandLine();
  void ComposeMakefile();
  // Asks for one refresh at the next pass of the event loop: many changes
  // in one pass (or a burst of adds) compose once.
  void Refresh();
  // Composes and shows now; for commands that need the result at once.
  void RefreshNow();
  // Does a refresh that was asked for and has not happened yet.
  void FlushRefresh();
  void OnIdle();
  void ShowCommandLine(const std::string& line);
  void ShowMakefile(const std::vector<std::string>& lines);

  // Commands (the run commands in main_window_run.cpp).
  void OpenSource();
  void SetSource(const std::string& path);
  void SaveBatchFile();
  void ExportMakefile();
  void Compile();
  // What Compile runs: the compiler by its spelling on disk, and the run of
  // it with the command line composed now.
  struct RunRequest {
    std::string program;
    std::function<std::uint32_t(console::LineList*, console::RunControl&)> run;
  };
  RunRequest CompileRequest() const;
  // The end shared by a compile and a program's run in the output list:
  // the window is released; a failure is shown (nullopt), otherwise the
  // time the run took.
  std::optional<std::chrono::milliseconds> EndOfRun(const RunResult& result,
                                                    std::chrono::steady_clock::time_point started);
  // Ends the running compiler and everything it started.
  void StopCompile();
  // While a run lasts, nothing that feeds the composition can change and no
  // command but Stop can start; afterwards everything is as before.
  void HoldForRun(bool running);
  // While a run lasts, the summary place says what runs and for how long
  // ("Compiling... 3 s"), once a second; the end's summary replaces it.
  void StartRunClock(const QString& what);
  void ShowRunClock();
  // A notice in the summary place ("File not found: ...") until the next
  // action, when what it covered comes back.
  void ShowNotice(const QString& text);
  void EndNotice();
  void Run();
  // A console program without a terminal at hand runs like a compile: its
  // output in the output list, live, and Stop ends it.
  void RunInOutputList(const std::string& path);
  void SetCompiler();
  void SetMake();
  // A Lazarus project beside the source (main_window_lazarus.cpp): read
  // when the source is set; lazbuild builds it when it is there and the
  // Build page does not ask for the plain compiler.
  void SetLazbuild();
  void CreateLazarusControls(QWidget* configurePage, QWidget* buildPage);
  void FollowLazarusProject();
  // The dialect from the compiler, lazbuild and the Build page's choices;
  // the pages follow when it changes.
  void ChooseDialect();
  // The Build page's choices as the project file keeps them, and back.
  std::string ChosenBuilder() const;
  std::string ChosenBuildMode() const;
  void ApplyLazarusChoices(const std::string& builder, const std::string& buildMode);
  void PickUnitDirectory();
  void AddUnitDirectory();
  void PickIncludeDirectory();
  void AddIncludeDirectory();
  void ShowHelp();
  // F1: the help page of the notebook page showing.
  void ShowHelpForPage();
  // The help window with the help file loaded, or nullptr after saying why not.
  HelpWindow* OpenHelpWindow();
  void ShowAbout();
  // Opens the file of the message at `row` at its line, in the configured
  // editor or with the desktop's default application; false when the line
  // has no location.
  bool OpenMessage(int row);
  // Selects and opens the next (or previous) message with a location.
  void GoToMessage(int step);
  // Sets the output list's code page after the compiler path changed.
  void ClassifyCompiler();
  void PickFolder(FileDialogKind kind, QLineEdit* edit);
  void AddDirectory(FolderListEditor* editor, QLineEdit* edit, compose::DirectoryList& entries);
  // A folder list was edited in place: the composition follows it.
  void FolderListEdited(FolderListEditor* editor, compose::DirectoryList& entries);
  bool SetToolPath(FileDialogKind kind, std::string& field, QLineEdit* edit, const char* key);

  // The source's own settings in its project file (main_window_project.cpp).
  void CreateProjectKeeping();
  shell::ProjectSettings CurrentProject();
  void ApplyProject(const shell::ProjectSettings& settings);
  // Before the source changes its settings are written; after, the new
  // source's are read (or imported, or the defaults). With `adopt`, a first
  // source without settings of its own takes those made before it.
  void LeaveProject();
  void EnterProject(bool adopt);
  // A setting changed: the project file is written soon, once for a burst.
  void ProjectChanged();
  // Writes the project file now when the settings differ from it.
  void SaveProjectNow();
  // A line of our own in the output console, every time: now when no
  // compile runs, otherwise at the head of the next compile.
  void Say(const std::string& line);

  // The recent sources of the File menu (main_window_recent.cpp).
  void CreateRecentMenu(QMenu* fileMenu, QAction* before);
  void RememberSource(const std::string& path);
  void OpenRecentSource(std::size_t index);
  void ShowRecentSources();

  // Keyboard (main_window_keys.cpp).
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Takes back an open File Exists question without an answer.
  void WithdrawExportQuestion();
  // Accelerators: the first enabled, visible control whose caption has the
  // letter, looked for in a fixed order; the menu bar comes last.
  // With `run` false it only tells whether a control would take the key.
  bool HandleAccelerator(QChar letter, bool run);
  // The keys of Pascal IDEs on the menu items, where they show: Ctrl+F9
  // Compile, F9 Run, Ctrl+O Open (Escape is Stop's already).
  void AssignShortcuts();
  // A local file dragged onto any part of the window is offered as the
  // source; true when the event was taken.
  bool FilterFileDrop(QEvent* event);

  compose::CompositionInput input_;
  std::string iniPath_;
  std::string helpFile_;
  QPointer<HelpWindow> helpWindow_;
  std::string makePath_;
  std::string editorCommand_;  // TOOLS/EDITOR
  std::string runArguments_;   // as shown in EditRunArguments
  int codePage_ = 1252;        // TOOLS/CODEPAGE
  std::uint64_t outputLimitMiB_ = 1024;  // TOOLS/OUTPUTLIMIT; 0: none
  WindowsPathMapper windowsPathMapper_ = MapThroughWinePrefix;
  std::string commandLine_;                 // as shown in MemoCommandline
  bool commandLineShown_ = true;            // MemoCommandline holds commandLine_
  bool commandLineDue_ = false;             // commandLine_ waits for its page
  // Brings a box that got no text while its page was hidden up to date.
  void ShowPendingTexts();
  // The inputs the command line shown was composed from, so that an idle
  // moment recomposes only when one of them changed: recomposing quotes
  // every folder again, which costs far more than looking.
  struct ComposedFrom {
    compose::OptionState options;
    compose::TargetType previousTargetType = compose::TargetType::None;
    std::string compilerPath;
    std::string sourcePath;
    // The lists by their revisions: any change to one, an edit that keeps
    // its length included, counts.
    std::uint64_t unitRevision = 0, includeRevision = 0;
    compose::ProjectSettings settings;
    compose::Dialect dialect = compose::Dialect::Dcc32;
    compose::TargetPlatform target;
    compose::LazarusBuild lazarus;
  };
  std::optional<ComposedFrom> composedFrom_;
  void NoteComposedFrom();
  bool ComposedFromCurrent() const;
  std::vector<std::string> makefileLines_;  // as shown in MemoMakefile
  bool makefileShown_ = true;               // MemoMakefile holds makefileLines_
  // A refresh while the Makefile page is hidden composes the command line
  // only and keeps the option state it read: the makefile is composed from
  // it when its page shows or Export needs it, as if at that refresh.
  struct MakefileDue {
    compose::OptionState options;
    compose::TargetType previousTargetType = compose::TargetType::None;
  };
  std::optional<MakefileDue> makefileDue_;
  void ComposeDueMakefile();
  bool refreshPending_ = false;             // a refresh is asked for
  bool firstShow_ = true;

  // The controls the commands and the keyboard work with; the rest are
  // owned by their parents and found by name when needed.
  std::vector<OptionControl> optionControls_;
  OutputList* listBoxConsole_ = nullptr;
  QLabel* labelSummary_ = nullptr;
  std::vector<QPushButton*> outputButtons_;  // in accelerator order
  QTabWidget* pageControlCompiler_ = nullptr;
  QLineEdit* editSource_ = nullptr;
  QLineEdit* editRunArguments_ = nullptr;
  QPlainTextEdit* memoCommandline_ = nullptr;
  QListWidget* listBoxUnits_ = nullptr;
  QLineEdit* editUnits_ = nullptr;
  QListWidget* listBoxInclude_ = nullptr;
  QLineEdit* editInclude_ = nullptr;
  FolderListEditor* unitsEditor_ = nullptr;
  FolderListEditor* includeEditor_ = nullptr;
  QPlainTextEdit* memoMakefile_ = nullptr;
  QLineEdit* editCompiler_ = nullptr;
  QLineEdit* editAdd_ = nullptr;
  // The Build page.
  QComboBox* comboSyntaxMode_ = nullptr;
  QComboBox* comboDebugInfo_ = nullptr;
  QComboBox* comboOptimization_ = nullptr;
  QLineEdit* editDefines_ = nullptr;
  QLineEdit* editOutputDir_ = nullptr;
  QLineEdit* editUnitOutputDir_ = nullptr;
  QLineEdit* editLibraryDirs_ = nullptr;
  QLineEdit* editMake_ = nullptr;
  // lazbuild: APPS/LAZBUILD as set, the one found, the project beside the
  // source, and the Build page's choices for it.
  std::string lazbuildConfigured_;
  std::optional<std::string> lazbuild_;
  std::string lazarusProjectPath_;
  std::optional<shell::LazarusProject> lazarusProject_;
  QLineEdit* editLazbuild_ = nullptr;
  QComboBox* comboBuilder_ = nullptr;
  QComboBox* comboBuildMode_ = nullptr;
  QAction* actionCompile_ = nullptr;
  QAction* actionRun_ = nullptr;
  QAction* actionStop_ = nullptr;
  // What HoldForRun disabled, with the state it had.
  std::vector<std::pair<QPointer<QObject>, bool>> heldDuringRun_;
  QTimer* runClock_ = nullptr;
  QString notice_;                           // as shown, while it is
  std::pair<QString, QString> noticeCovers_;  // the summary's text and spoken name
  QString runningWhat_;
  std::chrono::steady_clock::time_point runStarted_;
  console::WineKeeper wineKeeper_;
  bool windowsCompiler_ = false;  // set by ClassifyCompiler
  std::unique_ptr<shell::FpcTargetQuestion> targetQuestion_;
  std::uint64_t targetQuestions_ = 0;  // numbers the questions, so stale events are dropped
  std::vector<std::string> saidNotes_;
  std::vector<std::string> pendingNotes_;
  std::vector<QMenu*> menus_;
  std::array<QFileDialog*, kFileDialogCount> fileDialogs_{};
  // The source whose project file the settings belong to (empty: none),
  // what that file holds, and whether it is to be replaced as damaged.
  std::string projectSource_;
  shell::ProjectSettings savedProject_;
  bool replaceProject_ = false;
  QTimer* projectTimer_ = nullptr;
  std::vector<std::string> recentSources_;
  std::vector<QAction*> recentItems_;
  QAction* recentSeparator_ = nullptr;
  // The File Exists question of Export Makefile while it is open.
  QPointer<QWidget> exportQuestion_;
};

}  // namespace velmoran::ui
