/*
 * Turns a list widget into an editor of folder entries, driven by four actions on the list.
 * Removing and moving change the list with its signals blocked, then refresh which actions are
 * enabled and report the change themselves. An edit in place reports through itemChanged instead.
 * The entries are held in the list's items alone: SetEntries turns bytes into their text, and
 * Entries turns the text back into bytes.
 */
#include "ui/window/folder_list_editor.h"

#include <QAction>
#include <QListWidget>
#include <algorithm>

#include "ui/application.h"

namespace velmoran::ui {
namespace {

QListWidgetItem* EditableItem(const QString& text) {
  auto* item = new QListWidgetItem(text);
  // A list item is not editable by default, and without this flag neither F2 nor a double-click
  // would open an editor.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  return item;
}

}  // namespace

FolderListEditor::FolderListEditor(QListWidget* list, const char* name,
                                   std::function<void()> onChange)
    : QObject(list), list_(list), onChange_(std::move(onChange)) {
  list_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Builds one command as an action on the list, which gives it both its shortcut and its place in
  // the context menu, in the order of the calls below.
  const auto make = [this, name](const char* role, const char* caption, QKeySequence key,
                                 std::function<void()> command) {
    auto* action = new QAction(QString::fromLatin1(caption), list_);
    action->setObjectName(QStringLiteral("Action%1%2").arg(QLatin1String(name), QLatin1String(role)));
    action->setShortcut(key);
    // Only while the list has the focus: Delete in an edit box deletes text.
    action->setShortcutContext(Qt::WidgetShortcut);
    list_->addAction(action);
    connect(action, &QAction::triggered, this, Guarded(std::move(command)));
    return action;
  };
  remove_ = make("Delete", "&Delete", QKeySequence::Delete, [this] { RemoveCurrent(); });
  up_ = make("Up", "Move &Up", QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { MoveCurrent(-1); });
  down_ = make("Down", "Move Do&wn", QKeySequence(Qt::CTRL | Qt::Key_Down),
               [this] { MoveCurrent(1); });
  edit_ = make("Edit", "&Edit", QKeySequence(Qt::Key_F2), [this] { EditCurrent(); });
  // An edit in place ends with the item's new text.
  connect(list_, &QListWidget::itemChanged, this, [this] { Guarded([this] { Changed(); })(); });
  connect(list_, &QListWidget::currentRowChanged, this, [this] { FollowCurrent(); });
  // Uses all four actions, so it must come after the last of them is made; it sets their first
  // state.
  FollowCurrent();
}

void FolderListEditor::Append(const QString& entry) {
  const QSignalBlocker quiet(list_);
  list_->addItem(EditableItem(entry));
  FollowCurrent();
}

void FolderListEditor::SetEntries(const std::vector<std::string>& entries) {
  {
    // Blocked so that FollowCurrent does not run on a half-changed list; it runs once after the
    // block.
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (const std::string& entry : entries) list_->addItem(EditableItem(FromBytes(entry)));
  }
  FollowCurrent();
}

std::vector<std::string> FolderListEditor::Entries() const {
  std::vector<std::string> entries;
  entries.reserve(static_cast<std::size_t>(list_->count()));
  for (int row = 0; row < list_->count(); ++row) entries.push_back(ToBytes(list_->item(row)->text()));
  return entries;
}

void FolderListEditor::RemoveCurrent() {
  const int row = list_->currentRow();
  if (row < 0) return;
  {
    const QSignalBlocker quiet(list_);
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete list_->takeItem(row);
    // The next entry takes the removed one's place, so Delete can be pressed again.
    if (list_->count() > 0) list_->setCurrentRow(std::min(row, list_->count() - 1));
  }
  FollowCurrent();
  Changed();
}

void FolderListEditor::MoveCurrent(int step) {
  const int row = list_->currentRow();
  const int target = row + step;
  if (row < 0 || target < 0 || target >= list_->count()) return;
  {
    const QSignalBlocker quiet(list_);
    QListWidgetItem* item = list_->takeItem(row);
    // The target counts without the taken item: moving row 1 of 3 down leaves 2 entries, and
    // inserting at 2 puts it last.
    list_->insertItem(target, item);
    list_->setCurrentRow(target);
  }
  FollowCurrent();
  Changed();
}

void FolderListEditor::EditCurrent() {
  if (QListWidgetItem* item = list_->currentItem()) list_->editItem(item);
}

void FolderListEditor::Changed() {
  if (onChange_) onChange_();
}

// Each command is offered only where it can do something.
void FolderListEditor::FollowCurrent() {
  const int row = list_->currentRow();
  const bool selected = row >= 0 && row < list_->count();
  remove_->setEnabled(selected);
  edit_->setEnabled(selected);
  up_->setEnabled(selected && row > 0);
  // With 3 entries and row 2 current, 2 + 1 < 3 fails, so Move Down is off.
  down_->setEnabled(selected && row + 1 < list_->count());
}

}  // namespace velmoran::ui
