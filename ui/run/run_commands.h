#pragma once
// The run commands: Compile (the compiler with the command line composed
// now, its lines live in the output list) and Run (the program it made,
// with the arguments typed for it).
#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>
#include <optional>
#include <string>

#include "console/wine_keeper.h"
#include "shell/message_files.h"

class QLineEdit;

namespace velmoran::console {
class LineList;
class RunControl;
struct RunStart;
}  // namespace velmoran::console

namespace velmoran::ui {

class CompositionKeeper;
class ProjectKeeper;
class RunPanel;
struct RunResult;

class RunCommands final : public QObject {
  Q_OBJECT

 public:
  // `arguments` is EditRunArguments, whose text Run hands the program.
  RunCommands(CompositionKeeper& composition, ProjectKeeper& project, RunPanel& panel, QLineEdit* arguments);

  void Compile();
  void Run();
  // As the window closes, after the run ended: a Wine server started for it goes.
  void StopWine() { wineKeeper_.Stop(); }
  // Before a Windows program runs, off the window's thread: Wine brought up
  // and kept (see console::WineKeeper). Costs a native program a look.
  void KeepWineWarm(const std::string& program, const console::RunControl& control) {
    wineKeeper_.BeforeRun(program, &control);
  }

  // TOOLS/OUTPUTLIMIT in MiB; 0: none.
  void SetOutputLimit(std::uint64_t mib) { outputLimitMiB_ = mib; }
  // Lines each compile starts with (what an import could not map), asked
  // for at each compile.
  void SayBeforeCompile(std::function<std::vector<std::string>()> lines) { beforeCompile_ = std::move(lines); }
  // Asked before anything of a compile happens; it may change what builds.
  void ConfirmBeforeCompile(std::function<void()> confirm) { confirm_ = std::move(confirm); }
  const std::string& Arguments() const noexcept { return arguments_; }
  // As typed: the edit's signal goes out, so the project follows.
  void SetArguments(const std::string& arguments);
  // Shown without the edit's signal.
  void ApplyArguments(const std::string& arguments);
  // Another source is open: a failed compile of the last one says nothing
  // of its program.
  void ForgetFailedCompile() { lastCompileFailed_ = false; }

 Q_SIGNALS:
  // The arguments were edited.
  void ArgumentsChanged();
  // A compile starts on the source and folders of `search`.
  void CompileStarted(const shell::MessageFileSearch& search);
  // A compile ended with the message at `row` current.
  void FirstMessageShown(int row);
  // The output list was cleared for a program's run.
  void OutputCleared();

 private:
  // What Compile runs: the compiler by its spelling on disk, and the run of
  // it with the command line composed now.
  struct Request {
    std::string program;
    std::function<std::uint32_t(console::LineList*, console::RunControl&)> run;
  };
  Request CompileRequest() const;
  using Job = std::function<std::uint32_t(console::LineList*, console::RunControl&)>;
  // `run` preceded on the run's thread by KeepWineWarm for `program`: a
  // first Windows run brings Wine up (half a minute for a new prefix) while
  // the window stays live. Wine's server and services start in process
  // groups of their own, so a stopped run never takes them along.
  Job KeepingWineWarm(const std::string& program, Job run);
  // The end shared by a compile and a program's run in the output list:
  // the window is released; a failure is shown (nullopt), otherwise the
  // time the run took.
  std::optional<std::chrono::milliseconds> EndOfRun(const RunResult& result,
                                                    std::chrono::steady_clock::time_point started);
  // A console program without a terminal at hand runs like a compile: its
  // output in the output list, live, and Stop ends it.
  // `note` is said first, when not empty.
  void RunInOutputList(const std::string& program, const console::RunStart& start, const std::string& note = {});
  // Run after a failed compile: whether the user wants the earlier build's
  // `program` started all the same.
  bool RunEarlierBuild(const std::string& program);
  // Whether the user wants `program`, outside the source's `folder`, started.
  bool RunFromElsewhere(const std::string& program, const std::string& folder);
  // The program the compile's output says it linked, from the compile's
  // `folder`; empty when it says none or names no file there is.
  std::string LinkedProgram(const std::string& folder) const;

  CompositionKeeper& composition_;
  ProjectKeeper& project_;
  RunPanel& panel_;
  QLineEdit* editArguments_;
  std::string arguments_;  // as shown in EditRunArguments
  std::uint64_t outputLimitMiB_ = 1024;
  console::WineKeeper wineKeeper_;
  // The last compile in this window failed, so the program on disk is an
  // earlier build's: Run asks before it starts it.
  bool lastCompileFailed_ = false;
  std::function<std::vector<std::string>()> beforeCompile_;
  std::function<void()> confirm_;
};

}  // namespace velmoran::ui
