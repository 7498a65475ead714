// The Directories page: adding a typed or picked folder to a list, and the
// lists edited in place.
#include "ui/window/directories_page.h"

#include <QAction>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include "ui/application.h"
#include "ui/window/controls.h"
#include "ui/window/file_dialogs.h"
#include "ui/window/folder_list_editor.h"
#include "ui/window/list_item_sizes.h"
#include "ui/window/paced_repaints.h"
#include "ui/output/live_run.h"

namespace velmoran::ui {

// Builds the two folder panels of the page and keeps what each list shows in step with the
// composition's own list. A picked folder only fills the edit box; Add then appends the box's text
// to the list editor and to the composition's list, while an edit in place replaces the
// composition's list with the editor's entries. Both ways end in Changed. The buttons do their
// work through the window's actions, which must already be direct children of the window when the
// page is built, because BindButton reads them at once.
DirectoriesPage::DirectoriesPage(QWidget* page, FileDialogs& dialogs, compose::DirectoryList& units,
                                 compose::DirectoryList& includes)
    : dialogs_(dialogs), units_(units), includes_(includes) {
  auto* groupBoxUnits = MakeGroup(page, "GroupBoxUnits", 3, 0, 269, 181, "Units Directories:");
  auto* groupBoxInclude = MakeGroup(page, "GroupBoxInclude", 279, 0, 269, 181, "Include Directories:");
  listBoxUnits_ = Make<QListWidget>(groupBoxUnits, "ListBoxUnits", 9, 15, 250, 100);
  editUnits_ = Make<QLineEdit>(groupBoxUnits, "EditUnits", 8, 120, 143, 21);
  auto* buttonUnitsAdd = MakeButton<QPushButton>(groupBoxUnits, "ButtonUnitsAdd", 66, 150, 133,
                                                 25, "Add &Unit Directory");
  auto* buttonUnitBrowse =
      MakeButton<QPushButton>(groupBoxUnits, "ButtonUnitBrowse", 156, 120, 103, 25, "");
  listBoxInclude_ = Make<QListWidget>(groupBoxInclude, "ListBoxInclude", 9, 15, 253, 100);
  editInclude_ = Make<QLineEdit>(groupBoxInclude, "EditInclude", 8, 120, 143, 21);
  auto* buttonInclude = MakeButton<QPushButton>(groupBoxInclude, "ButtonInclude", 156, 120, 103,
                                                25, "Get Includes");
  auto* buttonAddIncludes = MakeButton<QPushButton>(groupBoxInclude, "ButtonAddIncludes", 72,
                                                    150, 133, 25, "Add Include Directory");
  // The buttons are the window's actions, which the keyboard reaches too.
  const auto action = [page](const char* name) {
    return page->window()->findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
  };
  actions_ = {action("ActionGetUnits"), action("ActionAddUnit"), action("ActionGetIncludes"), action("ActionAddInclude")};
  // This button was made without a caption, so BindButton gives it the action's text; the other
  // three keep their own.
  BindButton(buttonUnitBrowse, actions_[0]);
  BindButton(buttonUnitsAdd, actions_[1]);
  BindButton(buttonInclude, actions_[2]);
  BindButton(buttonAddIncludes, actions_[3]);
  // The callback reads unitsEditor_ when it runs, not when it is made, so it passes on the editor
  // that this very statement assigns.
  unitsEditor_ = new FolderListEditor(listBoxUnits_, "Units", [this] { Edited(unitsEditor_, units_); });
  includeEditor_ =
      new FolderListEditor(listBoxInclude_, "Include", [this] { Edited(includeEditor_, includes_); });
  for (QListWidget* list : {listBoxUnits_, listBoxInclude_}) {
    KeepItemSizes(*list);
    PaceRepaints(*list, kRepaintIntervalMs);
  }
}

DirectoriesPage::~DirectoriesPage() {
  delete unitsEditor_;
  delete includeEditor_;
}

// Editor and composition get the same vector, so rows and entries start out equal. No Changed is
// emitted here.
void DirectoriesPage::Apply(const std::vector<std::string>& units, const std::vector<std::string>& includes) {
  unitsEditor_->SetEntries(units);
  units_.Assign(units);
  includeEditor_->SetEntries(includes);
  includes_.Assign(includes);
}

// The box counts as disabled when FollowDialect has disabled the group box around it. The text
// goes on as typed, with no check here for an empty or repeated folder, and stays in the box
// afterwards.
void DirectoriesPage::Add(FolderListEditor* editor, QLineEdit* edit, compose::DirectoryList& entries) {
  // A box the compiler takes nothing from gives nothing to its list.
  if (!edit->isEnabled()) return;
  editor->Append(edit->text());
  entries.Add(ToBytes(edit->text()));
  Q_EMIT Changed();
}

// Copies the whole list instead of the one edit, so a removed, moved or reworded entry needs no
// separate handling.
void DirectoriesPage::Edited(FolderListEditor* editor, compose::DirectoryList& entries) {
  entries.Assign(editor->Entries());
  Q_EMIT Changed();
}

// Cancelling leaves the typed text as it was.
void DirectoriesPage::PickUnitDirectory() {
  if (const auto chosen = dialogs_.Choose(FileDialogs::Kind::DirUnits)) editUnits_->setText(*chosen);
}

void DirectoriesPage::AddUnitDirectory() { Add(unitsEditor_, editUnits_, units_); }

void DirectoriesPage::PickIncludeDirectory() {
  if (const QScreen* screen = editInclude_->window()->screen()) {
    const QRect area = screen->availableGeometry();
    QFileDialog& dialog = dialogs_.Dialog(FileDialogs::Kind::DirInclude);
    const QSize size = dialog.size();
    // Dialog returns the same kept object that Choose opens below, so the move carries over. With
    // a 1920x1040 area at 0,0 and a 640x480 dialog, the centre 959,519 gives a top left corner of
    // 639,279.
    dialog.move(area.center() - QPoint(size.width() / 2, size.height() / 2));
  }
  if (const auto chosen = dialogs_.Choose(FileDialogs::Kind::DirInclude)) editInclude_->setText(*chosen);
}

void DirectoriesPage::AddIncludeDirectory() { Add(includeEditor_, editInclude_, includes_); }

void DirectoriesPage::FollowDialect(compose::Dialect dialect) {
  const bool lists = compose::TraitsOf(dialect).directoryLists;
  // The parent is the group box, so its edit box and buttons are switched along with the list. The
  // entries themselves are untouched.
  for (QListWidget* list : {listBoxUnits_, listBoxInclude_}) list->parentWidget()->setEnabled(lists);
  // Disabling the group box does not reach the actions, which could still be triggered from the
  // keyboard.
  for (QAction* action : actions_)
    if (action) action->setEnabled(lists);
}

}  // namespace velmoran::ui
