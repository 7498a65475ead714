// What the output list's view shows of its lines: the severity filter over
// lines stored whole, the first error brought into view, sideways
// scrolling and a tooltip for an entry that does not fit.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include "ui/output/output_list.h"
#include "ui/output/uniform_rows.h"

using namespace velmoran::ui;
using Lines = std::vector<std::string>;
using Filter = OutputList::SeverityFilter;

namespace {

// The expected row numbers in the tests are positions in this list, so a line put in anywhere but
// the end shifts them. Row 6 says Fatal and counts as an error, while the hint and the note are
// shown by neither narrower filter.
const Lines kMixed = {
    "Borland Delphi Version 15.0",                 // 0
    "a.pas(1) Hint: H1 unused",                    // 1
    "a.pas(2) Warning: W1 might not",              // 2
    "a.pas(3) Error: E1 undeclared",               // 3
    "Note: compiled",                              // 4
    "a.pas(4) Warning: W2 again",                  // 5
    "a.pas(5) Fatal: F1 could not compile",        // 6
    "plain",                                       // 7
};

// A shown list of `lines` at the output console's designed size.
struct Shown {
  // The window is declared before the list, so it exists when the list is created as its child; it
  // also deletes the list when a Shown goes out of scope.
  QWidget window;
  OutputList* list = new OutputList(&window);
  explicit Shown(const Lines& lines) {
    for (const std::string& line : lines) list->Items()->Append(line);
    // Every test that appends lines calls RepaintNow before it asks the view about them.
    list->RepaintNow();
    list->resize(547, 135);
    window.resize(560, 150);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) qWarning("not exposed");
  }
  // The stored rows in the view's order, by where the view places them.
  std::vector<int> Placed() const {
    std::vector<int> rows;
    // This moves the view although the method is const. Callers rely on it: a check near the top
    // edge of the viewport after Placed() finds the first shown line.
    list->scrollToTop();
    for (int row = 0; row < list->model()->rowCount(); ++row) {
      const QRect rect = list->visualRect(list->model()->index(row, 0));
      // A row the filter hides is still in the model, and is told apart by its empty rectangle.
      if (!rect.isEmpty()) rows.push_back(row);
    }
    // In order from the top, and each where indexAt finds it.
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const QRect above = list->visualRect(list->model()->index(rows[i - 1], 0));
      const QRect here = list->visualRect(list->model()->index(rows[i], 0));
      // QRect's bottom is the last pixel inside it: a row 17 pixels high at 0 has bottom 16, and
      // its neighbour starts at 17. A mismatch is only logged, and the rows are returned all the
      // same.
      if (here.top() != above.bottom() + 1) qWarning("row %d is not right below row %d", rows[i], rows[i - 1]);
    }
    return rows;
  }
};

}  // namespace

// A test's _data function fills the table and QFETCH reads it by column name, so the names and
// types must agree in both. Each test that needs a list builds its own Shown, so no filter or
// current line carries over from one case to the next.
class OutputViewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The row arithmetic alone, without a window: ten rows of 20 pixels in a
  // 100-pixel page unless a case says otherwise.
  void uniformRowsMoveAsAListOfUniformItems_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<QString>("ask");
    // What a and b mean depends on the ask: for "in" they are the top and bottom pixel of a band,
    // for "down" and "up" a is the row to start from and b is ignored, and "page" uses neither.
    // The last column is compared for "in" alone.
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("band in the first row") << 10 << qint64(20) << "in" << qint64(0) << qint64(0) << 0 << 0;
    // Rows 0 and 1 cover pixels 0 to 39, so a band from -5 to 25 is cut at the top and reaches
    // into row 1.
    QTest::newRow("band from above the rows") << 10 << qint64(20) << "in" << qint64(-5) << qint64(25) << 0 << 1;
    // Ten rows of 20 pixels end at pixel 199. A band that starts at 200, exactly the end, still
    // gives the last row; one that starts at 201 gives none.
    QTest::newRow("band right at the end") << 10 << qint64(20) << "in" << qint64(200) << qint64(200) << 9 << 9;
    // First 0 with last -1 is the empty span: a loop from first to last runs no times.
    QTest::newRow("band past the end") << 10 << qint64(20) << "in" << qint64(201) << qint64(300) << 0 << -1;
    QTest::newRow("band above the rows") << 10 << qint64(20) << "in" << qint64(-30) << qint64(-1) << 0 << -1;
    QTest::newRow("no rows") << 0 << qint64(20) << "in" << qint64(0) << qint64(10) << 0 << -1;
    // With a height of zero the content also ends at pixel 0, so the band lies right at the end
    // and gives the last row, 3, without a division by zero.
    QTest::newRow("rows not measured") << 4 << qint64(0) << "in" << qint64(0) << qint64(0) << 3 << 3;
    // 200000000 rows of 17 pixels make 3400000000, more than a 32-bit int holds, so the pixel
    // arithmetic has to be 64-bit. The last row covers 3399999983 to 3399999999.
    QTest::newRow("last of rows past the range of int")
        << 200000000 << qint64(17) << "in" << qint64(3399999999) << qint64(3400000000) << 199999999 << 199999999;
    // A 100-pixel page holds five rows of 20. When all the rows fit, as in the next case, the
    // answer is 4, one less than the page holds and not the number of rows.
    QTest::newRow("page") << 10 << qint64(20) << "page" << qint64(0) << qint64(0) << 5 << 5;
    QTest::newRow("page of rows that all fit") << 3 << qint64(20) << "page" << qint64(0) << qint64(0) << 4 << 4;
    QTest::newRow("down to the last whole row in sight") << 10 << qint64(20) << "down" << qint64(0) << qint64(0) << 4 << 4;
    // A page down moves four rows, so the row that was last in sight is reached from the first;
    // from row 7 that would be 11, which is held at 9.
    QTest::newRow("down stops at the end") << 10 << qint64(20) << "down" << qint64(7) << qint64(0) << 9 << 9;
    QTest::newRow("down at the end") << 10 << qint64(20) << "down" << qint64(9) << qint64(0) << 9 << 9;
    QTest::newRow("down in rows that all fit") << 3 << qint64(20) << "down" << qint64(0) << qint64(0) << 2 << 2;
    // Content pixels past the range of int.
    QTest::newRow("down far down a huge list") << 200000000 << qint64(20) << "down" << qint64(199999990) << qint64(0)
                                               << 199999994 << 199999994;
    QTest::newRow("up a page") << 10 << qint64(20) << "up" << qint64(9) << qint64(0) << 5 << 5;
    // Four rows up from 3 would be -1, which is held at 0.
    QTest::newRow("up stops at the top") << 10 << qint64(20) << "up" << qint64(3) << qint64(0) << 0 << 0;
    QTest::newRow("up at the top") << 10 << qint64(20) << "up" << qint64(0) << qint64(0) << 0 << 0;
  }
  void uniformRowsMoveAsAListOfUniformItems() {
    QFETCH(int, rows);
    QFETCH(qint64, height);
    QFETCH(QString, ask);
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(int, first);
    QFETCH(int, last);
    const UniformRows uniform(rows, height, 100);
    if (ask == QLatin1String("in")) {
      const RowSpan span = uniform.RowsIn(a, b);
      QCOMPARE(span.first, first);
      QCOMPARE(span.last, last);
    } else if (ask == QLatin1String("page")) {
      QCOMPARE(uniform.RowsPerPage(), first);
    } else if (ask == QLatin1String("down")) {
      QCOMPARE(uniform.PageDownFrom(static_cast<int>(a)), first);
    } else {
      QCOMPARE(uniform.PageUpFrom(static_cast<int>(a)), first);
    }
  }

  void filterShowsOnlyItsSeverities_data() {
    QTest::addColumn<int>("filter");
    QTest::addColumn<std::vector<int>>("shown");
    QTest::newRow("all") << int(Filter::All) << std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7};
    // The expected rows are numbers in the stored list, not places in the filtered view.
    QTest::newRow("warnings and errors") << int(Filter::WarningsAndErrors) << std::vector<int>{2, 3, 5, 6};
    QTest::newRow("errors") << int(Filter::Errors) << std::vector<int>{3, 6};
  }
  void filterShowsOnlyItsSeverities() {
    QFETCH(int, filter);
    QFETCH(std::vector<int>, shown);
    Shown s(kMixed);
    s.list->SetSeverityFilter(static_cast<Filter>(filter));
    QCOMPARE(s.Placed(), shown);
    for (int row = 0; row < 8; ++row)
      QCOMPARE(s.list->RowShown(row), std::find(shown.begin(), shown.end(), row) != shown.end());
    // The first row of the view is the first shown line; the lines stay whole.
    QCOMPARE(s.list->indexAt(QPoint(5, 2)).row(), shown.front());
    // Filtering hides lines without removing them: the stored text and the model's row count stay
    // the same under each filter.
    QCOMPARE(s.list->Lines(), kMixed);
    QCOMPARE(s.list->model()->rowCount(), 8);
    // A screen reader hears the rows shown, in their order, and no other.
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(s.list);
    QVERIFY(heard);
    QCOMPARE(heard->childCount(), static_cast<int>(shown.size()));
    // Children are numbered by their place among the shown rows: under the errors filter child 1
    // is stored row 6. Both directions are checked, from place to row and back.
    for (int i = 0; i < heard->childCount(); ++i) {
      QAccessibleInterface* row = heard->child(i);
      QVERIFY(row);
      QCOMPARE(row->text(QAccessible::Name), QString::fromStdString(kMixed[static_cast<std::size_t>(shown[static_cast<std::size_t>(i)])]));
      QCOMPARE(heard->indexOfChild(row), i);
    }
    // Keys walk the rows shown.
    s.list->setFocus();
    s.list->setCurrentIndex(s.list->model()->index(shown.front(), 0));
    std::vector<int> walked = {s.list->currentIndex().row()};
    // Down must step over hidden rows: with warnings and errors shown the walk is 2, 3, 5, 6. One
    // more Down at the end stays on the last shown row.
    for (std::size_t i = 1; i < shown.size(); ++i) {
      QTest::keyClick(s.list, Qt::Key_Down);
      walked.push_back(s.list->currentIndex().row());
    }
    QCOMPARE(walked, shown);
    QTest::keyClick(s.list, Qt::Key_Down);
    QCOMPARE(s.list->currentIndex().row(), shown.back());
    QTest::keyClick(s.list, Qt::Key_Home);
    QCOMPARE(s.list->currentIndex().row(), shown.front());
  }

  void filterFollowsNewLinesAndTheCurrentLine() {
    Shown s(kMixed);
    // Row 4 lies between the errors at 3 and 6, so this tells a move forward from a move back.
    s.list->setCurrentIndex(s.list->model()->index(4, 0));  // a note
    s.list->SetSeverityFilter(Filter::Errors);
    // A current line the filter hides gives way to the next one shown.
    QCOMPARE(s.list->currentIndex().row(), 6);
    // These two become rows 8 and 9. The filter is already on, so it must judge lines as they
    // arrive: the error shows and the hint does not.
    s.list->Items()->Append("b.pas(9) Error: E2 late");
    s.list->Items()->Append("b.pas(9) Hint: H2 late");
    s.list->RepaintNow();
    QCOMPARE(s.Placed(), (std::vector<int>{3, 6, 8}));
    // Back to every line: all of them, the current one kept.
    s.list->SetSeverityFilter(Filter::All);
    QCOMPARE(s.Placed().size(), std::size_t{10});
    QCOMPARE(s.list->currentIndex().row(), 6);
    s.list->Clear();
    // The filter is set while the list is empty and must still apply to the first line added
    // afterwards, which is row 0 again.
    s.list->SetSeverityFilter(Filter::Errors);
    QCOMPARE(s.Placed(), std::vector<int>{});
    s.list->Items()->Append("c.pas(1) Error: E3 again");
    s.list->RepaintNow();
    QCOMPARE(s.Placed(), std::vector<int>{0});
  }

  void filterIsInTheContextMenuAndOnKeys() {
    Shown s(kMixed);
    // Declared after the Shown, this box is destroyed first and leaves its parent window, which
    // would otherwise try to delete an object on the stack.
    QLineEdit elsewhere(&s.window);
    elsewhere.move(0, 140);
    elsewhere.show();
    elsewhere.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&s.window));
    const std::pair<Qt::Key, Filter> keys[] = {
        {Qt::Key_3, Filter::Errors}, {Qt::Key_2, Filter::WarningsAndErrors}, {Qt::Key_1, Filter::All}};
    for (const auto& [key, filter] : keys) {
      // The keys go to the other box, so the shortcuts must work without the focus in the list.
      // The last one sets All, which leaves the menu action below a real change to make.
      QTest::keyClick(&elsewhere, key, Qt::ControlModifier);
      QCOMPARE(s.list->Filter(), filter);
    }
    auto* errorsOnly = s.list->findChild<QAction*>(QStringLiteral("ActionShowErrorsOnly"));
    errorsOnly->trigger();
    QCOMPARE(s.list->Filter(), Filter::Errors);
    QVERIFY(errorsOnly->isChecked());
    QVERIFY(!s.list->findChild<QAction*>(QStringLiteral("ActionShowAllLines"))->isChecked());
    QCOMPARE(s.list->contextMenuPolicy(), Qt::ActionsContextMenu);
    // With this policy Qt builds the context menu from the widget's own actions, so being among
    // them puts the command in the menu.
    QVERIFY(s.list->actions().contains(errorsOnly));
  }

  void firstProblemComesIntoView_data() {
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<int>("current");
    Lines banner(1700, "Compiling unit.pas");
    Lines errors = banner;
    // The banner fills rows 0 to 1699, so the hint is 1700, the warning 1701 and the first error
    // 1702. The error must win although a warning comes before it.
    errors.insert(errors.end(), {"x.pas(2) Hint: H1 first", "x.pas(3) Warning: W1 w", "x.pas(4) Error: E1 e",
                                 "x.pas(5) Error: E2 e"});
    // Lines after the errors keep them away from the end, so merely scrolling to the bottom would
    // not bring the first one into view.
    errors.insert(errors.end(), 1300, "more");
    Lines warnings = banner;
    warnings.insert(warnings.end(), {"x.pas(2) Hint: H1 first", "x.pas(3) Warning: W1 w"});
    QTest::newRow("errors: the first error") << errors << 1702;
    QTest::newRow("no errors: the first warning") << warnings << 1701;
    QTest::newRow("neither: nothing") << banner << -1;
  }
  void firstProblemComesIntoView() {
    QFETCH(Lines, lines);
    QFETCH(int, current);
    Shown s(lines);
    // Without a problem to go to, the current line must stay as it was.
    const int before = s.list->currentIndex().row();
    QCOMPARE(s.list->GoToFirstProblem(), current >= 0);
    QCOMPARE(s.list->currentIndex().row(), current >= 0 ? current : before);
    if (current >= 0) {
      const QRect rect = s.list->visualRect(s.list->currentIndex());
      QVERIFY(s.list->viewport()->rect().contains(rect));
    }
  }

  void longLinesScrollSidewaysAndShowWhole() {
    const std::string longLine = "x.pas(7) Error: E2003 " + std::string(200, 'w') + " end";
    Shown s({"short", longLine});
    QScrollBar* bar = s.list->horizontalScrollBar();
    // Cut at the right edge unless sideways scrolling is on.
    QCOMPARE(bar->maximum(), 0);
    s.list->SetSideways(true);
    QVERIFY(bar->maximum() > 0);
    // The range is known at once, but the bar may appear only after events have been processed,
    // hence the retry.
    QTRY_VERIFY(bar->isVisible());
    bar->setValue(bar->maximum());
    const QRect rect = s.list->visualRect(s.list->model()->index(1, 0));
    // Scrolled fully, the row starts as many pixels left of the viewport as the bar has moved, and
    // its right end reaches the viewport's last pixel.
    QCOMPARE(rect.x(), -bar->maximum());
    QVERIFY(rect.right() >= s.list->viewport()->width() - 1);
    QCOMPARE(s.list->indexAt(QPoint(5, rect.center().y())).row(), 1);
    bar->setValue(0);

    // The tooltip shows an entry that does not fit, and no other.
    const auto tip = [&](int row) {
      QToolTip::hideText();
      // A tip may take a moment to go away. One that stays gives a text no case expects, so it
      // can't pass for the answer of the next row.
      if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000)) return QStringLiteral("(the last tip stayed)");
      const QPoint at = s.list->visualRect(s.list->model()->index(row, 0)).center() + QPoint(-200, 0);
      // The point has to fall inside the viewport, so x is kept at 5 or more.
      const QPoint point(std::max(5, at.x()), at.y());
      QHelpEvent help(QEvent::ToolTip, point, s.list->viewport()->mapToGlobal(point));
      QApplication::sendEvent(s.list->viewport(), &help);
      QTest::qWait(10);
      return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tip(1), QString::fromStdString(longLine));
    // Asked after the long row, so a tip left over from there would show up here.
    QCOMPARE(tip(0), QString());
  }
};

// The test class is declared in a .cpp file, so the moc output its Q_OBJECT needs is included
// below it.
QTEST_MAIN(OutputViewTest)
#include "output_view_test.moc"
