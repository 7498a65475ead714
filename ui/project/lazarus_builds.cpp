// The Lazarus project beside the source and how it is built.
#include "ui/project/lazarus_builds.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QSignalBlocker>
#include <algorithm>

#include "compose/paths.h"
#include "readers/lazarus_project.h"
#include "shell/files.h"
#include "shell/profile.h"
#include "shell/startup.h"
#include "ui/application.h"
#include "ui/platform.h"
#include "ui/window/composition_keeper.h"
#include "ui/window/controls.h"
#include "ui/window/file_names.h"

namespace velmoran::ui {
namespace {

// ComboBoxBuilder's choices, in order.
constexpr int kBuildWithLazbuild = 0;
// These values are the indexes given by the order of the addItem calls in the constructor, and
// they are compared with currentIndex(). Reordering the items means changing both constants.
constexpr int kBuildWithCompiler = 1;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

LazarusBuilds::LazarusBuilds(QWidget* buildPage, CompositionKeeper& composition) : composition_(composition) {
  auto* builderLabel = MakeLabel(buildPage, "LabelBuilder", 8, 161, "Lazarus project:");
  comboBuilder_ = Make<QComboBox>(buildPage, "ComboBoxBuilder", 112, 158, 160, 21);
  // The first item moves the index from -1 to 0. The handlers are connected later, so none runs
  // while the build mode combo is still null.
  comboBuilder_->addItem(QStringLiteral("Build with lazbuild"));
  comboBuilder_->addItem(QStringLiteral("Plain compiler"));
  auto* modeLabel = MakeLabel(buildPage, "LabelBuildMode", 285, 161, "Build mode:");
  comboBuildMode_ = Make<QComboBox>(buildPage, "ComboBoxBuildMode", 390, 158, 153, 21);
  // Choosing lazbuild again after No to the question asks it again at the
  // next compile.
  connect(comboBuilder_, &QComboBox::currentIndexChanged, this, Guarded([this] {
            // This handler must be connected before the one in the loop below, since Qt calls
            // slots in the order of connection. It blanks a kept "No" before Choose() reads it;
            // the other way round, Choose() would see the "No" and switch straight back to the
            // plain compiler.
            std::string commands;
            if (comboBuilder_->currentIndex() == kBuildWithLazbuild && Answer(commands) == "No")
              shell::ProfileFile(iniPath_).WriteString(shell::kLazbuildAnswers,
                                                       shell::LazbuildAnswerKey(projectPath_, commands), "");
          }));
  for (const auto& [label, combo] : {std::pair{builderLabel, comboBuilder_}, std::pair{modeLabel, comboBuildMode_}}) {
    label->setBuddy(combo);
    combo->setAccessibleName(label->text());
    combo->setEnabled(false);
    connect(combo, &QComboBox::currentIndexChanged, this, Guarded([this, combo] {
              // Read before Choose(), which replaces the composition's Lazarus build. Comparing
              // before and after prints the notes only when lazbuild really stops building.
              const bool lazbuildBefore = LazbuildBuilds();
              Choose();
              // The plain compiler's notes come with it.
              if (combo == comboBuilder_ && lazbuildBefore && !LazbuildBuilds())
                for (const std::string& note : importNotes_) Q_EMIT Said(note);
              Q_EMIT Changed();
            }));
  }
}

// The result of the search is held until the next call. When nothing is found, Choose() gives the
// composition an empty Lazarus build and disables both combos.
void LazarusBuilds::UseLazbuild(const std::string& configured) {
  configured_ = configured;
  lazbuild_ = shell::FindLazbuild(configured);
  Choose();
}

void LazarusBuilds::FollowSource(const std::string& builder, const std::string& buildMode) {
  project_.reset();
  projectPath_.clear();
  const std::string& source = composition_.Input().sourcePath;
  const std::string lpi = shell::ResolveLetterCase(compose::ChangeFileExt(source, ".lpi"));
  if (!source.empty() && shell::FileExistsDated(lpi)) {
    std::string error;
    // A file that cannot be read is said by the import; the source then
    // builds as a plain one.
    if (auto project = ReadLazarusBuild(lpi, error)) {
      // The project and its path are set together, so the path is non-empty only while a project
      // is held.
      project_ = std::move(*project);
      projectPath_ = lpi;
    }
  }
  // The notes are collected even while lazbuild builds, because the user may switch to the plain
  // compiler later and they are printed then.
  importNotes_.clear();
  if (project_) {
    if (auto imported = ImportBesideSource(source, composition_.Input().target)) {
      // All but where the settings came from, which the opening said.
      for (const std::string& note : imported->notes)
        if (!note.starts_with("Settings taken from ")) importNotes_.push_back(note);
    }
  }
  {
    // Besides avoiding early calls of Choose(), the blocker protects the kept answer: restoring
    // lazbuild here would otherwise look like the user choosing it, and a "No" would be erased.
    const QSignalBlocker quiet(comboBuilder_);
    // Any value but the plain compiler's, empty included, selects lazbuild. The Choose() at the
    // end may still change that when a "No" is kept.
    comboBuilder_->setCurrentIndex(builder == shell::kBuildWithCompiler ? kBuildWithCompiler : kBuildWithLazbuild);
  }
  {
    const QSignalBlocker quiet(comboBuildMode_);
    comboBuildMode_->clear();
    if (project_) {
      for (const shell::LazarusBuildMode& mode : project_->buildModes) comboBuildMode_->addItem(FromBytes(mode.name));
      // Unlike the Delphi combos, this search respects letter case: a kept "debug" does not find
      // "Debug" and falls through to the marked mode.
      int index = buildMode.empty() ? -1 : comboBuildMode_->findText(FromBytes(buildMode));
      if (index < 0) index = comboBuildMode_->findText(FromBytes(shell::MarkedBuildMode(*project_)));
      comboBuildMode_->setCurrentIndex(index);
    }
  }
  if (project_ && !lazbuild_) Q_EMIT Said(shell::LazbuildMissingNote(projectPath_, configured_));
  Choose();
}

std::string LazarusBuilds::Builder() const {
  // lazbuild is kept as empty, which FollowSource() reads back as lazbuild. After a "No" the combo
  // has been switched, so the plain compiler is what gets kept.
  return comboBuilder_->currentIndex() == kBuildWithCompiler ? std::string(shell::kBuildWithCompiler) : std::string();
}

std::string LazarusBuilds::BuildMode() const {
  if (!project_) return {};
  const std::string mode = ToBytes(comboBuildMode_->currentText());
  // The marked mode is the default: kept as none, it follows the .lpi.
  return mode == shell::MarkedBuildMode(*project_) ? std::string() : mode;
}

std::vector<std::string> LazarusBuilds::CompileNotes() const {
  if (!project_ || LazbuildBuilds()) return {};
  return importNotes_;
}

// Asks the composition and not the combo, so the answer reflects the last Choose(), including
// whether lazbuild was found at all.
bool LazarusBuilds::LazbuildBuilds() const { return !composition_.Input().lazarus.lazbuildPath.empty(); }

// An empty result has several causes: no project, an unlisted mode, no commands, no INI path or no
// answer yet. Callers tell "never asked" from "nothing to ask" by looking at `commands` as well.
std::string LazarusBuilds::Answer(std::string& commands) const {
  commands.clear();
  if (!project_) return {};
  const std::string mode = ToBytes(comboBuildMode_->currentText());
  const auto found = std::find_if(project_->buildModes.begin(), project_->buildModes.end(),
                                  [&](const shell::LazarusBuildMode& m) { return m.name == mode; });
  if (found == project_->buildModes.end()) return {};
  commands = shell::OwnBuildCommands(*found);
  if (commands.empty() || iniPath_.empty()) return {};
  // The key is made from the project's path and the commands together, so the answer is looked up
  // for these commands and not for the project alone.
  return shell::ProfileFile(iniPath_).ReadString(shell::kLazbuildAnswers,
                                                 shell::LazbuildAnswerKey(projectPath_, commands), "");
}

void LazarusBuilds::ConfirmBuild(QWidget* owner) {
  if (composition_.Input().lazarus.lazbuildPath.empty()) return;
  std::string commands;
  // Asks only when there are commands and no answer. A project without commands of its own builds
  // without a question.
  if (!Answer(commands).empty() || commands.empty()) return;
  // Any result other than Yes counts as No.
  const bool yes = CurrentPlatform().ShowMessage(owner, QMessageBox::Question, QStringLiteral("Compile"),
                                                 FromBytes(shell::LazbuildQuestion(commands)),
                                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  // Kept before the build, so that a failure to keep it is said and the
  // question comes again rather than a build nobody agreed to.
  shell::ProfileFile(iniPath_).WriteString(shell::kLazbuildAnswers, shell::LazbuildAnswerKey(projectPath_, commands),
                                           yes ? "Yes" : "No");
  // Choose() reads the "No" just written and moves the build to the configured compiler before the
  // compile goes on. After a Yes the composition already holds the lazbuild build.
  if (!yes) Choose();
}

void LazarusBuilds::Choose() {
  // Left as it is, with an empty lazbuildPath, this tells the composition that lazbuild does not
  // build the source.
  compose::LazarusBuild lazarus;
  std::string commands;
  if (project_ && lazbuild_ && comboBuilder_->currentIndex() == kBuildWithLazbuild && Answer(commands) == "No") {
    // The user said the configured compiler builds this project.
    const QSignalBlocker quiet(comboBuilder_);
    // Without the blocker this would run the combo's handlers, calling Choose() again from inside
    // itself and emitting Changed(). The test below then sees the new index and skips the lazbuild
    // branch.
    comboBuilder_->setCurrentIndex(kBuildWithCompiler);
  }
  if (project_ && lazbuild_ && comboBuilder_->currentIndex() == kBuildWithLazbuild) {
    const std::string mode = ToBytes(comboBuildMode_->currentText());
    lazarus.lazbuildPath = *lazbuild_;
    lazarus.projectPath = projectPath_;
    // A project of one mode builds it without naming it.
    if (project_->buildModes.size() > 1) lazarus.buildMode = mode;
    const std::optional<std::string> target =
        shell::LazarusTargetPath(*project_, mode, FolderOf(projectPath_), composition_.Input().target);
    // The path alone cannot show a failed lookup, as it is then empty; targetUnknown carries that
    // separately.
    lazarus.targetPath = target.value_or("");
    lazarus.targetUnknown = !target;
  }
  comboBuilder_->setEnabled(project_ && lazbuild_);
  // A non-empty lazbuildPath implies the branch above ran, so project_ is set when it is
  // dereferenced here. The order of the two tests matters.
  comboBuildMode_->setEnabled(!lazarus.lazbuildPath.empty() && project_->buildModes.size() > 1);
  // Copied before UseLazarus(), since the dialect can change with it. The signal goes out only on
  // a real change, after the composition holds the new build.
  const compose::Dialect before = composition_.Input().dialect;
  composition_.UseLazarus(lazarus);
  if (composition_.Input().dialect != before) Q_EMIT DialectChanged();
}

}  // namespace velmoran::ui
