// The signals between the main window's parts: who follows whom.
#include <QAction>

#include "shell/files.h"
#include "ui/application.h"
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
#include "ui/window/main_window.h"
#include "ui/window/option_controls.h"

namespace velmoran::ui {

void MainWindow::WireParts() {
  CompositionKeeper* composition = composition_.get();
  ProjectKeeper* project = project_.get();
  RunPanel* panel = runPanel_.get();

  // What feeds the composition refreshes it at the next pass of the event
  // loop; every setting the project keeps writes its file soon.
  connect(options_.get(), &OptionControls::Clicked, composition, Guarded([composition] { composition->Refresh(); }));
  connect(options_.get(), &OptionControls::Changed, project, [project] { project->Changed(); });
  connect(buildPage_.get(), &BuildPage::Changed, composition, Guarded([composition] { composition->Refresh(); }));
  connect(buildPage_.get(), &BuildPage::Changed, project, [project] { project->Changed(); });
  connect(directories_.get(), &DirectoriesPage::Changed, composition, [composition] { composition->Refresh(); });
  connect(run_.get(), &RunCommands::ArgumentsChanged, project, [project] { project->Changed(); });

  // A refresh sets what can start and writes the project soon.
  connect(composition, &CompositionKeeper::RunAvailable, panel->RunAction(), &QAction::setEnabled);
  QAction* compile = findChild<QAction*>(QStringLiteral("ActionCompile"), Qt::FindDirectChildrenOnly);
  connect(composition, &CompositionKeeper::CompileAvailable, compile, &QAction::setEnabled);
  connect(composition, &CompositionKeeper::Refreshed, project, [project] { project->Changed(); });

  // A compile's messages are opened from what it compiled; the first F8
  // after it opens the message it made current.
  MessageOpener* opener = messages_.get();
  connect(run_.get(), &RunCommands::CompileStarted, opener,
          [opener](const shell::MessageFileSearch& search) { opener->CompileStarted(search); });
  connect(run_.get(), &RunCommands::FirstMessageShown, opener, [opener](int row) { opener->FirstMessageShown(row); });
  connect(run_.get(), &RunCommands::OutputCleared, opener, [opener] { opener->OutputCleared(); });

  // The Compile button, and our lines in the output console.
  connect(panel, &RunPanel::CompileClicked, run_.get(), Guarded([this] { run_->Compile(); }));
  connect(project, &ProjectKeeper::Said, panel, [panel](const std::string& line) { panel->Say(line); });
  connect(recent_.get(), &RecentSourcesMenu::Said, panel, [panel](const std::string& line) { panel->Say(line); });
  connect(target_.get(), &CompilerTarget::NoAnswer, panel, [panel](const std::string& note) { panel->Note(note); });

  // A recent source opens as Open does.
  connect(recent_.get(), &RecentSourcesMenu::OpenChosen, this,
          [this](const std::string& path) { Guarded([&] { OpenSourceFile(path); })(); });

  // The compiler and its target.
  connect(configure_.get(), &ConfigurePage::CompilerChosen, this, [this](const std::string& path) {
    if (path == composition_->Input().compilerPath) return;
    composition_->UseCompiler(path);
    Guarded([this] { FollowCompiler(); })();
  });
  connect(configure_.get(), &ConfigurePage::Done, composition, Guarded([composition] { composition->RefreshNow(); }));
  // A new editor is tried on the source, or on the configuration file.
  connect(configure_.get(), &ConfigurePage::EditorChosen, opener, [this, opener](const std::string& command) {
    opener->SetEditorCommand(command);
    const std::string& source = composition_->Input().sourcePath;
    const std::string& tried = shell::FileExistsDated(source) ? source : iniPath_;
    if (shell::FileExistsDated(tried)) Guarded([&] { opener->TryEditor(tried); })();
  });

  // A Lazarus project beside the source: lazbuild set, the Build page's
  // choices, and the dialect they give.
  LazarusBuilds* lazarus = lazarus_.get();
  connect(configure_.get(), &ConfigurePage::LazbuildChosen, lazarus,
          [lazarus](const std::string& path) { lazarus->UseLazbuild(path); });
  connect(lazarus, &LazarusBuilds::Said, panel, [panel](const std::string& line) { panel->Say(line); });
  connect(lazarus, &LazarusBuilds::Changed, composition, Guarded([composition] { composition->Refresh(); }));
  connect(lazarus, &LazarusBuilds::Changed, project, [project] { project->Changed(); });
  connect(lazarus, &LazarusBuilds::DialectChanged, this, Guarded([this] { FollowDialect(); }));
  // A Delphi project beside the source: its configuration and platform.
  DelphiBuilds* delphi = delphi_.get();
  connect(delphi, &DelphiBuilds::Said, panel, [panel](const std::string& line) { panel->Say(line); });
  connect(delphi, &DelphiBuilds::Changed, composition, Guarded([composition] { composition->Refresh(); }));
  connect(delphi, &DelphiBuilds::Changed, project, [project] { project->Changed(); });
  run_->SayBeforeCompile([lazarus, delphi] {
    std::vector<std::string> lines = lazarus->CompileNotes();
    for (std::string& line : delphi->CompileNotes()) lines.push_back(std::move(line));
    return lines;
  });
  run_->ConfirmBeforeCompile([lazarus, this] { lazarus->ConfirmBuild(this); });
  connect(target_.get(), &CompilerTarget::Found, this, [this](const compose::TargetPlatform& target) {
    if (target == composition_->Input().target) return;
    composition_->SetTarget(target);
    options_->FollowTarget(composition_->Input().dialect, target);
    delphi_->FollowCompiler();
    Guarded([this] { composition_->RefreshNow(); })();
  });
}

}  // namespace velmoran::ui
