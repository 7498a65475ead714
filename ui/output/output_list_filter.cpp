// The output list's severity filter as actions of its own (Ctrl+1, 2, 3
// wherever the focus is in the window), and the first error brought into
// view.
#include <QAction>
#include <QActionGroup>
#include <algorithm>
#include <optional>

#include "ui/output/output_list.h"

namespace velmoran::ui {

void OutputList::CreateFilterActions() {
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  addAction(separator);
  auto* group = new QActionGroup(this);
  struct Row {
    const char* name;
    const char* caption;
    Qt::Key key;
    SeverityFilter filter;
  };
  const Row rows[] = {
      {"ActionShowAllLines", "Show All Lines", Qt::Key_1, SeverityFilter::All},
      {"ActionShowWarningsAndErrors", "Show Warnings and Errors", Qt::Key_2, SeverityFilter::WarningsAndErrors},
      {"ActionShowErrorsOnly", "Show Errors Only", Qt::Key_3, SeverityFilter::Errors},
  };
  for (const Row& row : rows) {
    auto* action = new QAction(QString::fromLatin1(row.caption), group);
    action->setObjectName(QLatin1String(row.name));
    action->setCheckable(true);
    action->setChecked(row.filter == SeverityFilter::All);
    action->setShortcut(QKeySequence(Qt::CTRL | row.key));
    // Wherever the focus is in the window.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, filter = row.filter] { SetSeverityFilter(filter); });
    addAction(action);
  }
}

void OutputList::SetSeverityFilter(SeverityFilter filter) {
  for (QAction* action : actions()) {
    const QString name = action->objectName();
    if (name == QLatin1String("ActionShowAllLines")) action->setChecked(filter == SeverityFilter::All);
    if (name == QLatin1String("ActionShowWarningsAndErrors")) action->setChecked(filter == SeverityFilter::WarningsAndErrors);
    if (name == QLatin1String("ActionShowErrorsOnly")) action->setChecked(filter == SeverityFilter::Errors);
  }
  ApplyFilter(filter);
}

bool OutputList::GoToFirstProblem() {
  const messages::MessageCounts counts = CountMessages();
  if (counts.errors == 0 && counts.warnings == 0) return false;
  const bool errors = counts.errors > 0;
  const std::size_t count = std::min<std::size_t>(Stored().Count(), static_cast<std::size_t>(Model().rowCount()));
  const std::optional<int> found = FilteredRows::FirstProblem(Stored(), count, errors);
  if (!found || !RowShown(*found)) return false;
  const QModelIndex index = Model().index(*found, 0);
  setCurrentIndex(index);
  scrollTo(index);
  return true;
}

}  // namespace velmoran::ui
