// The main window's run commands: Compile and Stop, holding the window
// while a compile runs, the summary of its end, and Run.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <chrono>
#include <filesystem>

#include "console/launch.h"
#include "console/terminal.h"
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
  // fpc and lazbuild get their arguments as composed, never re-split from
  // the shown line.
  if (compose::TraitsOf(run.dialect).argumentList) {
    return {composed.arguments.front(), [argv = composed.arguments, folder, limit](console::LineList* lines,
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

std::optional<std::chrono::milliseconds> MainWindow::EndOfRun(const RunResult& result,
                                                               std::chrono::steady_clock::time_point started) {
  HoldForRun(false);
  if (result.error) {
    RefreshNow();
    ShowException(result.error);
    return std::nullopt;
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
}

void MainWindow::Compile() {
  if (Compiling()) return;
  // A refresh still to come would change the actions the run holds.
  FlushRefresh();
  if (!shell::FileExistsDated(input_.sourcePath)) {
    RefreshNow();
    return;
  }
  // Additional Flags that do not split are refused before anything runs.
  RefuseUnusable(ComposeCommandLine().settingsError);
  SaveProjectNow();
  listBoxConsole_->Clear();
  labelSummary_->clear();
  labelSummary_->setAccessibleName(QString());
  // A program's run may have shown its output decoded otherwise.
  ClassifyCompiler();
  NoteBeforeCompile();
  // fpc writes into its program and unit folders but never makes them (a
  // Lazarus project's lib/$(TargetCPU)-$(TargetOS) is made by the IDE).
  if (compose::TraitsOf(input_.dialect).makesOutputFolders) {
    const std::string folder = std::filesystem::absolute(input_.sourcePath).parent_path().string();
    for (const std::string& made : shell::MakeMissingFolders(
             folder, {input_.settings.outputDirectory, input_.settings.unitOutputDirectory}))
      Say("Velmoran: made the output folder " + made);
  }
  const RunRequest request = CompileRequest();
  // A Wine server started inside the run would die with the compiler's
  // group when the run is stopped; it is started outside it.
  wineKeeper_.BeforeRun(request.program);
  const auto started = std::chrono::steady_clock::now();
  // Each line shows as it arrives, while the window stays live.
  listBoxConsole_->StartRun(request.run, [this, started](const OutputList::RunResult& result) {
    const auto elapsed = EndOfRun(result, started);
    if (!elapsed) return;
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
    ShowRunSummary(*elapsed, end);
    // The first error (or warning) in view, not the compiler's banner.
    listBoxConsole_->GoToFirstProblem();
    // Run's availability follows the compile at once.
    RefreshNow();
  });
  HoldForRun(true);
  StartRunClock(QStringLiteral("Compiling..."));
}

void MainWindow::StartRunClock(const QString& what) {
  if (!runClock_) {
    runClock_ = new QTimer(this);
    runClock_->setInterval(1000);
    connect(runClock_, &QTimer::timeout, this, &MainWindow::ShowRunClock);
  }
  runningWhat_ = what;
  runStarted_ = std::chrono::steady_clock::now();
  // Assistive technology hears what runs once, not every second.
  labelSummary_->setAccessibleName(what);
  ShowRunClock();
  runClock_->start();
}

void MainWindow::ShowNotice(const QString& text) {
  EndNotice();
  noticeCovers_ = {labelSummary_->text(), labelSummary_->accessibleName()};
  notice_ = text;
  labelSummary_->setText(text);
  labelSummary_->setAccessibleName(text);
}

void MainWindow::EndNotice() {
  if (notice_.isEmpty()) return;
  // Anything shown there since has the place.
  if (labelSummary_->text() == notice_) {
    labelSummary_->setText(noticeCovers_.first);
    labelSummary_->setAccessibleName(noticeCovers_.second);
  }
  notice_.clear();
}

void MainWindow::ShowRunClock() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - runStarted_).count();
  labelSummary_->setText(QStringLiteral("%1 %2 s").arg(runningWhat_).arg(seconds));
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
    if (runClock_ && runClock_->isActive()) {
      // The end's summary follows, or nothing when the run failed.
      runClock_->stop();
      labelSummary_->clear();
      labelSummary_->setAccessibleName(QString());
    }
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
        qobject_cast<QListWidget*>(widget) || qobject_cast<QComboBox*>(widget))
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

void MainWindow::SetRunArguments(const std::string& arguments) {
  runArguments_ = arguments;
  editRunArguments_->setText(FromBytes(arguments));
}

void MainWindow::Run() {
  FlushRefresh();
  const std::string target = compose::RunTargetPath(input_);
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
  const console::LaunchHost& host = console::SystemLaunchHost();
  const auto toList = [](const std::vector<std::string>& words, std::size_t from) {
    QStringList list;
    for (std::size_t i = from; i < words.size(); ++i) list << FromBytes(words[i]);
    return list;
  };
  if (!console::IsConsoleProgram(path, host, input_.options[compose::Option::Gui])) {
    std::vector<std::string> argv = console::PlanDetachedStart(path, host);
    for (std::string& word : console::SplitWindowsCommandLine(runArguments_)) argv.push_back(std::move(word));
    CurrentPlatform().StartDetached(FromBytes(argv[0]), toList(argv, 1));
    return;
  }
  // A console program's output must be seen: in a terminal that waits for
  // a key at the end, or in the output list.
  if (const std::optional<QString> terminal = CurrentPlatform().FindTerminal()) {
    const console::LaunchPlan plan = console::PlanLaunch(path, runArguments_, host);
    CurrentPlatform().StartDetached(*terminal, toList(console::TerminalArguments(plan), 0));
    return;
  }
  RunInOutputList(path);
}

void MainWindow::RunInOutputList(const std::string& path) {
  if (Compiling()) return;
  listBoxConsole_->Clear();
  labelSummary_->clear();
  labelSummary_->setAccessibleName(QString());
  wineKeeper_.BeforeRun(path);
  const auto started = std::chrono::steady_clock::now();
  const QString name = QFileInfo(FromBytes(path)).fileName();
  // A Windows program ends its lines with CR LF and writes in the code
  // page; a native one ends them with LF and writes UTF-8.
  const bool windows = console::SystemLaunchHost().IsWindowsImage(path);
  OutputList::RunJob job;
  if (windows) {
    listBoxConsole_->SetCodePage(codePage_);
    job = OutputList::Program(path, runArguments_);
  } else {
    listBoxConsole_->SetNativeOutput();
    std::vector<std::string> argv = console::SplitWindowsCommandLine(runArguments_);
    argv.insert(argv.begin(), path);
    job = OutputList::Arguments(std::move(argv));
  }
  listBoxConsole_->StartRun(std::move(job), [this, started, name](const OutputList::RunResult& result) {
    const auto elapsed = EndOfRun(result, started);
    if (!elapsed) return;
    QString end = QStringLiteral("exit code %1").arg(result.exitCode);
    if (result.stopped) end = QStringLiteral("stopped");
    const QString text = QStringLiteral("%1 ran %2 s — %3")
                             .arg(name, QString::number(static_cast<double>(elapsed->count()) / 1000.0, 'f', 1), end);
    labelSummary_->setText(text);
    labelSummary_->setAccessibleName(text);
    RefreshNow();
  });
  HoldForRun(true);
  StartRunClock(QStringLiteral("Running %1...").arg(name));
}

}  // namespace velmoran::ui
