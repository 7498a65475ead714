// The main window's commands: start-up, composition and refresh, and what
// each action and button does (the run commands are in main_window_run.cpp).
#include "ui/main_window.h"

#include <filesystem>
#include <type_traits>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "console/launch.h"
#include "console/run_redirected.h"
#include "messages/code_page.h"
#include "messages/message.h"
#include "shell/files.h"
#include "shell/fpc_target.h"
#include "shell/program_places.h"
#include "shell/recent_sources.h"
#include "shell/startup.h"
#include "ui/about_box.h"
#include "ui/application.h"
#include "ui/file_names.h"
#include "ui/folder_list_editor.h"
#include "ui/list_item_sizes.h"
#include "ui/live_run.h"
#include "ui/output_list.h"
#include "ui/paced_repaints.h"
#include "ui/platform.h"

namespace velmoran::ui {
void MainWindow::ReadConfiguration(const std::string& executablePath) {
  // Beside the executable first; an installed program's user who cannot
  // write there keeps the configuration in the per-user folder.
  const shell::Places places = shell::PlacesFromEnvironment();
  iniPath_ = shell::ChooseConfigurationPath(executablePath, places);
  helpFile_ = shell::ChooseHelpPath(executablePath, VELMORAN_INSTALLED_HELP_DIR, places);
  if (const auto config = shell::LoadConfiguration(iniPath_)) {
    input_.compilerPath = config->compilerPath;
    makePath_ = config->makePath;
    lazbuildConfigured_ = config->lazbuildPath;
    editorCommand_ = config->editorCommand;
    codePage_ = config->codePage;
    recentSources_ = shell::LoadRecentSources(iniPath_);
    ShowRecentSources();
    outputLimitMiB_ = static_cast<std::uint64_t>(config->outputLimitMiB);
    move(config->left, config->top);
    RestoreWindowSize(config->width, config->height);
    editCompiler_->setText(ShownText(input_.compilerPath));
    editMake_->setText(ShownText(makePath_));
    editLazbuild_->setText(ShownText(lazbuildConfigured_));
  } else {
    CurrentPlatform().ShowMessage(this, QMessageBox::Information,
                                  QStringLiteral("Needs Configured"),
                                  QStringLiteral("The program needs to be configured."),
                                  QMessageBox::Ok);
  }
  lazbuild_ = shell::FindLazbuild(lazbuildConfigured_);
  FollowCompiler();
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          Guarded([this] { OnIdle(); }));
  connect(pageControlCompiler_, &QTabWidget::currentChanged, this, [this] { ShowPendingTexts(); });
  for (QListWidget* list : {listBoxUnits_, listBoxInclude_}) {
    KeepItemSizes(*list);
    PaceRepaints(*list, kRepaintIntervalMs);
  }
  RefreshNow();
}

void MainWindow::FollowCompiler() {
  input_.dialect = compose::DialectForBuild(input_.compilerPath, input_.lazarus);
  input_.target = compose::TargetPlatform{};
  saidNotes_.clear();
  pendingNotes_.clear();
  AskCompilerTarget();
  FollowTarget();
  FollowDialectOnPages();
  FollowSourceKind();
  ClassifyCompiler();
}

// --- composition and refresh ---------------------------------------------

void MainWindow::ReadOptionState() {
  compose::OptionState& state = input_.options;
  for (const OptionControl& control : optionControls_)
    std::visit([&](auto option) { state[option] = control.button->isChecked(); },
               control.option);
  ReadBuildSettings();
}

compose::CommandLineComposition MainWindow::ComposeCommandLine() {
  ReadOptionState();
  compose::CommandLineComposition composed = compose::ComposeCommandLine(input_);
  // The target type read here is what a later composition keeps when no
  // target button is on.
  input_.previousTargetType = composed.targetType;
  commandLineDue_ = false;
  ShowCommandLine(composed.commandLine);
  NoteComposedFrom();
  return composed;
}

void MainWindow::NoteComposedFrom() {
  composedFrom_ = ComposedFrom{input_.options,
                               input_.previousTargetType,
                               input_.compilerPath,
                               input_.sourcePath,
                               input_.unitDirectories.Revision(),
                               input_.includeDirectories.Revision(),
                               input_.settings,
                               input_.dialect,
                               input_.target,
                               input_.lazarus};
}

bool MainWindow::ComposedFromCurrent() const {
  if (!composedFrom_) return false;
  const ComposedFrom& c = *composedFrom_;
  return c.options.options == input_.options.options && c.options.targets == input_.options.targets &&
         c.previousTargetType == input_.previousTargetType && c.dialect == input_.dialect &&
         c.unitRevision == input_.unitDirectories.Revision() &&
         c.includeRevision == input_.includeDirectories.Revision() && c.settings == input_.settings &&
         c.compilerPath == input_.compilerPath &&
         c.sourcePath == input_.sourcePath && c.target == input_.target && c.lazarus == input_.lazarus;
}

void MainWindow::ComposeMakefile() {
  ReadOptionState();
  makefileDue_.reset();
  const compose::Composition composed = compose::Compose(input_);
  input_.previousTargetType = composed.targetType;
  ShowMakefile(composed.makefile);
}

void MainWindow::Refresh() {
  if (refreshPending_) return;
  refreshPending_ = true;
  QTimer::singleShot(0, this, Guarded([this] { FlushRefresh(); }));
}

void MainWindow::FlushRefresh() {
  if (refreshPending_) RefreshNow();
}

void MainWindow::RefreshNow() {
  refreshPending_ = false;
  ReadOptionState();
  if (memoMakefile_->isVisibleTo(this)) {
    makefileDue_.reset();
    const shell::Refresh refresh = shell::RefreshState(input_);
    input_.previousTargetType = refresh.composition.targetType;
    ShowCommandLine(refresh.composition.commandLine);
    ShowMakefile(refresh.composition.makefile);
    actionRun_->setEnabled(refresh.runAvailable);
    commandLineDue_ = false;
    NoteComposedFrom();
  } else {
    // Composing the makefile costs as much as the command line again.
    makefileDue_ = MakefileDue{input_.options, input_.previousTargetType};
    if (memoCommandline_->isVisibleTo(this)) {
      ComposeCommandLine();
    } else {
      // Hidden too (adding folders): composed when its page shows.
      input_.previousTargetType = compose::ReadTargetType(input_.options, input_.previousTargetType);
      commandLineDue_ = true;
    }
    actionRun_->setEnabled(shell::FileExistsDated(compose::RunTargetPath(input_)));
  }
  actionCompile_->setEnabled(shell::FileExistsDated(input_.sourcePath));
  ProjectChanged();
}

// Each time the event queue runs empty the command line follows the option
// state, so a change without a handler of its own shows too; unchanged
// inputs leave it as it is.
void MainWindow::OnIdle() {
  // An asked-for refresh composes it anyway, on this pass.
  if (Compiling() || refreshPending_) return;
  ReadOptionState();
  if (ComposedFromCurrent()) return;
  // A hidden command line is composed when its page shows.
  if (!memoCommandline_->isVisibleTo(this)) {
    commandLineDue_ = true;
    return;
  }
  ComposeCommandLine();
}

// --- commands --------------------------------------------------------------

void MainWindow::OpenSource() {
  if (const auto chosen = ChooseFile(FileDialogKind::OpenMain)) SetSource(ChosenPath(*chosen));
  RefreshNow();
}

void MainWindow::SetSource(const std::string& path) {
  const bool adopt = projectSource_.empty();
  LeaveProject();
  // The source keeps its bytes (a name that is no UTF-8 included) and shows
  // them escaped.
  input_.sourcePath = path;
  editSource_->setText(ShownText(path));
  EnterProject(adopt);
  RememberSource(input_.sourcePath);
  ComposeCommandLine();
  ComposeMakefile();
}

void MainWindow::OpenSourceFile(const QString& path) { OpenSourceFile(ChosenPath(path)); }

void MainWindow::OpenSourceFile(const std::string& path) {
  // The dialog hands over full paths; a name typed in a terminal is made one
  // so that it stays right whatever folder the compiler is started in, and
  // is not folded: "a/link/../Hello.dpr" is the file the kernel opens.
  SetSource(AbsolutePath(path));
  RefreshNow();
}

void MainWindow::SaveBatchFile() {
  FlushRefresh();
  SaveProjectNow();
  const bool script = compose::TraitsOf(input_.dialect).script;
  if (const auto chosen = ChooseFile(script ? FileDialogKind::SaveScript : FileDialogKind::SaveMain)) {
    RefuseUnusable(ComposeCommandLine().settingsError);
    const std::string bytes = compose::BatchFileBytes(input_, commandLine_);
    if (script)
      shell::SaveScriptReplacing(ChosenPath(*chosen), bytes, compose::kScriptMode);
    else
      shell::SaveFileReplacing(ChosenPath(*chosen), bytes);
  }
  RefreshNow();
}

void MainWindow::ExportMakefile() {
  // One question at a time: while it is open, Export brings it to the front.
  if (exportQuestion_) {
    exportQuestion_->raise();
    exportQuestion_->activateWindow();
    return;
  }
  // The file gets the makefile of every change made so far.
  FlushRefresh();
  SaveProjectNow();
  if (const auto chosen = ChooseFile(FileDialogKind::SaveMake)) {
    // Names make cannot express and flags that do not split are refused,
    // not written as a guess.
    ReadOptionState();
    const compose::Composition composed = compose::Compose(input_);
    RefuseUnusable(composed.settingsError);
    RefuseUnusable(composed.makefileError);
    const QFileInfo target(*chosen);
    // The file gets the makefile as it stands now, when the user asked for
    // it, even if the options change while the question is open.
    const std::string path = ChosenPath(*chosen);
    ComposeDueMakefile();
    std::string bytes = compose::MakefileBytes(input_.dialect, makefileLines_);
    if (!target.exists() || target.isDir()) {
      shell::SaveFileReplacing(path, bytes);
    } else {
      // The question has no owner and leaves the window usable.
      QPointer<MainWindow> self(this);
      exportQuestion_ = CurrentPlatform().Ask(
          QMessageBox::Warning, QStringLiteral("File Exists"),
          QStringLiteral("The file already exists. Overwrite the file?"),
          QMessageBox::Yes | QMessageBox::No,
          [self, path, bytes = std::move(bytes)](QMessageBox::StandardButton answer) {
            if (!self || answer != QMessageBox::Yes) return;
            Guarded([&] { shell::SaveFileReplacing(path, bytes); })();
          });
    }
  }
  RefreshNow();
}

// Closing the window ends the program; an unanswered question writes nothing
// and must not keep the program alive as its last window. A run going on is
// stopped and waited for (at most the grace time between SIGTERM and
// SIGKILL), so nothing it started outlives the window.
void MainWindow::closeEvent(QCloseEvent* event) {
  WithdrawExportQuestion();
  EndTargetQuestion();
  try {
    SaveProjectNow();
  } catch (...) {
    ShowCurrentException();
  }
  try {
    listBoxConsole_->FinishRun();
  } catch (...) {
    ShowCurrentException();
  }
  wineKeeper_.Stop();
  StoreWindowPlace();
  QMainWindow::closeEvent(event);
}

void MainWindow::WithdrawExportQuestion() {
  if (!exportQuestion_) return;
  exportQuestion_->blockSignals(true);
  delete exportQuestion_.data();
}

namespace {

// A message that names a file and a line, so that it can be opened there.
bool HasLocation(const messages::Message& message) {
  return message.kind != messages::MessageKind::None && !message.file.empty() && message.line != 0;
}

}  // namespace

bool MainWindow::OpenMessage(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= listBoxConsole_->LineCount()) return false;
  const std::string line = listBoxConsole_->Line(static_cast<std::size_t>(row));
  const messages::Message message = messages::ParseMessage(line);
  if (!HasLocation(message)) return false;
  // Wine gives Linux names in UTF-8; the compiler printed them in its code
  // page. Looked up by the line's bytes, never by the display's escapes.
  const std::string file = messages::OutputDecoder(listBoxConsole_->CodePage()).DecodeName(message.file);
  // fpc names a unit's file without its folder: the folders the compiler
  // searched are searched too, units first.
  std::vector<std::string> searched = input_.unitDirectories.Entries();
  const std::vector<std::string>& includes = input_.includeDirectories.Entries();
  searched.insert(searched.end(), includes.begin(), includes.end());
  const auto path = LocateMessageFile(file, input_.sourcePath, windowsPathMapper_, searched);
  if (!path) return true;
  // An editor would create the missing file there, empty, and the compiler
  // would then find it before the real unit.
  if (!shell::FileExistsDated(*path)) {
    ShowNotice(QStringLiteral("File not found: %1").arg(FromBytes(file)));
    return true;
  }
  const std::vector<std::string> argv =
      EditorArguments(editorCommand_, *path, message.line, message.column);
  if (argv.empty()) {
    CurrentPlatform().OpenUrl(LocalFileUrl(*path));
    return true;
  }
  QStringList arguments;
  for (std::size_t i = 1; i < argv.size(); ++i) arguments << FromBytes(argv[i]);
  CurrentPlatform().StartDetached(FromBytes(argv[0]), arguments);
  return true;
}

void MainWindow::GoToMessage(int step) {
  const int rows = listBoxConsole_->model()->rowCount();
  const QModelIndex current = listBoxConsole_->currentIndex();
  int row = current.isValid() ? current.row() + step : (step > 0 ? 0 : rows - 1);
  for (; row >= 0 && row < rows; row += step) {
    if (!listBoxConsole_->RowShown(row)) continue;  // the filter hides it
    const std::string line = listBoxConsole_->Line(static_cast<std::size_t>(row));
    const messages::Message message = messages::ParseMessage(line);
    if (!HasLocation(message)) continue;
    const QModelIndex index = listBoxConsole_->model()->index(row, 0);
    listBoxConsole_->setCurrentIndex(index);
    listBoxConsole_->scrollTo(index);
    OpenMessage(row);
    return;
  }
}

void MainWindow::ClassifyCompiler() {
  // Classified when the path is set, never at idle: the test reads the file.
  const console::LaunchHost& host = console::SystemLaunchHost();
  const std::optional<std::string> found = host.Search(input_.compilerPath);
  windowsCompiler_ = found && host.IsWindowsImage(*found);
  if (windowsCompiler_)
    listBoxConsole_->SetCodePage(codePage_);
  else
    listBoxConsole_->SetNativeOutput();
}

bool MainWindow::SetToolPath(FileDialogKind kind, std::string& field, QLineEdit* edit,
                             const char* key) {
  const auto chosen = ChooseFile(kind);
  if (!chosen || !shell::FileExistsDated(ChosenPath(*chosen))) return false;
  field = ChosenPath(*chosen);
  edit->setText(ShownText(field));
  shell::StoreToolPath(iniPath_, key, field);
  return true;
}

void MainWindow::SetCompiler() {
  // The new compiler is in use even when storing it fails.
  const std::string previous = input_.compilerPath;
  try {
    SetToolPath(FileDialogKind::OpenDcc32, input_.compilerPath, editCompiler_, "DCC32");
  } catch (...) {
    if (input_.compilerPath != previous) FollowCompiler();
    throw;
  }
  if (input_.compilerPath != previous) FollowCompiler();
  RefreshNow();
}

void MainWindow::SetLazbuild() {
  const std::string previous = lazbuildConfigured_;
  SetToolPath(FileDialogKind::OpenLazbuild, lazbuildConfigured_, editLazbuild_, "LAZBUILD");
  if (lazbuildConfigured_ != previous) {
    lazbuild_ = shell::FindLazbuild(lazbuildConfigured_);
    FollowLazarusProject();
  }
  RefreshNow();
}

void MainWindow::SetMake() {
  SetToolPath(FileDialogKind::OpenMake, makePath_, editMake_, "MAKE");
  RefreshNow();
}

void MainWindow::PickFolder(FileDialogKind kind, QLineEdit* edit) {
  if (const auto chosen = ChooseFile(kind)) edit->setText(*chosen);
}

void MainWindow::AddDirectory(FolderListEditor* editor, QLineEdit* edit,
                              compose::DirectoryList& entries) {
  editor->Append(edit->text());
  entries.Add(ToBytes(edit->text()));
  Refresh();
}

void MainWindow::FolderListEdited(FolderListEditor* editor, compose::DirectoryList& entries) {
  entries.Assign(editor->Entries());
  Refresh();
}

void MainWindow::PickUnitDirectory() { PickFolder(FileDialogKind::DirUnits, editUnits_); }

void MainWindow::AddUnitDirectory() {
  AddDirectory(unitsEditor_, editUnits_, input_.unitDirectories);
}

void MainWindow::PickIncludeDirectory() {
  // This one opens centred on the screen rather than over the window.
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    QFileDialog& dialog = FileDialog(FileDialogKind::DirInclude);
    const QSize size = dialog.size();
    dialog.move(area.center() - QPoint(size.width() / 2, size.height() / 2));
  }
  PickFolder(FileDialogKind::DirInclude, editInclude_);
}

void MainWindow::AddIncludeDirectory() {
  AddDirectory(includeEditor_, editInclude_, input_.includeDirectories);
}

void MainWindow::ShowAbout() {
  AboutBox about(this);
  CurrentPlatform().ExecDialog(about);
}

}  // namespace velmoran::ui
