// The main window's commands: start-up, composition and refresh, and what
// each action and button does.
#include "ui/main_window.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QUrl>

#include "shell/files.h"
#include "shell/startup.h"
#include "ui/about_box.h"
#include "ui/application.h"
#include "ui/output_list.h"
#include "ui/platform.h"

namespace velmoran::ui {
namespace {

// True for a Windows image (it starts with the "MZ" signature): Wine runs
// it, and says so itself when it cannot. Native programs and scripts start
// directly.
bool IsWindowsImage(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && file.read(2) == "MZ";
}

}  // namespace

void MainWindow::ReadConfiguration(const std::string& executablePath) {
  const shell::ProgramFiles files = shell::ProgramFilesFor(executablePath);
  iniPath_ = files.iniPath;
  helpFile_ = files.helpPath;
  if (const auto config = shell::LoadConfiguration(iniPath_)) {
    composer_.FCompilerPath = config->compilerPath;
    makePath_ = config->makePath;
    move(config->left, config->top);
    editCompiler_->setText(FromBytes(composer_.FCompilerPath));
    editMake_->setText(FromBytes(makePath_));
  } else {
    CurrentPlatform().ShowMessage(this, QMessageBox::Information,
                                  QStringLiteral("Needs Configured"),
                                  QStringLiteral("The program needs to be configured."),
                                  QMessageBox::Ok);
  }
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          Guarded([this] { OnIdle(); }));
  Refresh();
}

// --- composition and refresh ---------------------------------------------

void MainWindow::ReadOptionState() {
  compose::OptionState& state = composer_.Options;
  for (const OptionControl& control : optionControls_)
    std::visit([&](auto option) { state[option] = control.button->isChecked(); },
               control.option);
}

void MainWindow::ShowCommandLine(const std::string& line) {
  // Rewriting an unchanged text would reset the box's scroll position and
  // any selection in it.
  if (line == commandLine_) return;
  commandLine_ = line;
  memoCommandline_->setPlainText(FromBytes(line));
}

void MainWindow::ShowMakefile(const std::vector<std::string>& lines) {
  makefileLines_ = lines;
  QString text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += u'\n';
    text += FromBytes(lines[i]);
  }
  memoMakefile_->setPlainText(text);
}

void MainWindow::ComposeCommandLine() {
  ReadOptionState();
  ShowCommandLine(composer_.BuildCommandLine());
}

void MainWindow::ComposeMakefile() {
  ReadOptionState();
  ShowMakefile(composer_.BuildMakefile());
}

void MainWindow::Refresh() {
  ReadOptionState();
  const shell::Refresh refresh = shell::RefreshState(composer_);
  ShowCommandLine(refresh.commandLine);
  ShowMakefile(refresh.makefile);
  actionRun_->setEnabled(refresh.runAvailable);
  actionCompile_->setEnabled(refresh.compileAvailable);
}

// Each time the event queue runs empty the command line follows the option
// state, so a change without a handler of its own shows too.
void MainWindow::OnIdle() { ComposeCommandLine(); }

// --- commands --------------------------------------------------------------

void MainWindow::OpenSource() {
  if (const auto chosen = CurrentPlatform().ExecFileDialog(*openDialogMain_)) {
    composer_.FSourcePath = ToBytes(*chosen);
    editSource_->setText(*chosen);
    ComposeCommandLine();
    ComposeMakefile();
  }
  Refresh();
}

void MainWindow::SaveBatchFile() {
  if (const auto chosen = CurrentPlatform().ExecFileDialog(*saveDialogMain_))
    shell::SaveFileReplacing(ToBytes(*chosen), commandLine_);
  Refresh();
}

void MainWindow::ExportMakefile() {
  if (const auto chosen = CurrentPlatform().ExecFileDialog(*saveDialogMake_)) {
    const QFileInfo target(*chosen);
    const bool replace =
        !target.exists() || target.isDir() ||
        CurrentPlatform().ShowMessage(nullptr, QMessageBox::Warning, QStringLiteral("File Exists"),
                                      QStringLiteral("The file already exists. Overwrite the file?"),
                                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (replace) shell::SaveFileReplacing(ToBytes(*chosen), compose::MakefileBytes(makefileLines_));
  }
  Refresh();
}

void MainWindow::Compile() {
  if (shell::FileExistsDated(composer_.FSourcePath)) {
    listBoxConsole_->Clear();
    ComposeCommandLine();
    // Each line shows as it arrives.
    listBoxConsole_->RunRedirected(composer_.FCompilerPath, composer_.FParams,
                                   listBoxConsole_->Items(),
                                   [this](pid_t, const std::string&) { listBoxConsole_->Update(); });
  }
  Refresh();
}

void MainWindow::Run() {
  const std::string target = shell::TargetExeFor(composer_.FSourcePath);
  if (!shell::FileExistsDated(target)) {
    actionRun_->setEnabled(false);
    return;
  }
  actionRun_->setEnabled(true);
  // Started by its exact path, never by splitting a command line at blanks,
  // and by the name the compiler really wrote (Hello.exe for Hello.EXE).
  const std::string found = shell::ResolveLetterCase(target);
  const QString path = QFileInfo(FromBytes(found)).absoluteFilePath();
  if (IsWindowsImage(path))
    CurrentPlatform().StartDetached(QStringLiteral("wine"), {path});
  else
    CurrentPlatform().StartDetached(path, {});
}

bool MainWindow::SetToolPath(QFileDialog* dialog, std::string& field, QLineEdit* edit,
                             const char* key) {
  const auto chosen = CurrentPlatform().ExecFileDialog(*dialog);
  if (!chosen || !shell::FileExistsDated(ToBytes(*chosen))) return false;
  field = ToBytes(*chosen);
  edit->setText(*chosen);
  shell::StoreToolPath(iniPath_, key, field);
  return true;
}

void MainWindow::SetCompiler() {
  SetToolPath(openDialogDCC32_, composer_.FCompilerPath, editCompiler_, "DCC32");
  Refresh();
}

void MainWindow::SetMake() {
  SetToolPath(openDialogMake_, makePath_, editMake_, "MAKE");
  Refresh();
}

void MainWindow::PickFolder(QFileDialog* dialog, QLineEdit* edit) {
  if (const auto chosen = CurrentPlatform().ExecFileDialog(*dialog)) {
    edit->setText(*chosen);
    dialog->setDirectory(*chosen);  // the next opening starts there
  }
}

void MainWindow::AddDirectory(QListWidget* list, QLineEdit* edit,
                              void (compose::Composer::*add)(std::string)) {
  list->addItem(edit->text());
  (composer_.*add)(ToBytes(edit->text()));
  Refresh();
}

void MainWindow::PickUnitDirectory() { PickFolder(dirDialogUnits_, editUnits_); }

void MainWindow::AddUnitDirectory() {
  AddDirectory(listBoxUnits_, editUnits_, &compose::Composer::AddUnitDirectory);
}

void MainWindow::PickIncludeDirectory() {
  // This one opens centred on the screen rather than over the window.
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    const QSize size = dirDialogInclude_->size();
    dirDialogInclude_->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
  }
  PickFolder(dirDialogInclude_, editInclude_);
}

void MainWindow::AddIncludeDirectory() {
  AddDirectory(listBoxInclude_, editInclude_, &compose::Composer::AddIncludeDirectory);
}

void MainWindow::ShowHelp() {
  CurrentPlatform().OpenUrl(QUrl::fromLocalFile(FromBytes(helpFile_)));
}

void MainWindow::ShowAbout() {
  AboutBox about(this);
  CurrentPlatform().ExecDialog(about);
}

}  // namespace velmoran::ui
