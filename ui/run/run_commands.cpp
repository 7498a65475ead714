// Compile and Run: what starts, in which folder, with which limit, and the
// summary each leaves when it ends.
#include "ui/run/run_commands.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMessageBox>
#include <QAction>
#include <QLineEdit>
#include <QSignalBlocker>
#include <filesystem>

#include "compose/delphi_switches.h"
#include "console/launch.h"
#include "console/run_redirected.h"
#include "console/run_start.h"
#include "console/terminal.h"
#include "messages/summary.h"
#include "shell/built_program.h"
#include "shell/files.h"
#include "shell/response_file.h"
#include "shell/startup.h"
#include "ui/application.h"
#include "ui/output/output_list.h"
#include "ui/platform.h"
#include "ui/project/project_keeper.h"
#include "ui/run/run_panel.h"
#include "ui/window/composition_keeper.h"

namespace velmoran::ui {

RunCommands::RunCommands(CompositionKeeper& composition, ProjectKeeper& project, RunPanel& panel,
                         QLineEdit* arguments)
    : composition_(composition), project_(project), panel_(panel), editArguments_(arguments) {
  connect(editArguments_, &QLineEdit::textChanged, this, [this](const QString& text) {
    arguments_ = ToBytes(text);
    Q_EMIT ArgumentsChanged();
  });
}

void RunCommands::SetArguments(const std::string& arguments) {
  arguments_ = arguments;
  editArguments_->setText(FromBytes(arguments));
}

void RunCommands::ApplyArguments(const std::string& arguments) {
  {
    const QSignalBlocker quiet(editArguments_);
    editArguments_->setText(FromBytes(arguments));
  }
  arguments_ = arguments;
}

RunCommands::Request RunCommands::CompileRequest() const {
  // The compiler and the source start by their real spelling on disk (the
  // rule Run follows); the window keeps showing the names as typed.
  const compose::CompositionInput run = shell::CompileInput(composition_.Input());
  const compose::CommandLineComposition composed = compose::ComposeCommandLine(run);
  // The compiler starts in the source's folder, where relative unit and
  // include folders mean what the developer typed them to mean.
  std::string folder = std::filesystem::absolute(run.sourcePath).parent_path().string();
  const std::uint64_t limit = outputLimitMiB_ << 20;
  // fpc and lazbuild get their arguments as composed, never re-split from
  // the shown line; folders past the system's limits come from a response
  // file written in a temporary folder of our own for the run and removed
  // after it.
  if (compose::TraitsOf(run.dialect).argumentList) {
    std::optional<compose::ResponseFile> response = composed.responseFile;
    const bool windows = run.limits.windows;
    if (response && windows)
      response->text = console::WindowsResponseText(response->text, console::SystemLaunchHost());
    return {composed.arguments.front(), [argv = composed.LaunchArguments(), response, windows, folder, limit](
                                            console::LineList* lines, console::RunControl& control) mutable {
              control.SetOutputLimit(limit);
              std::optional<shell::ResponseFileOnDisk> file;
              if (response) {
                file.emplace(response->text);
                const std::string path =
                    windows ? console::SystemLaunchHost().WindowsPath(file->Path()) : file->Path();
                argv[response->argument] = "@" + path;
              }
              return console::RunRedirectedArguments(argv, lines, nullptr, &control, folder);
            }};
  }
  // A Delphi project's Win64 platform is built by dcc64.
  const std::string& compiler =
      run.delphi && !run.delphi->compilerPath.empty() ? run.delphi->compilerPath : run.compilerPath;
  return {compiler, [program = compiler, params = std::string(composed.Params()), folder, limit](
                                console::LineList* lines, console::RunControl& control) {
            control.SetOutputLimit(limit);
            return console::RunRedirectedStoppable(program, params, lines, nullptr, control, folder);
          }};
}

RunCommands::Job RunCommands::KeepingWineWarm(const std::string& program, Job run) {
  return [this, program, run = std::move(run)](console::LineList* lines, console::RunControl& control) {
    KeepWineWarm(program, control);
    return run(lines, control);
  };
}

std::optional<std::chrono::milliseconds> RunCommands::EndOfRun(const RunResult& result,
                                                                std::chrono::steady_clock::time_point started) {
  panel_.HoldForRun(false);
  if (result.error) {
    composition_.RefreshNow();
    ShowException(result.error);
    return std::nullopt;
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
}

void RunCommands::Compile() {
  if (panel_.Running()) return;
  // A refresh still to come would change the actions the run holds.
  composition_.FlushRefresh();
  const compose::CompositionInput& input = composition_.Input();
  if (!shell::FileExistsDated(input.sourcePath)) {
    composition_.RefreshNow();
    return;
  }
  if (confirm_) {
    confirm_();
    // The answer may have chosen another compiler.
    composition_.FlushRefresh();
  }
  // Additional Flags that do not split, and a command line longer than the
  // system takes, are refused before anything runs.
  const compose::CommandLineComposition shown = composition_.ComposeCommandLine();
  RefuseUnusable(shown.settingsError);
  RefuseUnusable(shown.lineError);
  // Settings that cannot be stored hold no compile up; the run's output
  // says so once.
  const std::string unstored = project_.SaveNow(true);
  panel_.Clear();
  if (!unstored.empty()) panel_.Say(unstored);
  // Until it ends well, the program on disk is not this compile's.
  lastCompileFailed_ = true;
  // Its messages are looked up against what it compiled, whatever is
  // opened afterwards.
  Q_EMIT CompileStarted(shell::MessageFileSearch{std::filesystem::absolute(input.sourcePath).string(), {},
                                                 input.unitDirectories.Entries(),
                                                 input.includeDirectories.Entries()});
  // A program's run may have shown its output decoded otherwise.
  panel_.ClassifyCompiler(input.compilerPath);
  panel_.NoteBeforeCompile();
  // fpc reads the fpc.cfg of the folder it runs in before any other: a
  // cloned folder can bring one.
  if (input.dialect != compose::Dialect::Dcc32) {
    const std::string cfg = std::filesystem::absolute(input.sourcePath).parent_path().string() + "/fpc.cfg";
    if (shell::FileExistsDated(cfg)) panel_.Say("Velmoran: fpc reads " + cfg + ", found in the source's folder.");
  }
  if (beforeCompile_)
    for (const std::string& line : beforeCompile_()) panel_.Say(line);
  // fpc writes into its program and unit folders but never makes them (a
  // Lazarus project's lib/$(TargetCPU)-$(TargetOS) is made by the IDE).
  if (compose::TraitsOf(input.dialect).makesOutputFolders) {
    const std::string folder = std::filesystem::absolute(input.sourcePath).parent_path().string();
    for (const std::string& made : shell::MakeMissingFolders(
             folder, {compose::ProgramFolder(input.settings, input.delphi),
                      compose::UnitFolder(input.settings, input.delphi)}))
      panel_.Say("Velmoran: made the output folder " + made);
  }
  const Request request = CompileRequest();
  const auto started = std::chrono::steady_clock::now();
  // Each line shows as it arrives, while the window stays live.
  const std::string folder = std::filesystem::absolute(input.sourcePath).parent_path().string();
  panel_.List().StartRun(KeepingWineWarm(request.program, request.run), [this, started, folder](const OutputList::RunResult& result) {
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
    panel_.ShowRunSummary(*elapsed, end);
    lastCompileFailed_ = end.kind != messages::RunEndKind::Exited || result.exitCode != 0 ||
                         panel_.List().CountMessages().errors > 0;
    if (!lastCompileFailed_) composition_.SetBuiltProgram(LinkedProgram(folder));
    // The first error (or warning) in view, not the compiler's banner; the
    // first F8 opens it.
    if (panel_.List().GoToFirstProblem()) Q_EMIT FirstMessageShown(panel_.List().currentIndex().row());
    // Run's availability follows the compile at once.
    composition_.RefreshNow();
  });
  panel_.HoldForRun(true);
  panel_.StartRunClock(QStringLiteral("Compiling..."));
}

std::string RunCommands::LinkedProgram(const std::string& folder) const {
  // The compiler's last word on it counts: a build may link more than once.
  std::string linked;
  const console::LineStore& store = panel_.List().Store();
  store.Read(0, store.Count(), [&](std::size_t, std::string_view line) {
    if (const auto file = shell::LinkedFile(line)) linked = shell::FromFolder(*file, folder);
  });
  // A name in a form this system does not open (a Windows compiler's
  // drive path) leaves Run to the program the composition names.
  return shell::FileExistsDated(linked) ? linked : std::string();
}

bool RunCommands::RunFromElsewhere(const std::string& program, const std::string& folder) {
  const QString text = QStringLiteral("%1 is not in the source's folder %2.\n\nRun it all the same?")
                           .arg(FromBytes(program), FromBytes(folder));
  return CurrentPlatform().ShowMessage(editArguments_->window(), QMessageBox::Question, QStringLiteral("Run"), text,
                                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool RunCommands::RunEarlierBuild(const std::string& program) {
  const QFileInfo file(FromBytes(program));
  const QString text =
      QStringLiteral("The last compile failed, so %1 is the program of the last good build (%2).\n\n"
                     "Run it all the same?")
          .arg(file.filePath(), file.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  return CurrentPlatform().ShowMessage(editArguments_->window(), QMessageBox::Question, QStringLiteral("Run"), text,
                                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void RunCommands::Run() {
  composition_.FlushRefresh();
  const compose::CompositionInput& input = composition_.Input();
  const std::string target = composition_.RunProgram();
  QAction* run = panel_.RunAction();
  if (!shell::FileExistsDated(target)) {
    run->setEnabled(false);
    return;
  }
  run->setEnabled(true);
  // Started by its exact path, never by splitting a command line at blanks,
  // and by the name the compiler really wrote (Hello.exe for Hello.EXE).
  const std::string found = shell::ResolveLetterCase(target);
  // Made absolute without folding "..", so a link in the path leads where
  // the kernel would go.
  const std::string path = std::filesystem::absolute(found).string();
  if (lastCompileFailed_ && !RunEarlierBuild(path)) return;
  // A project may name a program anywhere (an absolute path, ../../x): one
  // outside the source's folder is started only when the user says so.
  const std::string sourceFolder = std::filesystem::absolute(input.sourcePath).parent_path().string();
  if (!shell::InsideFolder(path, sourceFolder) && !RunFromElsewhere(path, sourceFolder)) return;
  // In the program's own folder, with its arguments split for its kind.
  const console::RunStart start =
      console::PlanRun(path, arguments_, input.options[compose::Option::Gui], console::SystemLaunchHost());
  const auto toList = [](const std::vector<std::string>& words, std::size_t from) {
    QStringList list;
    for (std::size_t i = from; i < words.size(); ++i) list << FromBytes(words[i]);
    return list;
  };
  const QString folder = FromBytes(start.plan.folder);
  if (!start.console) {
    CurrentPlatform().StartDetached(FromBytes(start.plan.argv[0]), toList(start.plan.argv, 1), folder);
    return;
  }
  // A console program's output must be seen: in a terminal that waits for
  // a key at the end, or in the output list.
  QString note;
  const QStringList terminal = CurrentPlatform().FindTerminal(note);
  if (!terminal.isEmpty()) {
    if (!note.isEmpty()) panel_.Say(ToBytes(note));
    CurrentPlatform().StartDetached(terminal.front(), terminal.mid(1) + toList(console::TerminalArguments(start.plan), 0),
                                    folder);
    return;
  }
  RunInOutputList(path, start, ToBytes(note));
}

void RunCommands::RunInOutputList(const std::string& program, const console::RunStart& start, const std::string& note) {
  if (panel_.Running()) return;
  panel_.Clear();
  Q_EMIT OutputCleared();
  if (!note.empty()) panel_.Say(note);
  const auto started = std::chrono::steady_clock::now();
  const QString name = QFileInfo(FromBytes(program)).fileName();
  // A Windows program ends its lines with CR LF and writes in the code
  // page; a native one ends them with LF and writes UTF-8.
  const bool windows = console::SystemLaunchHost().IsWindowsImage(program);
  OutputList& list = panel_.List();
  OutputList::RunJob job;
  if (windows) {
    list.SetCodePage(panel_.CodePage());
    job = OutputList::Program(program, arguments_, start.plan.folder);
  } else {
    list.SetNativeOutput();
    job = OutputList::Arguments(start.plan.argv, start.plan.folder);
  }
  list.StartRun(KeepingWineWarm(program, std::move(job)), [this, started, name](const OutputList::RunResult& result) {
    const auto elapsed = EndOfRun(result, started);
    if (!elapsed) return;
    QString end = QStringLiteral("exit code %1").arg(result.exitCode);
    if (result.stopped) end = QStringLiteral("stopped");
    panel_.ShowSummary(QStringLiteral("%1 ran %2 s — %3")
                           .arg(name, QString::number(static_cast<double>(elapsed->count()) / 1000.0, 'f', 1), end));
    composition_.RefreshNow();
  });
  panel_.HoldForRun(true);
  panel_.StartRunClock(QStringLiteral("Running %1...").arg(name));
}

}  // namespace velmoran::ui
