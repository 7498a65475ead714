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

class QLineEdit;

namespace velmoran::console {
class LineList;
class RunControl;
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

  // TOOLS/OUTPUTLIMIT in MiB; 0: none.
  void SetOutputLimit(std::uint64_t mib) { outputLimitMiB_ = mib; }
  // Lines each compile starts with (what an import could not map), asked
  // for at each compile.
  void SayBeforeCompile(std::function<std::vector<std::string>()> lines) { beforeCompile_ = std::move(lines); }
  const std::string& Arguments() const noexcept { return arguments_; }
  // As typed: the edit's signal goes out, so the project follows.
  void SetArguments(const std::string& arguments);
  // Shown without the edit's signal.
  void ApplyArguments(const std::string& arguments);

 Q_SIGNALS:
  // The arguments were edited.
  void ArgumentsChanged();

 private:
  // What Compile runs: the compiler by its spelling on disk, and the run of
  // it with the command line composed now.
  struct Request {
    std::string program;
    std::function<std::uint32_t(console::LineList*, console::RunControl&)> run;
  };
  Request CompileRequest() const;
  // The end shared by a compile and a program's run in the output list:
  // the window is released; a failure is shown (nullopt), otherwise the
  // time the run took.
  std::optional<std::chrono::milliseconds> EndOfRun(const RunResult& result,
                                                    std::chrono::steady_clock::time_point started);
  // A console program without a terminal at hand runs like a compile: its
  // output in the output list, live, and Stop ends it.
  void RunInOutputList(const std::string& path);

  CompositionKeeper& composition_;
  ProjectKeeper& project_;
  RunPanel& panel_;
  QLineEdit* editArguments_;
  std::string arguments_;  // as shown in EditRunArguments
  std::uint64_t outputLimitMiB_ = 1024;
  console::WineKeeper wineKeeper_;
  std::function<std::vector<std::string>()> beforeCompile_;
};

}  // namespace velmoran::ui
