// The settings per source: the project file beside it, and the pages
// showing what it holds.
#include "ui/project/project_keeper.h"

#include <QFileInfo>
#include <QTimer>

#include "readers/lazarus_project.h"
#include "ui/application.h"
#include "ui/project/lazarus_builds.h"
#include "ui/run/run_commands.h"
#include "ui/window/build_page.h"
#include "ui/window/composition_keeper.h"
#include "ui/window/directories_page.h"
#include "ui/window/option_controls.h"

namespace velmoran::ui {
namespace {

// Changes closer together than this are written once.
constexpr int kProjectWriteDelayMs = 500;

}  // namespace

ProjectKeeper::ProjectKeeper(CompositionKeeper& composition, OptionControls& options, BuildPage& build,
                             DirectoriesPage& directories)
    : composition_(composition), options_(options), build_(build), directories_(directories) {
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  timer_->setInterval(kProjectWriteDelayMs);
  connect(timer_, &QTimer::timeout, this, Guarded([this] { SaveNow(); }));
}

shell::ProjectSettings ProjectKeeper::Current() {
  composition_.ReadInputs();
  const compose::CompositionInput& input = composition_.Input();
  shell::ProjectSettings settings;
  settings.options = input.options;
  settings.additionalFlags = build_.AdditionalFlags();
  settings.unitDirectories = input.unitDirectories.Entries();
  settings.includeDirectories = input.includeDirectories.Entries();
  settings.runArguments = run_->Arguments();
  // Additional Flags have their own key beside the options.
  settings.build = input.settings;
  settings.build.additionalFlags.clear();
  settings.lazarusBuilder = lazarus_->Builder();
  settings.buildMode = lazarus_->BuildMode();
  return settings;
}

void ProjectKeeper::Apply(const shell::ProjectSettings& settings) {
  options_.Apply(settings.options);
  build_.SetAdditionalFlags(settings.additionalFlags);
  directories_.Apply(settings.unitDirectories, settings.includeDirectories);
  run_->ApplyArguments(settings.runArguments);
  build_.Apply(settings.build);
  lazarus_->FollowSource(settings.lazarusBuilder, settings.buildMode);
  composition_.ReadInputs();
}

void ProjectKeeper::Leave() {
  // The old source's settings are kept even when writing them fails; the
  // new source opens all the same.
  try {
    SaveNow();
  } catch (...) {
    ShowCurrentException();
  }
  timer_->stop();
  source_.clear();
}

void ProjectKeeper::Enter(bool adopt) {
  const compose::CompositionInput& input = composition_.Input();
  const shell::ProjectLoad load = shell::LoadProject(input.sourcePath);
  if (!load.note.empty()) Q_EMIT Said(load.note);
  shell::ProjectSettings settings = load.settings;
  if (!load.found) {
    if (const auto imported = ImportBesideSource(input.sourcePath, input.target)) {
      for (const std::string& line : imported->notes) Q_EMIT Said(line);
      settings = imported->project.settings;
    } else if (adopt) {
      settings = Current();
    }
  }
  Apply(settings);
  // Without a project, fpc's target is what the source's first word says.
  if (!load.found) options_.FollowSourceKind(input.dialect, input.sourcePath);
  // What the file holds; a source without one holds the defaults, so
  // settings made before it was opened, or taken from another tool's
  // project, are written for it.
  saved_ = load.settings;
  replace_ = load.replace;
  source_ = input.sourcePath;
  if (!shell::SameSettings(settings, saved_)) Changed();
}

void ProjectKeeper::Changed() {
  if (!source_.empty()) timer_->start();
}

void ProjectKeeper::SaveNow() {
  timer_->stop();
  // A source that is not there gets no project file beside it.
  if (source_.empty() || !QFileInfo(FromBytes(source_)).isFile()) return;
  const shell::ProjectSettings current = Current();
  if (shell::SameSettings(current, saved_)) return;
  shell::SaveProject(source_, current, replace_);
  saved_ = current;
  replace_ = false;
}

}  // namespace velmoran::ui
