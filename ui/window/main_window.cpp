// The main window's start-up, what follows the compiler, the source it
// opens, and the public members the program and its tests reach.
#include "ui/window/main_window.h"

#include <QLineEdit>

#include "base/text.h"
#include "compose/paths.h"
#include "shell/compiler_search.h"
#include "shell/line_limits.h"
#include "shell/program_places.h"
#include "shell/startup.h"
#include "ui/application.h"
#include "ui/platform.h"
#include "ui/help/help_commands.h"
#include "ui/output/output_list.h"
#include "ui/project/delphi_builds.h"
#include "ui/project/lazarus_builds.h"
#include "ui/project/project_keeper.h"
#include "ui/project/recent_sources_menu.h"
#include "ui/run/message_opener.h"
#include "ui/run/run_commands.h"
#include "ui/run/run_panel.h"
#include "ui/window/build_page.h"
#include "ui/window/compiler_target.h"
#include "ui/window/composition_keeper.h"
#include "ui/window/configure_page.h"
#include "ui/window/directories_page.h"
#include "ui/window/file_names.h"
#include "ui/window/option_controls.h"
#include "ui/window/window_size.h"

namespace velmoran::ui {

void MainWindow::ReadConfiguration(const std::string& executablePath) {
  // Beside the executable first; an installed program's user who cannot
  // write there keeps the configuration in the per-user folder.
  const shell::Places places = shell::PlacesFromEnvironment();
  iniPath_ = shell::ChooseConfigurationPath(executablePath, places);
  help_->SetHelpFile(shell::ChooseHelpPath(executablePath, VELMORAN_INSTALLED_HELP_DIR, places));
  recent_->KeepIn(iniPath_);
  lazarus_->KeepIn(iniPath_);
  configure_->KeepIn(iniPath_);
  if (const auto config = shell::LoadConfiguration(iniPath_)) {
    composition_->UseCompiler(config->compilerPath);
    messages_->SetEditorCommand(config->editorCommand);
    configure_->ShowEditor(config->editorCommand);
    runPanel_->SetCodePage(config->codePage);
    recent_->Load();
    run_->SetOutputLimit(static_cast<std::uint64_t>(config->outputLimitMiB));
    move(config->left, config->top);
    RestoreWindowSize(*this, config->width, config->height);
    configure_->Show(config->compilerPath, config->makePath);
    configure_->ShowLazbuild(config->lazbuildPath);
    lazarus_->UseLazbuild(config->lazbuildPath);
    delphi_->UseDcc64(config->dcc64Path);
  } else {
    lazarus_->UseLazbuild({});
    CurrentPlatform().ShowMessage(this, QMessageBox::Information,
                                  QStringLiteral("Needs Configured"),
                                  QStringLiteral("The program needs to be configured."),
                                  QMessageBox::Ok);
    // What this machine has is listed on the Configure page, to take with a click.
    configure_->SearchCompilers(shell::CompilerSearchPlacesFromEnvironment());
  }
  FollowCompiler();
  composition_->Start(notebook_);
}

void MainWindow::FollowCompiler() {
  const std::string compiler = composition_->Input().compilerPath;
  composition_->UseCompiler(compiler);
  configure_->FollowCompiler(compiler);
  runPanel_->ForgetNotes();
  FollowDialect();
  runPanel_->ClassifyCompiler(compiler);
  composition_->SetLimits(shell::SystemCommandLineLimits(runPanel_->WindowsCompiler()));
}

void MainWindow::FollowDialect() {
  const compose::CompositionInput& input = composition_->Input();
  target_->Ask(input.compilerPath, input.dialect);
  options_->FollowTarget(input.dialect, input.target);
  options_->FollowDialect(input.dialect);
  buildPage_->FollowDialect(input.dialect);
  directories_->FollowDialect(input.dialect);
  options_->FollowSourceKind(input.dialect, input.sourcePath);
  delphi_->FollowCompiler();
}

void MainWindow::SetSource(const std::string& chosen) {
  // A Delphi project opens the source it builds, which imports it.
  const std::string_view name = compose::FileNamePart(chosen);
  const std::string path = name.size() > 6 && base::EqualsNoCase(name.substr(name.size() - 6), ".dproj")
                               ? DelphiMainSource(chosen)
                               : chosen;
  const bool adopt = !project_->HasSource();
  project_->Leave();
  // A failed compile of another source says nothing of this one's program,
  // nor does its summary.
  run_->ForgetFailedCompile();
  if (path != composition_->Input().sourcePath && !Compiling()) runPanel_->ClearSummary();
  // The source keeps its bytes (a name that is no UTF-8 included) and shows
  // them escaped.
  composition_->SetSourcePath(path);
  editSource_->setText(ShownText(path));
  project_->Enter(adopt);
  recent_->Remember(path);
  composition_->ComposeCommandLine();
  composition_->ComposeMakefile();
}

void MainWindow::OpenSourceFile(const QString& path) { OpenSourceFile(ChosenPath(path)); }

void MainWindow::OpenSourceFile(const std::string& path) {
  // The dialog hands over full paths; a name typed in a terminal is made one
  // so that it stays right whatever folder the compiler is started in, and
  // is not folded: "a/link/../Hello.dpr" is the file the kernel opens.
  SetSource(AbsolutePath(path));
  composition_->RefreshNow();
}

void MainWindow::SetWindowsPathMapper(shell::WindowsPathMapper mapper) {
  messages_->SetWindowsPathMapper(std::move(mapper));
}

void MainWindow::ShowRunSummary(std::chrono::milliseconds elapsed, messages::RunEnd end) {
  runPanel_->ShowRunSummary(elapsed, end);
}

bool MainWindow::Compiling() const { return runPanel_->Running(); }

const std::string& MainWindow::RunArguments() const noexcept { return run_->Arguments(); }

void MainWindow::SetRunArguments(const std::string& arguments) { run_->SetArguments(arguments); }

}  // namespace velmoran::ui
