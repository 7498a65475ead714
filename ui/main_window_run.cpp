// The main window's run commands: Compile and Stop, holding the window
// while a compile runs, the summary of its end, and Run.
#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <chrono>
#include <filesystem>

#include "console/launch.h"
#include "console/run_redirected.h"
#include "messages/summary.h"
#include "shell/files.h"
#include "shell/startup.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/output_list.h"
#include "ui/platform.h"

namespace velmoran::ui {

bool MainWindow::Compiling() const { return listBoxConsole_->RunActive(); }

MainWindow::RunRequest MainWindow::CompileRequest() const {
  // The compiler and the source start by their real spelling on disk (the
  // rule Run follows); the window keeps showing the names as typed.
  const compose::CompositionInput run = shell::CompileInput(input_);
  const compose::CommandLineComposition composed = compose::ComposeCommandLine(run);
  // The compiler starts in the source's folder, where relative unit and
  // include folders mean what the developer typed them to mean.
  std::string folder = std::filesystem::absolute(run.sourcePath).parent_path().string();
  const std::uint64_t limit = outputLimitMiB_ << 20;
  // fpc gets its arguments as composed, never re-split from the shown line.
  if (run.dialect == compose::Dialect::FreePascal) {
    return {run.compilerPath, [argv = composed.arguments, folder, limit](console::LineList* lines,
                                                                         console::RunControl& control) {
              control.SetOutputLimit(limit);
              return console::RunRedirectedArguments(argv, lines, nullptr, &control, folder);
            }};
  }
  return {run.compilerPath, [program = run.compilerPath, params = std::string(composed.Params()), folder, limit](
                                console::LineList* lines, console::RunControl& control) {
            control.SetOutputLimit(limit);
            return console::RunRedirectedStoppable(program, params, lines, nullptr, control, folder);
          }};
}

void MainWindow::Compile() {
  if (Compiling()) return;
  if (!shell::FileExistsDated(input_.sourcePath)) {
    Refresh();
    return;
  }
  listBoxConsole_->Clear();
  labelSummary_->clear();
  labelSummary_->setAccessibleName(QString());
  NoteBeforeCompile();
  ComposeCommandLine();
  const RunRequest request = CompileRequest();
  // A Wine server started inside the run would die with the compiler's
  // group when the run is stopped; it is started outside it.
  wineKeeper_.BeforeRun(request.program);
  const auto started = std::chrono::steady_clock::now();
  // Each line shows as it arrives, while the window stays live.
  listBoxConsole_->StartRun(request.run, [this, started](const OutputList::RunResult& result) {
    HoldForRun(false);
    if (result.error) {
      Refresh();
      ShowException(result.error);
      return;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    // The run reports a compiler that outlived the wait with the exit code
    // Windows reports for a process that still runs.
    messages::RunEnd end{messages::RunEndKind::Exited, result.exitCode};
    if (result.outputLimitReached) {
      end = {messages::RunEndKind::OutputLimit, 0, outputLimitMiB_};
    } else if (result.stopped) {
      end = {messages::RunEndKind::Stopped, 0};
    } else if (result.exitCode == console::kStillActive) {
      end = {messages::RunEndKind::StillRunning, 0};
    }
    ShowRunSummary(elapsed, end);
    Refresh();
  });
  HoldForRun(true);
}

void MainWindow::StopCompile() { listBoxConsole_->StopRun(); }

void MainWindow::HoldForRun(bool running) {
  if (!running) {
    for (const auto& [object, enabled] : heldDuringRun_) {
      if (auto* widget = qobject_cast<QWidget*>(object.data())) widget->setEnabled(enabled);
      if (auto* action = qobject_cast<QAction*>(object.data())) action->setEnabled(enabled);
    }
    heldDuringRun_.clear();
    actionStop_->setEnabled(false);
    return;
  }
  heldDuringRun_.clear();
  const auto hold = [this](QObject* object, bool enabled) {
    heldDuringRun_.emplace_back(object, enabled);
  };
  // Every input of the composition lives on the notebook's pages; the
  // displays there (command line, makefile) stay readable.
  for (QWidget* widget : pageControlCompiler_->findChildren<QWidget*>()) {
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
        qobject_cast<QListWidget*>(widget))
      hold(widget, widget->isEnabled());
  }
  for (QPushButton* button : outputButtons_) hold(button, button->isEnabled());
  // The commands, in the menus and as shortcuts; help, the About box,
  // Exit, copying and walking the messages stay.
  QList<QAction*> actions = findChildren<QAction*>(Qt::FindDirectChildrenOnly);
  for (QMenu* menu : menus_) actions += menu->actions();
  for (QAction* action : actions) {
    const QString name = action->objectName();
    static const QStringList kKept = {
        QStringLiteral("ActionHelpContents"), QStringLiteral("ActionHelpAbout"),
        QStringLiteral("ActionHelpPage"),
        QStringLiteral("FileExitAction"),     QStringLiteral("ActionNextMessage"),
        QStringLiteral("ActionPreviousMessage"), QStringLiteral("ActionCopyLine"),
        QStringLiteral("ActionCopyAll"),      QStringLiteral("ActionStop"),
        QStringLiteral("MenuItemHelpContents"),
        QStringLiteral("MenuItemHelpAbout"),  QStringLiteral("MenuItemFileExit")};
    if (name.isEmpty() || kKept.contains(name)) continue;
    hold(action, action->isEnabled());
  }
  for (const auto& [object, enabled] : heldDuringRun_) {
    if (auto* widget = qobject_cast<QWidget*>(object.data())) widget->setEnabled(false);
    if (auto* action = qobject_cast<QAction*>(object.data())) action->setEnabled(false);
  }
  actionStop_->setEnabled(true);
}

void MainWindow::ShowRunSummary(std::chrono::milliseconds elapsed, messages::RunEnd end) {
  const QString text =
      QString::fromStdString(messages::FormatRunSummary(listBoxConsole_->CountMessages(), elapsed, end));
  labelSummary_->setText(text);
  labelSummary_->setAccessibleName(text);
}

void MainWindow::Run() {
  const std::string target = compose::RunTargetPath(input_.dialect, input_.target, input_.sourcePath);
  if (!shell::FileExistsDated(target)) {
    actionRun_->setEnabled(false);
    return;
  }
  actionRun_->setEnabled(true);
  // Started by its exact path, never by splitting a command line at blanks,
  // and by the name the compiler really wrote (Hello.exe for Hello.EXE).
  const std::string found = shell::ResolveLetterCase(target);
  // Made absolute without folding "..", so a link in the path leads where
  // the kernel would go.
  const std::string path = std::filesystem::absolute(found).string();
  const std::vector<std::string> argv = console::PlanDetachedStart(path, console::SystemLaunchHost());
  QStringList arguments;
  for (std::size_t i = 1; i < argv.size(); ++i) arguments << FromBytes(argv[i]);
  CurrentPlatform().StartDetached(FromBytes(argv[0]), arguments);
}

}  // namespace velmoran::ui
