// The Configure page's controls and its two commands.
#include "ui/window/configure_page.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "shell/compiler_kind.h"
#include "shell/files.h"
#include "shell/startup.h"
#include "ui/application.h"
#include "ui/window/controls.h"
#include "ui/window/file_names.h"
#include "ui/window/found_compilers.h"

namespace velmoran::ui {

ConfigurePage::ConfigurePage(QWidget* page, FileDialogs& dialogs) : dialogs_(dialogs) {
  auto* groupBoxPrograms = MakeGroup(page, "GroupBoxPrograms", 0, 6, 385, 103, "Set Programs:");
  auto* labelDCC32 = MakeLabel(groupBoxPrograms, "LabelDCC32", 6, 14, "DCC32.EXE:");
  // Kept because FollowCompiler rewrites this caption to suit the compiler; "DCC32.EXE:" is only
  // what it says until then.
  labelCompiler_ = labelDCC32;
  auto* labelMake = MakeLabel(groupBoxPrograms, "LabelMake", 6, 56, "MAKE.EXE:");
  editCompiler_ = Make<QLineEdit>(groupBoxPrograms, "EditCompiler", 6, 30, 259, 21);
  auto* buttonDCC32 = MakeButton<QPushButton>(groupBoxPrograms, "ButtonDCC32", 272, 22, 105, 25,
                                              "Set Compiler");
  editMake_ = Make<QLineEdit>(groupBoxPrograms, "EditMake", 6, 70, 259, 21);
  auto* buttonSetMake = MakeButton<QPushButton>(groupBoxPrograms, "ButtonSetMake", 272, 62, 105,
                                                25, "Set Make");
  labelDCC32->setBuddy(editCompiler_);
  labelMake->setBuddy(editMake_);
  connect(buttonDCC32, &QPushButton::clicked, this, Guarded([this] { SetCompiler(); }));
  connect(buttonSetMake, &QPushButton::clicked, this, Guarded([this] { SetMake(); }));

  // Lazarus projects build with lazbuild: the one set here, else the PATH's.
  auto* groupBoxLazbuild = MakeGroup(page, "GroupBoxLazbuild", 0, 112, 385, 61, "Lazarus Projects:");
  auto* labelLazbuild = MakeLabel(groupBoxLazbuild, "LabelLazbuild", 6, 14, "lazbuild:");
  editLazbuild_ = Make<QLineEdit>(groupBoxLazbuild, "EditLazbuild", 6, 30, 259, 21);
  editLazbuild_->setPlaceholderText(QStringLiteral("lazbuild on the PATH"));
  auto* buttonSetLazbuild = MakeButton<QPushButton>(groupBoxLazbuild, "ButtonSetLazbuild", 272, 22, 105, 25,
                                                    "Set Lazbuild");
  labelLazbuild->setBuddy(editLazbuild_);
  connect(buttonSetLazbuild, &QPushButton::clicked, this, Guarded([this] { SetLazbuild(); }));

  // The editor that opens a message's file at its line (TOOLS/EDITOR).
  auto* groupBoxEditor = MakeGroup(page, "GroupBoxEditor", 391, 112, 156, 61, "Message Editor:");
  auto* labelEditor = MakeLabel(groupBoxEditor, "LabelEditor", 6, 14, "Command (%f %l %c):");
  editEditor_ = Make<QLineEdit>(groupBoxEditor, "EditEditor", 6, 30, 100, 21);
  editEditor_->setPlaceholderText(QStringLiteral("the desktop's default"));
  auto* buttonSetEditor = MakeButton<QPushButton>(groupBoxEditor, "ButtonSetEditor", 110, 28, 40, 25, "Set");
  // The caption is just "Set", which heard alone would not tell what is being set.
  buttonSetEditor->setAccessibleName(QStringLiteral("Set Editor"));
  labelEditor->setBuddy(editEditor_);
  connect(buttonSetEditor, &QPushButton::clicked, this, Guarded([this] { SetEditor(); }));
  // Enter does the same as the button. This is the one edit here whose typed text a command reads;
  // the compiler, make and lazbuild edits only display a path picked in a dialog or from the found
  // list.
  connect(editEditor_, &QLineEdit::returnPressed, this, Guarded([this] { SetEditor(); }));

  found_ = std::make_unique<FoundCompilers>(page);
  // The guarded call is built and run at once inside the slot, so capturing `path` by reference is
  // sound; it must not be kept for later.
  connect(found_.get(), &FoundCompilers::Chosen, this,
          [this](const std::string& path, bool lazbuild) { Guarded([&] { TakeFound(path, lazbuild); })(); });
}

// Defined here, where the full FoundCompilers type is included, because destroying found_ needs
// it.
ConfigurePage::~ConfigurePage() = default;

void ConfigurePage::SearchCompilers(shell::CompilerSearchPlaces places) { found_->Search(std::move(places)); }

void ConfigurePage::ShowEditor(const std::string& command) { editEditor_->setText(FromBytes(command)); }

// An empty command is passed on and stored like any other; the edit then shows its placeholder,
// the desktop's default.
void ConfigurePage::SetEditor() {
  const std::string command = ToBytes(editEditor_->text().trimmed());
  // In use at once, even when storing it fails.
  Q_EMIT EditorChosen(command);
  shell::StoreEditorCommand(iniPath_, command);
  Q_EMIT Done();
}

void ConfigurePage::ShowLazbuild(const std::string& lazbuildPath) { editLazbuild_->setText(ShownText(lazbuildPath)); }

void ConfigurePage::SetLazbuild() {
  SetTool(FileDialogs::Kind::OpenLazbuild, editLazbuild_, "LAZBUILD",
          [this](const std::string& path) { Q_EMIT LazbuildChosen(path); });
  Q_EMIT Done();
}

// Only fills the edits and sends no signal. The make path is kept here as well, while the
// compiler's is not: that one arrives through FollowCompiler, which also sets the label.
void ConfigurePage::Show(const std::string& compilerPath, const std::string& makePath) {
  makePath_ = makePath;
  editCompiler_->setText(ShownText(compilerPath));
  editMake_->setText(ShownText(makePath_));
}

// The dialog step shared by the three Set buttons. On a cancelled dialog or a file that does not
// exist it returns with the edit, the path in use and the stored path all as they were; the
// callers send Done in either case.
void ConfigurePage::SetTool(FileDialogs::Kind kind, QLineEdit* edit, const char* key,
                            const std::function<void(const std::string&)>& use) {
  const auto chosen = dialogs_.Choose(kind);
  if (!chosen || !shell::FileExistsDated(ChosenPath(*chosen))) return;
  UseTool(ChosenPath(*chosen), edit, key, use);
}

// Shared by the dialogs and the found list. `key` names the entry the path is stored under, and
// `use` is what puts it into effect: a signal for the compiler and lazbuild, a plain assignment
// for make.
void ConfigurePage::UseTool(const std::string& path, QLineEdit* edit, const char* key,
                            const std::function<void(const std::string&)>& use) {
  edit->setText(ShownText(path));
  // Before the store, so that the choice is in effect even when writing the settings fails.
  use(path);
  shell::StoreToolPath(iniPath_, key, path);
}

// A found program takes the same route as one picked in a dialog, from UseTool on. The key "DCC32"
// is used for a compiler of whatever kind, as in SetCompiler, so the newest choice replaces the
// one before.
void ConfigurePage::TakeFound(const std::string& path, bool lazbuild) {
  if (lazbuild)
    UseTool(path, editLazbuild_, "LAZBUILD", [this](const std::string& p) { Q_EMIT LazbuildChosen(p); });
  else
    UseTool(path, editCompiler_, "DCC32", [this](const std::string& p) { Q_EMIT CompilerChosen(p); });
  Q_EMIT Done();
}

// Remembers the path for SetCompiler, which picks the dialog's filter by it. Choosing a compiler
// on this page does not call this by itself: CompilerChosen goes out, and the label changes when
// this is called with the new path.
void ConfigurePage::FollowCompiler(const std::string& compilerPath) {
  compilerPath_ = compilerPath;
  labelCompiler_->setText(QString::fromStdString(shell::CompilerLabel(shell::KindOfCompiler(compilerPath))));
}

void ConfigurePage::SetCompiler() {
  // The filter the user picked stays while the compiler's stays.
  const int filter = shell::CompilerFilterIndex(compilerPath_);
  // If filterShown_ is 1 and the compiler still gives 1, the dialog is not touched, and a filter
  // the user switched to by hand survives. Only a compiler that gives another index, say 2,
  // selects that filter and is remembered.
  if (filter != filterShown_) {
    QFileDialog& dialog = dialogs_.Dialog(FileDialogs::Kind::OpenDcc32);
    // value() gives an empty string for an index outside the list, where at() would not allow one.
    dialog.selectNameFilter(dialog.nameFilters().value(filter));
    filterShown_ = filter;
  }
  SetTool(FileDialogs::Kind::OpenDcc32, editCompiler_, "DCC32",
          [this](const std::string& path) { Q_EMIT CompilerChosen(path); });
  Q_EMIT Done();
}

void ConfigurePage::SetMake() {
  // No signal announces a new make: the path is simply kept in makePath_, set before it is stored.
  SetTool(FileDialogs::Kind::OpenMake, editMake_, "MAKE", [this](const std::string& path) { makePath_ = path; });
  Q_EMIT Done();
}

}  // namespace velmoran::ui
