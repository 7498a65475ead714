// The main window and a Lazarus project beside the source: Set Lazbuild on
// the Configure page, the Build page's choice of lazbuild or the plain
// compiler and of the build mode, and the dialect they give.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "compose/paths.h"
#include "shell/files.h"
#include "shell/startup.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/lazarus_project.h"
#include "ui/main_window.h"

namespace velmoran::ui {
namespace {

// Indexed as ComboBoxBuilder's choices.
constexpr int kBuildWithLazbuild = 0;
constexpr int kBuildWithCompiler = 1;

// Cuts at the last slash: "/home/p/app.lpi" gives "/home/p", while a bare "app.lpi" gives "." so
// the result still names a folder.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

// Needs both pages to exist already. The two combo boxes start disabled, and ChooseDialect enables
// them once there is a project and a lazbuild to choose with.
void MainWindow::CreateLazarusControls(QWidget* configurePage, QWidget* buildPage) {
  auto* group = MakeGroup(configurePage, "GroupBoxLazbuild", 0, 112, 385, 61, "Lazarus Projects:");
  auto* label = MakeLabel(group, "LabelLazbuild", 6, 14, "lazbuild:");
  editLazbuild_ = Make<QLineEdit>(group, "EditLazbuild", 6, 30, 259, 21);
  editLazbuild_->setPlaceholderText(QStringLiteral("lazbuild on the PATH"));
  auto* button = MakeButton<QPushButton>(group, "ButtonSetLazbuild", 272, 22, 105, 25, "Set Lazbuild");
  label->setBuddy(editLazbuild_);
  connect(button, &QPushButton::clicked, this, Guarded([this] { SetLazbuild(); }));

  auto* builderLabel = MakeLabel(buildPage, "LabelBuilder", 8, 161, "Lazarus project:");
  comboBuilder_ = Make<QComboBox>(buildPage, "ComboBoxBuilder", 112, 158, 160, 21);
  comboBuilder_->addItem(QStringLiteral("Build with lazbuild"));
  comboBuilder_->addItem(QStringLiteral("Plain compiler"));
  auto* modeLabel = MakeLabel(buildPage, "LabelBuildMode", 285, 161, "Build mode:");
  comboBuildMode_ = Make<QComboBox>(buildPage, "ComboBoxBuildMode", 390, 158, 153, 21);
  builderLabel->setBuddy(comboBuilder_);
  modeLabel->setBuddy(comboBuildMode_);
  comboBuilder_->setAccessibleName(builderLabel->text());
  comboBuildMode_->setAccessibleName(modeLabel->text());
  comboBuilder_->setEnabled(false);
  comboBuildMode_->setEnabled(false);
  // Connected only after the builder's items are in: the first addItem moves the index from -1 to
  // 0 and would otherwise run these handlers during construction.
  for (QComboBox* combo : {comboBuilder_, comboBuildMode_}) {
    connect(combo, &QComboBox::currentIndexChanged, this, Guarded([this] {
              // ChooseDialect goes first, as it renews input_.lazarus and the dialect for the
              // steps after it.
              ChooseDialect();
              ProjectChanged();
              RefreshNow();
            }));
  }
}

// Looks for an .lpi beside the source, reloads the build modes from it and ends in ChooseDialect.
// Without a readable project the mode list stays empty.
void MainWindow::FollowLazarusProject() {
  // Read before the list is cleared below, so the chosen mode survives a reload.
  const std::string wanted = comboBuildMode_->currentText().toStdString();
  lazarusProject_.reset();
  lazarusProjectPath_.clear();
  const std::string lpi = shell::ResolveLetterCase(compose::ChangeFileExt(input_.sourcePath, ".lpi"));
  if (!input_.sourcePath.empty() && shell::FileExistsDated(lpi)) {
    std::string error;
    // A file that cannot be read is said by the import; it builds as a plain source.
    if (auto project = ReadLazarusBuild(lpi, error)) {
      lazarusProject_ = std::move(*project);
      lazarusProjectPath_ = lpi;
    }
  }
  {
    // Clearing and filling move the index; unblocked, each move would run the handlers on a
    // half-filled list.
    const QSignalBlocker quiet(comboBuildMode_);
    comboBuildMode_->clear();
    if (lazarusProject_) {
      for (const shell::LazarusBuildMode& mode : lazarusProject_->buildModes)
        comboBuildMode_->addItem(FromBytes(mode.name));
      const std::string marked = shell::MarkedBuildMode(*lazarusProject_);
      // With modes Debug (marked) and Release, a wanted "Release" selects index 1, and an unknown
      // "Test" falls back to Debug at 0. If neither name is found, -1 leaves nothing selected.
      int index = comboBuildMode_->findText(FromBytes(wanted));
      if (index < 0) index = comboBuildMode_->findText(FromBytes(marked));
      comboBuildMode_->setCurrentIndex(index);
    }
  }
  if (lazarusProject_ && !lazbuild_) Say(shell::LazbuildMissingNote(lazarusProjectPath_, lazbuildConfigured_));
  ChooseDialect();
}

// The local build description stays empty unless a project, a lazbuild and the lazbuild choice
// come together; an empty lazbuildPath then means a plain compiler build.
void MainWindow::ChooseDialect() {
  compose::LazarusBuild lazarus;
  const bool project = lazarusProject_.has_value();
  if (project && lazbuild_ && comboBuilder_->currentIndex() == kBuildWithLazbuild) {
    const shell::LazarusProject& p = *lazarusProject_;
    const std::string mode = comboBuildMode_->currentText().toStdString();
    lazarus.lazbuildPath = *lazbuild_;
    lazarus.projectPath = lazarusProjectPath_;
    // A project of one mode builds it without naming it.
    if (p.buildModes.size() > 1) lazarus.buildMode = mode;
    lazarus.targetPath =
        shell::LazarusTargetPath(p, mode, FolderOf(lazarusProjectPath_), input_.target).value_or(std::string());
  }
  comboBuilder_->setEnabled(project && lazbuild_);
  const bool built = !lazarus.lazbuildPath.empty();
  // The project is dereferenced only when built is true, which implies that there is one.
  comboBuildMode_->setEnabled(built && lazarusProject_->buildModes.size() > 1);
  const compose::Dialect dialect = compose::DialectForBuild(input_.compilerPath, lazarus);
  // Stored before the early return, since a new mode or project can leave the dialect unchanged
  // and must still reach input_.
  input_.lazarus = std::move(lazarus);
  if (dialect == input_.dialect) return;
  input_.dialect = dialect;
  AskCompilerTarget();
  FollowTarget();
  FollowDialectOnPages();
  FollowSourceKind();
}

std::string MainWindow::ChosenBuildMode() const {
  if (!lazarusProject_) return {};
  const std::string mode = comboBuildMode_->currentText().toStdString();
  // The marked mode is the default: stored as none, it follows the .lpi.
  return mode == shell::MarkedBuildMode(*lazarusProject_) ? std::string() : mode;
}

// Restores stored choices. The source path must already be in input_, because FollowLazarusProject
// finds the project from it.
void MainWindow::ApplyLazarusChoices(const std::string& builder, const std::string& buildMode) {
  {
    const QSignalBlocker quiet(comboBuilder_);
    // Any other text, the empty one included, selects lazbuild. The shell constant is the stored
    // word, the local ones are list indexes.
    comboBuilder_->setCurrentIndex(builder == shell::kBuildWithCompiler ? kBuildWithCompiler : kBuildWithLazbuild);
  }
  {
    const QSignalBlocker quiet(comboBuildMode_);
    comboBuildMode_->clear();
    // A temporary entry: FollowLazarusProject picks it up as the wanted mode, then replaces it
    // with the project's own list.
    if (!buildMode.empty()) comboBuildMode_->addItem(FromBytes(buildMode));
  }
  FollowLazarusProject();
}

// Lazbuild, the default, is returned as empty text, which ApplyLazarusChoices turns back into the
// lazbuild choice.
std::string MainWindow::ChosenBuilder() const {
  return comboBuilder_->currentIndex() == kBuildWithCompiler ? std::string(shell::kBuildWithCompiler) : std::string();
}

}  // namespace velmoran::ui
