#include "ui/window/list_item_sizes.h"

#include <QListWidget>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

namespace velmoran::ui {

namespace {

// Gives every entry the list's one size: the widest entry's width and the
// line's height. The list asks it for one entry per layout.
class UniformDelegate final : public QStyledItemDelegate {
 public:
  explicit UniformDelegate(QListWidget& list) : QStyledItemDelegate(&list), list_(list) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return size_.isValid() ? size_ : QStyledItemDelegate::sizeHint(option, index);
  }

  // The size the style gives the entry at `row`, measured with the look the
  // list itself lays its entries out with.
  QSize Measure(int row) const {
    QStyleOptionViewItem option;
    option.initFrom(&list_);
    option.widget = &list_;
    option.font = list_.font();
    option.fontMetrics = list_.fontMetrics();
    option.state &= ~QStyle::State_MouseOver;
    const int icon = list_.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &list_);
    option.decorationSize = list_.iconSize().isValid() ? list_.iconSize() : QSize(icon, icon);
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.decorationAlignment = Qt::AlignCenter;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = list_.textElideMode();
    option.showDecorationSelected =
        list_.style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, &list_);
    option.locale = list_.locale();
    option.locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return QStyledItemDelegate::sizeHint(option, list_.model()->index(row, 0));
  }

  void MeasureRows(int first, int last) {
    for (int row = first; row <= last; ++row) {
      QListWidgetItem* item = list_.item(row);
      item->setData(Qt::SizeHintRole, QVariant());  // measured afresh, not read back
      const QSize size = Measure(row);
      item->setSizeHint(size);
      Widen(size);
    }
  }

  // Adding can only widen; anything else may have taken the widest away.
  // (No size yet is -1 x -1, which any measured size expands.)
  void Widen(QSize size) { size_ = size_.expandedTo(size); }

  // From the model alone: the model empties itself as the list is being
  // destroyed, when the list is no list any more.
  void Recount(const QAbstractItemModel& model) {
    size_ = QSize();
    const int rows = model.rowCount();
    for (int row = 0; row < rows; ++row) Widen(model.index(row, 0).data(Qt::SizeHintRole).toSize());
  }

 private:
  QListWidget& list_;
  QSize size_;
};

}  // namespace

void KeepItemSizes(QListWidget& list) {
  auto* sizes = new UniformDelegate(list);
  list.setItemDelegate(sizes);
  list.setUniformItemSizes(true);
  QAbstractItemModel* model = list.model();
  QObject::connect(model, &QAbstractItemModel::rowsInserted, sizes,
                   [sizes](const QModelIndex&, int first, int last) { sizes->MeasureRows(first, last); });
  QObject::connect(model, &QAbstractItemModel::dataChanged, sizes,
                   [sizes](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                     // A kept size changes the size role alone: nothing to measure again.
                     if (roles.size() == 1 && roles.front() == Qt::SizeHintRole) return;
                     sizes->MeasureRows(topLeft.row(), bottomRight.row());
                     sizes->Recount(*topLeft.model());
                   });
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, sizes, [sizes, model] { sizes->Recount(*model); });
  QObject::connect(model, &QAbstractItemModel::modelReset, sizes, [sizes, model] { sizes->Recount(*model); });
  if (list.count() > 0) sizes->MeasureRows(0, list.count() - 1);
}

}  // namespace velmoran::ui
