#pragma once
// The source's own settings in its project file: read (or imported, or the
// defaults) when a source is opened, written back soon after a change, and
// at the latest at Compile, Save Batchfile, Export Makefile and when the
// window closes.
#include <QObject>
#include <future>
#include <string>

#include "shell/project_file.h"

class QTimer;

namespace velmoran::ui {

class BuildPage;
class CompositionKeeper;
class DirectoriesPage;
class DelphiBuilds;
class LazarusBuilds;
class OptionControls;
class RunCommands;

class ProjectKeeper final : public QObject {
  Q_OBJECT

 public:
  // The settings are those the pages show.
  ProjectKeeper(CompositionKeeper& composition, OptionControls& options, BuildPage& build,
                DirectoriesPage& directories);
  ~ProjectKeeper() override;
  // The run's arguments are kept too; their owner is made after this keeper.
  void KeepArguments(RunCommands& run) { run_ = &run; }
  // The Lazarus project's choices are kept too.
  void KeepLazarus(LazarusBuilds& lazarus) { lazarus_ = &lazarus; }
  // And the Delphi project's.
  void KeepDelphi(DelphiBuilds& delphi) { delphi_ = &delphi; }

  // Before the source changes its settings are written; after, the new
  // source's are read (or imported, or the defaults). With `adopt`, a first
  // source without settings of its own takes those made before it.
  void Leave();
  void Enter(bool adopt);
  // Whether a source's settings are kept.
  bool HasSource() const noexcept { return !source_.empty(); }
  // A setting may have changed: the project file is written soon, once for
  // a burst.
  void Changed();
  // Writes the project file now, after a write on its way has ended, when the settings differ from it and the
  // user has changed them since the source was opened, or `compiling`:
  // opening a source writes nothing by itself, not even what an import
  // found. Returns why the settings could not be stored, empty when they
  // were (or needed not be). Without `compiling` that reason is also said
  // in the output console, once for the source.
  std::string SaveNow(bool compiling = false);

 Q_SIGNALS:
  // A line for the output console.
  void Said(const std::string& line);

 private:
  shell::ProjectSettings Current();
  void Apply(const shell::ProjectSettings& settings);
  // Soon after a change the file is written off the window's thread, so
  // that a large project never holds the window; one write at a time.
  void SaveSoon();
  // Takes the end of the write on its way, when it has ended (or, with
  // `wait`, once it has); its failure is raised here.
  void FinishWrite(bool wait);

  CompositionKeeper& composition_;
  OptionControls& options_;
  BuildPage& build_;
  DirectoriesPage& directories_;
  RunCommands* run_ = nullptr;
  LazarusBuilds* lazarus_ = nullptr;
  DelphiBuilds* delphi_ = nullptr;
  // The source whose project file the settings belong to (empty: none),
  // what that file holds, and whether it is to be replaced as damaged.
  std::string source_;
  shell::ProjectSettings saved_;
  bool replace_ = false;
  // The settings as the source was opened with them, and whether the user
  // has changed them since.
  shell::ProjectSettings opened_;
  bool changedByUser_ = false;
  // The project file is a symbolic link: nothing is written, the settings
  // stay for this session.
  bool sessionOnly_ = false;
  // Why the settings could not be stored has been said for this source.
  bool told_ = false;
  QTimer* timer_ = nullptr;
  // The write on its way and what it writes; polled for its end.
  std::future<std::string> writing_;
  shell::ProjectSettings writingSettings_;
  QTimer* poll_ = nullptr;
};

}  // namespace velmoran::ui
