// A folder list repaints at most once a frame during a burst of changes,
// paints a change after a quiet spell at once, and shows the burst's end.
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>

#include "ui/window/list_item_sizes.h"
#include "ui/window/paced_repaints.h"

using namespace velmoran::ui;

namespace {

constexpr int kIntervalMs = 16;

// Counts the paints of the list's vertical scroll bar, which every added
// entry changes (the entries themselves are mostly out of sight), and notes
// the range it showed at the last one.
class PaintCounter final : public QObject {
 public:
  explicit PaintCounter(const QListWidget& list) : bar_(*list.verticalScrollBar()) {}
  int paints = 0;
  int maximumAtLastPaint = -1;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      maximumAtLastPaint = bar_.maximum();
    }
    return false;
  }

 private:
  const QScrollBar& bar_;
};

}  // namespace

class PacedRepaintsTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void burstsArePaintedOncePerFrameAndQuietChangesAtOnce() {
    // Inside a window, as the folder lists are: the window takes the update requests.
    QWidget window;
    QListWidget list(&window);
    KeepItemSizes(list);
    PaceRepaints(list, kIntervalMs);
    for (int i = 0; i < 10; ++i) list.addItem(QStringLiteral("/first/%1").arg(i));
    PaintCounter counter(list);
    list.verticalScrollBar()->installEventFilter(&counter);
    window.resize(270, 120);
    list.setGeometry(10, 10, 250, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(3 * kIntervalMs);

    // After a quiet spell the change is painted in the next passes, with no frame's wait.
    for (int round = 0; round < 3; ++round) {
      const int before = counter.paints;
      list.addItem(QStringLiteral("/quiet/%1").arg(round));
      QVERIFY(list.updatesEnabled());
      for (int pass = 0; pass < 10 && counter.paints == before; ++pass) QApplication::processEvents();
      QCOMPARE(counter.paints, before + 1);
      QCOMPARE(counter.maximumAtLastPaint, list.verticalScrollBar()->maximum());
      QTest::qWait(3 * kIntervalMs);
    }

    // A burst, one change a pass of the event loop, as fast as they come.
    constexpr int kBurst = 1000;
    const int before = counter.paints;
    QElapsedTimer burst;
    burst.start();
    for (int i = 0; i < kBurst; ++i) {
      list.addItem(QStringLiteral("/burst/%1").arg(i));
      QApplication::processEvents();
    }
    const qint64 elapsedMs = burst.elapsed();
    const int burstPaints = counter.paints - before;
    // One paint a frame, one for the first change and one for the last partial frame.
    QVERIFY2(burstPaints <= elapsedMs / kIntervalMs + 2,
             qPrintable(QStringLiteral("%1 paints in %2 ms").arg(burstPaints).arg(elapsedMs)));

    // The burst's end is painted once its frame is up, and updates are back on.
    QTRY_COMPARE(counter.maximumAtLastPaint, list.verticalScrollBar()->maximum());
    QTRY_VERIFY(list.updatesEnabled());
  }
};

QTEST_MAIN(PacedRepaintsTest)
#include "paced_repaints_test.moc"
