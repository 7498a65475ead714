#pragma once
// The main window: a notebook of six pages above the output group, the
// actions, the menu bar, its size, files dropped onto it and its closing.
//
// What the window does lives in its parts, which it builds and wires by
// their signals (docs/window.md draws them): the composition keeper, the
// option controls and the Build, Directories and Configure pages, the run
// panel and the run commands, the message opener, the compiler's target,
// the project keeper and the recent sources, the export and help commands.
// Its controls are reached by their objectNames (findChild), its commands
// through their actions and buttons, as a user reaches them.
#include <QMainWindow>
#include <QSize>
#include <QString>
#include <chrono>
#include <memory>
#include <string>

#include "compose/compose.h"
#include "messages/summary.h"
#include "shell/message_files.h"

class QAction;
class QLineEdit;
class QTabWidget;

namespace velmoran::ui {

class Accelerators;
class BuildPage;
class CompilerTarget;
class CompositionKeeper;
class ConfigurePage;
class DirectoriesPage;
class ExportCommands;
class FileDialogs;
class HelpCommands;
class LazarusBuilds;
class MessageOpener;
class OptionControls;
class ProjectKeeper;
class RecentSourcesMenu;
class RunCommands;
class RunPanel;

// The client area's designed size: the window's first size and its least.
inline constexpr QSize kDesignedClientSize{571, 406};

class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  // Builds every control, then reads the configuration file beside
  // `executablePath` and shows the first composition.
  explicit MainWindow(const std::string& executablePath, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Maps the Windows drive paths of a compiler run under Wine back to Linux
  // paths when a message is opened; by default through the Wine prefix in use.
  void SetWindowsPathMapper(shell::WindowsPathMapper mapper);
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
  const std::string& RunArguments() const noexcept;
  void SetRunArguments(const std::string& arguments);

 private:
  // Construction (main_window_layout.cpp): the actions, the notebook and
  // the pages without behaviour of their own, the parts, the menu.
  void CreateActions();
  void CreateControls();
  void CreateMenu();
  // The signals between the parts (main_window_wiring.cpp).
  void WireParts();

  // Start-up (main_window.cpp): configuration, then the first composition.
  void ReadConfiguration(const std::string& executablePath);
  // The compiler decides the dialect: called whenever its path is set,
  // never at idle, since it may ask the compiler for its target. Controls
  // that mean nothing to the compiler are disabled, and its output is
  // decoded as a Windows or a native program writes it.
  void FollowCompiler();
  // The same for the dialect alone, which a Lazarus project beside the
  // source may change (lazbuild, or the plain compiler).
  void FollowDialect();
  void SetSource(const std::string& path);

  // The controls keep their designed places and the output group and its
  // list take what the window has beyond its designed size (window_size.h).
  void FollowClientSize();

  // Keys, clicks, drops and close (main_window_events.cpp).
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

  std::string iniPath_;
  bool firstShow_ = true;
  QTabWidget* notebook_ = nullptr;
  QLineEdit* editSource_ = nullptr;
  // The parts, in the order they are built: each goes before the parts it
  // refers to (the Directories page, which writes into the composition's
  // lists, before the composition keeper).
  std::unique_ptr<FileDialogs> dialogs_;
  std::unique_ptr<OptionControls> options_;
  std::unique_ptr<BuildPage> buildPage_;
  std::unique_ptr<CompositionKeeper> composition_;
  std::unique_ptr<DirectoriesPage> directories_;
  std::unique_ptr<ConfigurePage> configure_;
  std::unique_ptr<LazarusBuilds> lazarus_;
  std::unique_ptr<RunPanel> runPanel_;
  std::unique_ptr<ProjectKeeper> project_;
  std::unique_ptr<RunCommands> run_;
  std::unique_ptr<MessageOpener> messages_;
  std::unique_ptr<CompilerTarget> target_;
  std::unique_ptr<RecentSourcesMenu> recent_;
  std::unique_ptr<ExportCommands> export_;
  std::unique_ptr<HelpCommands> help_;
  std::unique_ptr<Accelerators> accelerators_;
};

}  // namespace velmoran::ui
