// The main window's settings per source: read from the source's project
// file when it is opened, written back soon after a change and at the latest
// at Compile, Save Batchfile, Export Makefile and when the window closes.
#include <QAbstractButton>
#include <QFileInfo>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>

#include "ui/application.h"
#include "ui/folder_list_editor.h"
#include "ui/lazarus_project.h"
#include "ui/main_window.h"
#include "ui/output_list.h"

namespace velmoran::ui {
namespace {

// Changes closer together than this are written once.
constexpr int kProjectWriteDelayMs = 500;

}  // namespace

void MainWindow::CreateProjectKeeping() {
  projectTimer_ = new QTimer(this);
  projectTimer_->setSingleShot(true);
  projectTimer_->setInterval(kProjectWriteDelayMs);
  connect(projectTimer_, &QTimer::timeout, this, Guarded([this] { SaveProjectNow(); }));
  // Every control that holds a setting, those without a refresh of their own too.
  for (const OptionControl& control : optionControls_)
    connect(control.button, &QAbstractButton::toggled, this, [this] { ProjectChanged(); });
  connect(findChild<QLineEdit*>(QStringLiteral("EditAdd")), &QLineEdit::textChanged, this,
          [this] { ProjectChanged(); });
  connect(editRunArguments_, &QLineEdit::textChanged, this, [this] { ProjectChanged(); });
  for (QComboBox* combo : {comboSyntaxMode_, comboDebugInfo_, comboOptimization_})
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { ProjectChanged(); });
  for (QLineEdit* edit : {editDefines_, editOutputDir_, editUnitOutputDir_, editLibraryDirs_})
    connect(edit, &QLineEdit::textChanged, this, [this] { ProjectChanged(); });
}

shell::ProjectSettings MainWindow::CurrentProject() {
  ReadOptionState();
  shell::ProjectSettings settings;
  settings.options = input_.options;
  settings.additionalFlags = ToBytes(findChild<QLineEdit*>(QStringLiteral("EditAdd"))->text());
  settings.unitDirectories = input_.unitDirectories.Entries();
  settings.includeDirectories = input_.includeDirectories.Entries();
  settings.runArguments = runArguments_;
  // Additional Flags have their own key beside the options.
  settings.build = input_.settings;
  settings.build.additionalFlags.clear();
  settings.lazarusBuilder = ChosenBuilder();
  settings.buildMode = ChosenBuildMode();
  return settings;
}

void MainWindow::ApplyProject(const shell::ProjectSettings& settings) {
  for (const OptionControl& control : optionControls_) {
    const bool on = std::visit([&](auto option) { return settings.options[option]; }, control.option);
    // A radio button is turned off by turning another of its group on.
    if (!on && control.button->autoExclusive()) continue;
    const QSignalBlocker quiet(control.button);
    control.button->setChecked(on);
  }
  ReadOptionState();
  findChild<QLineEdit*>(QStringLiteral("EditAdd"))->setText(FromBytes(settings.additionalFlags));
  unitsEditor_->SetEntries(settings.unitDirectories);
  input_.unitDirectories.Assign(settings.unitDirectories);
  includeEditor_->SetEntries(settings.includeDirectories);
  input_.includeDirectories.Assign(settings.includeDirectories);
  {
    const QSignalBlocker quiet(editRunArguments_);
    editRunArguments_->setText(FromBytes(settings.runArguments));
  }
  runArguments_ = settings.runArguments;
  ApplyBuildSettings(settings.build);
  ApplyLazarusChoices(settings.lazarusBuilder, settings.buildMode);
}

void MainWindow::LeaveProject() {
  // The old source's settings are kept even when writing them fails; the
  // new source opens all the same.
  try {
    SaveProjectNow();
  } catch (...) {
    ShowCurrentException();
  }
  projectTimer_->stop();
  projectSource_.clear();
}

void MainWindow::EnterProject(bool adopt) {
  const shell::ProjectLoad load = shell::LoadProject(input_.sourcePath);
  if (!load.note.empty()) Say(load.note);
  shell::ProjectSettings settings = load.settings;
  if (!load.found) {
    if (const auto imported = ImportBesideSource(input_.sourcePath, input_.target)) {
      for (const std::string& line : imported->notes) Say(line);
      settings = imported->project.settings;
    } else if (adopt) {
      settings = CurrentProject();
    }
  }
  ApplyProject(settings);
  // Without a project, fpc's target is what the source's first word says.
  if (!load.found) FollowSourceKind();
  // What the file holds; a source without one holds the defaults, so
  // settings made before it was opened, or taken from another tool's
  // project, are written for it.
  savedProject_ = load.settings;
  replaceProject_ = load.replace;
  projectSource_ = input_.sourcePath;
  if (!shell::SameSettings(settings, savedProject_)) ProjectChanged();
}

void MainWindow::ProjectChanged() {
  if (!projectSource_.empty()) projectTimer_->start();
}

void MainWindow::SaveProjectNow() {
  projectTimer_->stop();
  // A source that is not there gets no project file beside it.
  if (projectSource_.empty() || !QFileInfo(FromBytes(projectSource_)).isFile()) return;
  const shell::ProjectSettings current = CurrentProject();
  if (shell::SameSettings(current, savedProject_)) return;
  shell::SaveProject(projectSource_, current, replaceProject_);
  savedProject_ = current;
  replaceProject_ = false;
}

void MainWindow::Say(const std::string& line) {
  // The run's thread is the store's only writer while it lasts.
  if (Compiling()) {
    pendingNotes_.push_back(line);
    return;
  }
  listBoxConsole_->Items()->Append(line);
  listBoxConsole_->Update();
}

}  // namespace velmoran::ui
