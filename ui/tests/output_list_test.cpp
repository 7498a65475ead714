// The output list: lines handed over from the runner's thread in order,
// repaints coalesced yet never leaving a line unshown, errors passed on.
#include <QTest>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "base/errors.h"
#include "ui/output_list.h"

using namespace velmoran::ui;
using Lines = std::vector<std::string>;

namespace {

// A runner that feeds the list and the callback the way the console
// library does: the list is changed first, then the callback hears of it.
struct Step {
  enum { Append, Replace, Pause, Fail } kind;
  std::string text;
};

OutputList::Runner Script(std::vector<Step> steps) {
  return [steps = std::move(steps)](const std::string&, const std::string&, LineList* lines,
                                    const LineCallback& onLine) -> std::uint32_t {
    for (const Step& step : steps) {
      switch (step.kind) {
        case Step::Append:
          if (lines) lines->Append(step.text);
          break;
        case Step::Replace:
          if (lines) lines->Replace(lines->Count() - 1, step.text);
          break;
        case Step::Pause:
          std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(step.text)));
          continue;
        case Step::Fail:
          throw velmoran::InOutError(step.text);
      }
      if (onLine) onLine(42, step.text);
    }
    return 7;
  };
}

}  // namespace

class OutputListTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void handsLinesOverInOrder() {
    OutputList list;
    list.show();
    list.Items()->Append("left from before");
    Lines heard;
    const auto code = list.RunRedirected(
        "cc", "", list.Items(), [&](pid_t pid, const std::string& text) {
          QCOMPARE(pid, pid_t{42});
          // The list already holds what the callback hears of.
          QVERIFY(list.Lines().back() == text);
          heard.push_back(text);
        },
        Script({{Step::Append, "a"}, {Step::Append, "1"}, {Step::Replace, "2"},
                {Step::Append, "b"}}));
    QCOMPARE(code, 7u);
    QCOMPARE(list.Lines(), (Lines{"left from before", "a", "2", "b"}));
    QCOMPARE(heard, (Lines{"a", "1", "2", "b"}));
    // Everything is on screen once the run has ended.
    QCOMPARE(list.model()->rowCount(), 4);
    QCOMPARE(list.model()->index(2, 0).data().toString(), QStringLiteral("2"));
    QVERIFY(!list.RepaintDue());
  }

  void runsWithoutListOrCallback() {
    OutputList list;
    QCOMPARE(list.RunRedirected("cc", "", nullptr, nullptr, Script({{Step::Append, "x"}})), 7u);
    QVERIFY(list.Lines().empty());
  }

  void errorEndsTheRunKeepingItsLines() {
    OutputList list;
    list.show();
    QVERIFY_THROWS_EXCEPTION(
        velmoran::InOutError,
        list.RunRedirected("cc", "", list.Items(), [](pid_t, const std::string&) {},
                           Script({{Step::Append, "one"}, {Step::Fail, "Could not find file x"}})));
    QCOMPARE(list.Lines(), (Lines{"one"}));
    QCOMPARE(list.model()->rowCount(), 1);
  }

  void callbackErrorStopsTheRunner() {
    OutputList list;
    bool reachedEnd = false;
    const auto runner = [&](const std::string&, const std::string&, LineList* lines,
                            const LineCallback& onLine) -> std::uint32_t {
      for (int i = 0; i < 100; ++i) {
        lines->Append("x");
        onLine(1, "x");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      reachedEnd = true;
      return 0;
    };
    QVERIFY_THROWS_EXCEPTION(
        std::runtime_error,
        list.RunRedirected("cc", "", list.Items(),
                           [](pid_t, const std::string&) { throw std::runtime_error("stop"); },
                           runner));
    QVERIFY(!reachedEnd);
  }

  void repaintsAreCoalescedButNoLineWaits() {
    OutputList list;
    list.show();
    long seenDuringSilence = -1;
    long before = 0;
    const auto runner = [&](const std::string&, const std::string&, LineList* lines,
                            const LineCallback& onLine) -> std::uint32_t {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      before = list.RepaintCount();
      // A burst far faster than one repaint interval...
      for (int i = 0; i < 2000; ++i) {
        lines->Append("line");
        onLine(1, "line");
      }
      // ...then silence: the burst's last lines must reach the screen now,
      // not when the next line or the end of the run comes.
      std::this_thread::sleep_for(std::chrono::milliseconds(120));
      seenDuringSilence = list.RepaintCount();
      return 0;
    };
    list.RunRedirected("cc", "", list.Items(), [&](pid_t, const std::string&) { list.Update(); },
                       runner);
    QVERIFY2(seenDuringSilence > before, "the burst's tail was not repainted while quiet");
    // Two thousand lines, yet only a handful of repaints.
    QVERIFY(list.RepaintCount() - before < 50);
    QCOMPARE(list.model()->rowCount(), 2000);
  }

  void looksLikeAnOutputList() {
    OutputList list;
    QVERIFY(list.uniformItemSizes());
    QCOMPARE(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(list.textElideMode(), Qt::ElideNone);
  }

  void clearEmptiesListAndView() {
    OutputList list;
    list.Items()->Append("a");
    list.RepaintNow();
    list.Clear();
    QVERIFY(list.Lines().empty());
    QCOMPARE(list.model()->rowCount(), 0);
  }
};

QTEST_MAIN(OutputListTest)
#include "output_list_test.moc"
