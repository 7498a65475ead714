#pragma once
// The source's own settings in its project file: read (or imported, or the
// defaults) when a source is opened, written back soon after a change, and
// at the latest at Compile, Save Batchfile, Export Makefile and when the
// window closes.
#include <QObject>
#include <string>

#include "shell/project_file.h"

class QTimer;

namespace velmoran::ui {

class BuildPage;
class CompositionKeeper;
class DirectoriesPage;
class LazarusBuilds;
class OptionControls;
class RunCommands;

class ProjectKeeper final : public QObject {
  Q_OBJECT

 public:
  // The settings are those the pages show.
  ProjectKeeper(CompositionKeeper& composition, OptionControls& options, BuildPage& build,
                DirectoriesPage& directories);
  // The run's arguments are kept too; their owner is made after this keeper.
  void KeepArguments(RunCommands& run) { run_ = &run; }
  // The Lazarus project's choices are kept too.
  void KeepLazarus(LazarusBuilds& lazarus) { lazarus_ = &lazarus; }

  // Before the source changes its settings are written; after, the new
  // source's are read (or imported, or the defaults). With `adopt`, a first
  // source without settings of its own takes those made before it.
  void Leave();
  void Enter(bool adopt);
  // Whether a source's settings are kept.
  bool HasSource() const noexcept { return !source_.empty(); }
  // A setting changed: the project file is written soon, once for a burst.
  void Changed();
  // Writes the project file now when the settings differ from it.
  void SaveNow();

 Q_SIGNALS:
  // A line for the output console.
  void Said(const std::string& line);

 private:
  shell::ProjectSettings Current();
  void Apply(const shell::ProjectSettings& settings);

  CompositionKeeper& composition_;
  OptionControls& options_;
  BuildPage& build_;
  DirectoriesPage& directories_;
  RunCommands* run_ = nullptr;
  LazarusBuilds* lazarus_ = nullptr;
  // The source whose project file the settings belong to (empty: none),
  // what that file holds, and whether it is to be replaced as damaged.
  std::string source_;
  shell::ProjectSettings saved_;
  bool replace_ = false;
  QTimer* timer_ = nullptr;
};

}  // namespace velmoran::ui
