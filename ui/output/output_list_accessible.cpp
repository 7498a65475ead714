/*
 * Presents the shown rows of an OutputList to assistive technology as list items. A client asks
 * for a child by shown position; child() turns that into a stored row and hands out one cached
 * object for it, whose id is kept in rows_. The row object holds only the list pointer and the
 * stored row number, and fetches text, geometry and state from the model and view when asked.
 * childAt() takes a screen point through the model index to the same path.
 */
#include "ui/output/output_list_accessible.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QPointer>
#include <QWindow>

#include "ui/output/output_list.h"

namespace velmoran::ui {
namespace {

// One stored line, heard as an item of the list while the filter shows it.
class OutputRowAccessible final : public QAccessibleInterface {
 public:
  OutputRowAccessible(OutputList* list, int storedRow) : list_(list), storedRow_(storedRow) {}

  // A client may hold a row longer than the line exists: list_ turns null with the list, and a
  // model with fewer rows makes the number stale until enough rows return.
  bool isValid() const override { return list_ && storedRow_ < list_->model()->rowCount(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return list_ ? QAccessible::queryAccessibleInterface(list_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}
  QAccessible::Role role() const override { return QAccessible::ListItem; }

  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    const QModelIndex index = Index();
    switch (t) {
      case QAccessible::Name: {
        // A valid but empty accessible text still wins; only an invalid variant falls back to the
        // displayed text.
        const QVariant text = index.data(Qt::AccessibleTextRole);
        return text.isValid() ? text.toString() : index.data(Qt::DisplayRole).toString();
      }
      case QAccessible::Description: return index.data(Qt::AccessibleDescriptionRole).toString();
      default: return {};
    }
  }

  QRect rect() const override {
    if (!isValid()) return {};
    QRect r = list_->visualRect(Index());
    // visualRect() answers in viewport coordinates, while accessibility clients expect screen
    // coordinates.
    return r.translated(list_->viewport()->mapToGlobal(QPoint(0, 0)));
  }

  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) return s;
    const QModelIndex index = Index();
    s.selectable = true;
    s.focusable = true;
    if (list_->selectionModel() && list_->selectionModel()->isSelected(index)) s.selected = true;
    if (list_->currentIndex() == index && list_->hasFocus()) s.focused = true;
    // A line the filter hides has an empty visualRect(), which intersects nothing, so it also
    // counts as offscreen.
    if (!list_->viewport()->rect().intersects(list_->visualRect(index))) s.offscreen = true;
    return s;
  }

  int StoredRow() const { return storedRow_; }

 private:
  QModelIndex Index() const { return list_->model()->index(storedRow_, 0); }

  QPointer<OutputList> list_;
  int storedRow_;
};

}  // namespace

OutputListAccessible::OutputListAccessible(OutputList* list) : QAccessibleWidget(list, QAccessible::List) {}

OutputListAccessible::~OutputListAccessible() {
  // The rows have no QObject whose end would release them, so their registrations are dropped here
  // by id.
  for (const QAccessible::Id id : std::as_const(rows_)) QAccessible::deleteAccessibleInterface(id);
}

OutputList* OutputListAccessible::List() const { return static_cast<OutputList*>(widget()); }

int OutputListAccessible::childCount() const { return List()->ShownRowCount(); }

QAccessibleInterface* OutputListAccessible::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  const int stored = List()->StoredRowOf(index);
  if (const auto it = rows_.constFind(stored); it != rows_.constEnd())
    return QAccessible::accessibleInterface(*it);
  auto* row = new OutputRowAccessible(List(), stored);
  rows_.insert(stored, QAccessible::registerAccessibleInterface(row));
  return row;
}

int OutputListAccessible::indexOfChild(const QAccessibleInterface* child) const {
  const auto* row = dynamic_cast<const OutputRowAccessible*>(child);
  return row ? List()->ShownRowOf(row->StoredRow()) : -1;
}

QAccessibleInterface* OutputListAccessible::childAt(int x, int y) const {
  const QPoint point = List()->viewport()->mapFromGlobal(QPoint(x, y));
  const QModelIndex index = List()->indexAt(point);
  return index.isValid() ? child(List()->ShownRowOf(index.row())) : nullptr;
}

QAccessibleInterface* OutputListAccessible::Create(const QString& className, QObject* object) {
  // Null tells Qt that this factory does not serve the class, so the lookup goes on elsewhere.
  if (className != QLatin1String(OutputList::staticMetaObject.className())) return nullptr;
  auto* list = qobject_cast<OutputList*>(object);
  return list ? new OutputListAccessible(list) : nullptr;
}

}  // namespace velmoran::ui
