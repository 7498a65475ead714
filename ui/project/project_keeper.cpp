// The settings per source: the project file beside it, and the pages
// showing what it holds.
#include "ui/project/project_keeper.h"

#include <QFileInfo>
#include <QTimer>
#include <chrono>

#include "readers/lazarus_project.h"
#include "ui/application.h"
#include "ui/project/delphi_builds.h"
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
// How often the end of a write off the window's thread is looked for.
constexpr int kWritePollMs = 10;

}  // namespace

ProjectKeeper::ProjectKeeper(CompositionKeeper& composition, OptionControls& options, BuildPage& build,
                             DirectoriesPage& directories)
    : composition_(composition), options_(options), build_(build), directories_(directories) {
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  timer_->setInterval(kProjectWriteDelayMs);
  connect(timer_, &QTimer::timeout, this, Guarded([this] { SaveSoon(); }));
  poll_ = new QTimer(this);
  poll_->setInterval(kWritePollMs);
  connect(poll_, &QTimer::timeout, this, Guarded([this] { FinishWrite(false); }));
}

ProjectKeeper::~ProjectKeeper() {
  // A write on its way ends before the keeper goes; its failure has no one
  // left to tell.
  if (writing_.valid()) writing_.wait();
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
  if (delphi_) {
    settings.delphiConfiguration = delphi_->Configuration();
    settings.delphiPlatform = delphi_->Platform();
  }
  return settings;
}

void ProjectKeeper::Apply(const shell::ProjectSettings& settings) {
  options_.Apply(settings.options);
  build_.SetAdditionalFlags(settings.additionalFlags);
  directories_.Apply(settings.unitDirectories, settings.includeDirectories);
  run_->ApplyArguments(settings.runArguments);
  build_.Apply(settings.build);
  lazarus_->FollowSource(settings.lazarusBuilder, settings.buildMode);
  if (delphi_) delphi_->FollowSource(settings.delphiConfiguration, settings.delphiPlatform);
  composition_.ReadInputs();
}

void ProjectKeeper::Leave() {
  // The old source's settings are kept when they can be; the new source
  // opens all the same.
  SaveNow();
  timer_->stop();
  source_.clear();
}

void ProjectKeeper::Enter(bool adopt) {
  const compose::CompositionInput& input = composition_.Input();
  const shell::ProjectLoad load = shell::LoadProject(input.sourcePath);
  if (!load.note.empty()) Q_EMIT Said(load.note);
  shell::ProjectSettings settings = load.settings;
  // What could not be taken matters to the plain compiler only: while
  // lazbuild builds a Lazarus project, that project says it all.
  std::vector<std::string> plainNotes;
  if (!load.found) {
    if (const auto imported = ImportBesideSource(input.sourcePath, input.target)) {
      for (const std::string& line : imported->notes) {
        if (line.starts_with("Settings taken from "))
          Q_EMIT Said(line);
        else
          plainNotes.push_back(line);
      }
      settings = imported->project.settings;
    } else if (adopt) {
      settings = Current();
    }
  }
  Apply(settings);
  if (!lazarus_->LazbuildBuilds())
    for (const std::string& line : plainNotes) Q_EMIT Said(line);
  // Without a project, fpc's target is what the source's first word says.
  if (!load.found) options_.FollowSourceKind(input.dialect, input.sourcePath);
  // What the file holds; a source without one holds the defaults. Settings
  // made before the source was opened, or taken from another tool's
  // project, are written for it once the user changes one or compiles.
  saved_ = load.settings;
  replace_ = load.replace;
  sessionOnly_ = load.sessionOnly;
  opened_ = Current();
  changedByUser_ = false;
  told_ = false;
  source_ = input.sourcePath;
}

void ProjectKeeper::Changed() {
  if (!source_.empty() && !sessionOnly_) timer_->start();
}

void ProjectKeeper::SaveSoon() {
  if (writing_.valid()) {
    timer_->start();  // after the one on its way
    return;
  }
  // A source that is not there gets no project file beside it.
  if (source_.empty() || sessionOnly_ || !QFileInfo(FromBytes(source_)).isFile()) return;
  shell::ProjectSettings current = Current();
  if (!changedByUser_ && shell::SameSettings(current, opened_)) return;
  changedByUser_ = true;
  if (shell::SameSettings(current, saved_)) return;
  writingSettings_ = current;
  writing_ = std::async(std::launch::async, [source = source_, current = std::move(current), replace = replace_] {
    return shell::StoreProject(source, current, replace);
  });
  poll_->start();
}

void ProjectKeeper::FinishWrite(bool wait) {
  if (!writing_.valid()) return;
  if (!wait && writing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  poll_->stop();
  std::future<std::string> done = std::move(writing_);
  const std::string unstored = done.get();
  if (!unstored.empty()) {
    // One line, not one per change: the settings stay in the window.
    if (!told_) Q_EMIT Said(unstored);
    told_ = true;
    return;
  }
  // The source cannot change meanwhile: leaving it saves, which waits here.
  saved_ = std::move(writingSettings_);
  replace_ = false;
}

std::string ProjectKeeper::SaveNow(bool compiling) {
  timer_->stop();
  FinishWrite(true);
  // A source that is not there gets no project file beside it.
  if (source_.empty() || sessionOnly_ || !QFileInfo(FromBytes(source_)).isFile()) return {};
  const shell::ProjectSettings current = Current();
  if (!changedByUser_ && !compiling && shell::SameSettings(current, opened_)) return {};
  changedByUser_ = true;
  if (shell::SameSettings(current, saved_)) return {};
  std::string unstored = shell::StoreProject(source_, current, replace_);
  if (!unstored.empty()) {
    // One line, not one per change: the settings stay in the window.
    if (!compiling && !told_) Q_EMIT Said(unstored);
    told_ = true;
    return unstored;
  }
  saved_ = current;
  replace_ = false;
  return {};
}

}  // namespace velmoran::ui
