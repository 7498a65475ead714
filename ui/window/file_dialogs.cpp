// The window's file and folder dialogs: built at their first use, each
// then kept for the window's life so it remembers its last file and folder.
#include "ui/window/file_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>

#include "ui/platform.h"
#include "ui/window/controls.h"

namespace velmoran::ui {

namespace {

// Supplies the window's dialogs from a table with one row per Kind. Dialog builds a row's dialog
// when it is first asked for, with the owner widget as its parent, and afterwards returns the same
// one. Choose runs it and prepares its next opening; ChooseFor first points it at the source
// file's folder when the source has changed.
struct Row {
  const char* name;
  // A folder row uses only its name; the fields after it are not read.
  bool folder;
  bool save;
  const char* title;
  const char* initialName;
  const char* defaultExt;
  // Each pair becomes one entry with its patterns in a last pair of parentheses: "Borland Make
  // (MAKE.EXE)|MAKE.EXE" turns into "Borland Make (MAKE.EXE) (MAKE.EXE)".
  const char* filter;
};
// In the order of Kind.
constexpr Row kRows[] = {
    {"OpenDialogMain", false, false, nullptr, nullptr, "pas",
     "Pascal Sources (*.pas,*.pp,*.dpr)|*.pas;*.pp;*.dpr|Lazarus Programs (*.lpr)|*.lpr|"
     "Delphi Projects (*.dproj,*.dpk)|*.dproj;*.dpk|All Files (*)|*.*"},
    {"SaveDialogMain", false, true, nullptr, "Make", "bat",
     "Batch Files (*.bat,*.cmd)|*.bat;*.cmd;|All Files (*)|*.*"},
    {"SaveDialogMake", false, true, nullptr, "Makefile", nullptr, "All Files (*)|*.*"},
    {"OpenDialogDCC32", false, false, "Set Compiler", "DCC32.EXE", nullptr,
     "Delphi Compiler (DCC32.EXE)|DCC32.EXE|Free Pascal (fpc, ppc*)|fpc;ppc*|All Files (*)|*.*"},
    {"OpenDialogMake", false, false, "Setup Make", "MAKE.EXE", nullptr,
     "Borland Make (MAKE.EXE)|MAKE.EXE"},
    {"DirDialogUnits", true, false, nullptr, nullptr, nullptr, nullptr},
    {"DirDialogInclude", true, false, nullptr, nullptr, nullptr, nullptr},
    // Save Batchfile for Free Pascal writes a shell script.
    {"SaveDialogScript", false, true, nullptr, "Make", "sh",
     "Shell scripts (*.sh)|*.sh|All Files (*)|*.*"},
    {"OpenDialogLazbuild", false, false, "Set Lazbuild", "lazbuild", nullptr, "lazbuild|lazbuild*|All Files (*)|*"},
};

}  // namespace

QFileDialog& FileDialogs::Dialog(Kind kind) {
  // Catches a Kind added without a row, but not rows in the wrong order.
  static_assert(std::size(kRows) == kCount);
  const auto index = static_cast<std::size_t>(kind);
  // A reference to the slot, so the assignment below is what keeps the dialog.
  QFileDialog*& dialog = dialogs_[index];
  if (!dialog) {
    const Row& row = kRows[index];
    dialog = row.folder ? MakeFolderDialog(&owner_, row.name)
                        : MakeFileDialog(&owner_, row.name, row.save, row.title, row.initialName,
                                         row.defaultExt, row.filter);
  }
  return *dialog;
}

// A cancelled dialog returns before its folder or selection is set here.
std::optional<QString> FileDialogs::Choose(Kind kind) {
  QFileDialog& dialog = Dialog(kind);
  const auto chosen = CurrentPlatform().ExecFileDialog(dialog);
  if (!chosen) return chosen;
  if (dialog.fileMode() == QFileDialog::Directory) {
    // Reopens beside the chosen folder, with it selected, rather than inside it.
    const QFileInfo folder(*chosen);
    // For /src/units this opens /src, and selectFile then marks units in it.
    dialog.setDirectory(folder.absolutePath());
  }
  dialog.selectFile(*chosen);
  return chosen;
}

// After a choice made for a.pas, asking again for a.pas keeps the last folder and file; asking for
// b.pas goes to the folder of b.pas and the row's initial name.
std::optional<QString> FileDialogs::ChooseFor(Kind kind, const QString& sourcePath) {
  const auto index = static_cast<std::size_t>(kind);
  QFileDialog& dialog = Dialog(kind);
  if (!sourcePath.isEmpty() && sourcePath != chosenFor_[index]) {
    dialog.setDirectory(QFileInfo(sourcePath).absolutePath());
    dialog.selectFile(QString::fromLatin1(kRows[index].initialName ? kRows[index].initialName : ""));
  }
  auto chosen = Choose(kind);
  // Recorded only on acceptance, so after a cancel for a new source the next call sets the folder
  // and name again.
  if (chosen) chosenFor_[index] = sourcePath;
  return chosen;
}

}  // namespace velmoran::ui
