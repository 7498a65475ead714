/*
 * Two model signals feed one measuring loop, which asks the list's delegate for a size and stores
 * it on the item as its size hint. Storing it raises dataChanged again, so the handler's role
 * check is what ends the cycle.
 */
#include "ui/list_item_sizes.h"

#include <QAbstractItemDelegate>
#include <QListWidget>
#include <QStyleOptionViewItem>

namespace velmoran::ui {

namespace {

// The size the list's delegate gives the entry at `row`, measured with the
// look the list itself lays its entries out with.
QSize MeasuredSize(QListWidget& list, int row) {
  QStyleOptionViewItem option;
  option.initFrom(&list);
  option.widget = &list;
  option.font = list.font();
  option.fontMetrics = list.fontMetrics();
  // initFrom sets this flag while the pointer is over the list; a kept size must not depend on
  // that.
  option.state &= ~QStyle::State_MouseOver;
  option.decorationSize = list.iconSize().isValid()
                              ? list.iconSize()
                              : QSize(list.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &list),
                                      list.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &list));
  option.decorationPosition = QStyleOptionViewItem::Left;
  option.decorationAlignment = Qt::AlignCenter;
  option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  option.textElideMode = list.textElideMode();
  option.showDecorationSelected = list.style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, &list);
  option.locale = list.locale();
  option.locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return list.itemDelegate()->sizeHint(option, list.model()->index(row, 0));
}

// Both ends are included, as the model signals give them: 3 and 5 measure three entries. Every row
// must exist, because the item is used unchecked.
void Measure(QListWidget& list, int first, int last) {
  for (int row = first; row <= last; ++row) {
    QListWidgetItem* item = list.item(row);
    item->setData(Qt::SizeHintRole, QVariant());  // measured afresh, not read back
    item->setSizeHint(MeasuredSize(list, row));
  }
}

}  // namespace

// Call once per list: a second call connects again and measures each change twice.
void KeepItemSizes(QListWidget& list) {
  QAbstractItemModel* model = list.model();
  // With the list as context, the connection ends with it, so the captured reference stays valid.
  QObject::connect(model, &QAbstractItemModel::rowsInserted, &list,
                   [&list](const QModelIndex&, int first, int last) { Measure(list, first, last); });
  QObject::connect(model, &QAbstractItemModel::dataChanged, &list,
                   [&list](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                     // A kept size changes the size role alone: nothing to measure again.
                     if (roles.size() == 1 && roles.front() == Qt::SizeHintRole) return;
                     // An empty role list means anything may have changed, so it is measured too.
                     Measure(list, topLeft.row(), bottomRight.row());
                   });
  if (list.count() > 0) Measure(list, 0, list.count() - 1);
}

}  // namespace velmoran::ui
