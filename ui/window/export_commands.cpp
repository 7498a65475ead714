// Writing the batch file (a shell script for Free Pascal) and the makefile.
#include "ui/window/export_commands.h"

#include <QFileInfo>
#include <QMessageBox>

#include "shell/files.h"
#include "ui/application.h"
#include "ui/platform.h"
#include "ui/project/project_keeper.h"
#include "ui/window/composition_keeper.h"
#include "ui/window/file_dialogs.h"
#include "ui/window/file_names.h"

namespace velmoran::ui {

void ExportCommands::SaveBatchFile() {
  composition_.FlushRefresh();
  project_.SaveNow();
  const bool script = compose::TraitsOf(composition_.Input().dialect).script;
  const QString source = FromBytes(composition_.Input().sourcePath);
  if (const auto chosen =
          dialogs_.ChooseFor(script ? FileDialogs::Kind::SaveScript : FileDialogs::Kind::SaveMain, source)) {
    RefuseUnusable(composition_.ComposeCommandLine().settingsError);
    const std::string bytes = compose::BatchFileBytes(composition_.Input(), composition_.CommandLine());
    if (script)
      shell::SaveScriptReplacing(ChosenPath(*chosen), bytes, compose::kScriptMode);
    else
      shell::SaveFileReplacing(ChosenPath(*chosen), bytes);
  }
  composition_.RefreshNow();
}

void ExportCommands::ExportMakefile() {
  // One question at a time: while it is open, Export brings it to the front.
  if (question_) {
    question_->raise();
    question_->activateWindow();
    return;
  }
  // The file gets the makefile of every change made so far.
  composition_.FlushRefresh();
  project_.SaveNow();
  if (const auto chosen = dialogs_.ChooseFor(FileDialogs::Kind::SaveMake, FromBytes(composition_.Input().sourcePath))) {
    // Names make cannot express and flags that do not split are refused,
    // not written as a guess.
    composition_.ReadInputs();
    const compose::Composition composed = compose::Compose(composition_.Input());
    RefuseUnusable(composed.settingsError);
    RefuseUnusable(composed.makefileError);
    const QFileInfo target(*chosen);
    // The file gets the makefile as it stands now, when the user asked for
    // it, even if the options change while the question is open.
    const std::string path = ChosenPath(*chosen);
    std::string bytes = compose::MakefileBytes(composition_.Input().dialect, composition_.MakefileLines());
    if (!target.exists() || target.isDir()) {
      shell::SaveFileReplacing(path, bytes);
    } else {
      // The question has no owner and leaves the window usable.
      QPointer<ExportCommands> self(this);
      question_ = CurrentPlatform().Ask(
          QMessageBox::Warning, QStringLiteral("File Exists"),
          QStringLiteral("The file already exists. Overwrite the file?"),
          QMessageBox::Yes | QMessageBox::No,
          [self, path, bytes = std::move(bytes)](QMessageBox::StandardButton answer) {
            if (!self || answer != QMessageBox::Yes) return;
            Guarded([&] { shell::SaveFileReplacing(path, bytes); })();
          });
    }
  }
  composition_.RefreshNow();
}

void ExportCommands::WithdrawQuestion() {
  if (!question_) return;
  question_->blockSignals(true);
  delete question_.data();
}

}  // namespace velmoran::ui
