#pragma once
// What assistive technology hears of the output list: the rows it shows.
// The toolkit's own interface for a list view counts every row of the
// model, so under a severity filter a screen reader would read the lines
// the filter hides; this one walks the view's shown rows.
#include <QAccessibleWidget>
#include <QHash>

namespace velmoran::ui {

class OutputList;

class OutputListAccessible final : public QAccessibleWidget {
 public:
  explicit OutputListAccessible(OutputList* list);
  ~OutputListAccessible() override;

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;

  // The factory the application installs, for OutputList only.
  static QAccessibleInterface* Create(const QString& className, QObject* object);

 private:
  OutputList* List() const;
  // The interfaces of the stored rows asked for so far, by stored row; a
  // row reads its line when asked, so a filter or a new run changes nothing
  // here.
  mutable QHash<int, QAccessible::Id> rows_;
};

}  // namespace velmoran::ui
