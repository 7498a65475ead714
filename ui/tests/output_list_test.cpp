// The output list: lines handed over from the run's thread in order,
// shows coalesced yet never leaving a line unshown, errors passed on;
// messages shown by severity, output decoded from its code page, copying.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "base/errors.h"
#include "console/line_assembler.h"
#include "console/run_control.h"
#include "messages/message.h"
#include "messages/summary.h"
#include "test_platform.h"
#include "ui/application.h"
#include "ui/output/output_list.h"

using namespace velmoran::ui;
using Lines = std::vector<std::string>;

namespace {

// A scripted run that feeds the store the way the console library does. With
// a lockstep, each change waits until the GUI thread has handed it over, so
// that the handler sees every step rather than a poll's worth of them.
struct Step {
  enum { Append, Replace, Pause, Fail } kind;
  std::string text;
};

class Lockstep {
 public:
  // On the job's thread, after a change: waits until it has been handed over.
  void Sent(const std::string& text) {
    std::unique_lock lock(mutex_);
    last_ = text;
    ++sent_;
    handedOver_.wait_for(lock, std::chrono::seconds(5), [&] { return handed_ >= sent_; });
  }
  // On the GUI thread, in the lines handler.
  std::string LastSent() {
    const std::lock_guard lock(mutex_);
    return last_;
  }
  void Handed() {
    {
      const std::lock_guard lock(mutex_);
      ++handed_;
    }
    handedOver_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable handedOver_;
  std::string last_;
  int sent_ = 0;
  int handed_ = 0;
};

RunJob Script(std::vector<Step> steps, Lockstep* lockstep = nullptr) {
  return [steps = std::move(steps), lockstep](LineList* lines, velmoran::console::RunControl&) -> std::uint32_t {
    for (const Step& step : steps) {
      switch (step.kind) {
        case Step::Append: lines->Append(step.text); break;
        case Step::Replace: lines->Replace(lines->Count() - 1, step.text); break;
        case Step::Pause:
          std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(step.text)));
          continue;
        case Step::Fail: throw velmoran::InOutError(step.text);
      }
      if (lockstep) lockstep->Sent(step.text);
    }
    return 7;
  };
}

// Runs `job` on the list and waits for its end.
std::optional<OutputList::RunResult> RunToEnd(OutputList& list, RunJob job, OutputList::LinesHandler onLines = {}) {
  std::optional<OutputList::RunResult> end;
  list.StartRun(std::move(job), [&](const OutputList::RunResult& result) { end = result; }, std::move(onLines));
  if (!QTest::qWaitFor([&] { return end.has_value(); }, 20000)) list.FinishRun();
  return end;
}

// A source for the stand-in compiler in `dir`, telling it what to print.
QString WriteSource(const QTemporaryDir& dir, const QByteArray& firstLine) {
  const QString path = dir.filePath(QStringLiteral("Hello.dpr"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(firstLine) != firstLine.size()) qFatal("cannot write %s", qPrintable(path));
  return path;
}

// The lines of a real Free Pascal compile with an error, a warning, a hint
// and a note (and a fatal end); empty when fpc is not installed.
Lines FreePascalOutput() {
  QTemporaryDir dir;
  QFile source(dir.filePath(QStringLiteral("sev.pas")));
  if (!QFile::exists(QStringLiteral("/usr/bin/fpc")) || !source.open(QIODevice::WriteOnly))
    return {};
  source.write("program Sev;\n"
               "function Twice(x: Integer): Integer;\n"
               "var\n"
               "  unused: Integer;\n"
               "begin\n"
               "end;\n"
               "begin\n"
               "  Writeln(Twice(1));\n"
               "  Undeclared := 1;\n"
               "end.\n");
  source.close();
  QProcess fpc;
  fpc.setWorkingDirectory(dir.path());
  fpc.setProcessChannelMode(QProcess::MergedChannels);
  fpc.start(QStringLiteral("/usr/bin/fpc"), {QStringLiteral("-vewhn"), QStringLiteral("sev.pas")});
  if (!fpc.waitForFinished(30000)) return {};
  Lines lines;
  for (const QByteArray& line : fpc.readAll().split('\n')) lines.push_back(line.trimmed().toStdString());
  return lines;
}

QPalette DarkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  dark.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x2d));
  dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
  dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
  return dark;
}

QPalette LightPalette() {
  QPalette light;
  light.setColor(QPalette::Base, Qt::white);
  light.setColor(QPalette::Text, Qt::black);
  return light;
}

}  // namespace

// Where two pictures differ: the bounding box of the differing pixels, or
// the whole of the larger one when their sizes differ; null when equal.
QRect Difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return QRect(QPoint(0, 0), a.size().expandedTo(b.size()));
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  QRect box;
  for (int row = 0; row < x.height(); ++row) {
    for (int column = 0; column < x.width(); ++column) {
      if (x.pixel(column, row) != y.pixel(column, row)) box |= QRect(column, row, 1, 1);
    }
  }
  return box;
}

class OutputListTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The handler hears of each change once the list holds it, in order, and
  // everything is on screen once the run has ended.
  void handsLinesOverInOrder() {
    OutputList list;
    list.show();
    list.Items()->Append("left from before");
    list.RepaintNow();
    Lockstep lockstep;
    Lines heard;
    const auto end = RunToEnd(
        list, Script({{Step::Append, "a"}, {Step::Append, "1"}, {Step::Replace, "2"}, {Step::Append, "b"}}, &lockstep),
        [&](std::size_t first, std::size_t count) {
          QCOMPARE(first, count - 1);  // one step, on the last row
          // The list already holds what the handler hears of.
          QVERIFY(list.Lines().back() == lockstep.LastSent());
          heard.push_back(list.Line(count - 1));
          lockstep.Handed();
        });
    QVERIFY(end.has_value());
    QCOMPARE(end->exitCode, 7u);
    QCOMPARE(list.Lines(), (Lines{"left from before", "a", "2", "b"}));
    QCOMPARE(heard, (Lines{"a", "1", "2", "b"}));
    QCOMPARE(list.model()->rowCount(), 4);
    QCOMPARE(list.model()->index(2, 0).data().toString(), QStringLiteral("2"));
    QVERIFY(!list.RepaintDue());
  }

  void runsWithoutHandlerOrLines() {
    OutputList list;
    const auto end = RunToEnd(list, Script({{Step::Pause, "1"}}));
    QVERIFY(end.has_value());
    QCOMPARE(end->exitCode, 7u);
    QVERIFY(list.Lines().empty());
  }

  void errorEndsTheRunKeepingItsLines() {
    OutputList list;
    list.show();
    const auto end = RunToEnd(list, Script({{Step::Append, "one"}, {Step::Fail, "Could not find file x"}}),
                              [](std::size_t, std::size_t) {});
    QVERIFY(end.has_value() && end->error && !end->stopped);
    QVERIFY_THROWS_EXCEPTION(velmoran::InOutError, std::rethrow_exception(end->error));
    QCOMPARE(list.Lines(), (Lines{"one"}));
    QCOMPARE(list.model()->rowCount(), 1);
  }

  void handlerErrorStopsTheJob() {
    OutputList list;
    std::exception_ptr failure;
    list.SetRunFailureHandler([&](std::exception_ptr error) { failure = error; });
    std::atomic<bool> reachedEnd = false;
    const auto job = [&](LineList* lines, velmoran::console::RunControl& control) -> std::uint32_t {
      // Lines until the stop comes, however late a busy machine hands them over.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
      while (std::chrono::steady_clock::now() < deadline) {
        if (control.StopRequested()) return 143;
        lines->Append("x");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      reachedEnd = true;
      return 0;
    };
    const auto end =
        RunToEnd(list, job, [](std::size_t, std::size_t) { throw std::runtime_error("stop"); });
    QVERIFY(end.has_value() && end->stopped && !end->error);
    QVERIFY(failure);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, std::rethrow_exception(failure));
    QVERIFY(!reachedEnd);
  }

  void showsAreCoalescedButNoLineWaits() {
    OutputList list;
    list.show();
    std::atomic<long> shows = 0;
    std::atomic<std::size_t> shownRows = 0;
    std::size_t seenDuringSilence = 0;
    long before = 0;
    const auto job = [&](LineList* lines, velmoran::console::RunControl&) -> std::uint32_t {
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      before = shows;
      // A burst far faster than one poll interval...
      for (int i = 0; i < 2000; ++i) lines->Append("line");
      // ...then silence: the burst's last lines must reach the screen now,
      // not when the next line or the end of the run comes. The silence
      // lasts until they are shown, or ten seconds on a machine too busy.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (shownRows < 2000 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      seenDuringSilence = shownRows;
      return 0;
    };
    const auto end = RunToEnd(list, job, [&](std::size_t, std::size_t count) {
      ++shows;
      shownRows = count;
    });
    QVERIFY(end.has_value());
    QVERIFY2(seenDuringSilence == 2000, "the burst's tail was not shown while quiet");
    // Two thousand lines, yet only a handful of shows.
    QVERIFY(shows - before < 50);
    QCOMPARE(list.model()->rowCount(), 2000);
  }

  void looksLikeAnOutputList() {
    OutputList list;
    QVERIFY(list.uniformItemSizes());
    QCOMPARE(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(list.textElideMode(), Qt::ElideNone);
  }

  void severityIsShownAndSaid_data() {
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light") << LightPalette();
    QTest::newRow("dark") << DarkPalette();
  }

  void severityIsShownAndSaid() {
    QFETCH(QPalette, palette);
    const Lines output = FreePascalOutput();
    if (output.empty()) QSKIP("/usr/bin/fpc is not installed");
    OutputList list;
    list.setPalette(palette);
    list.show();
    for (const std::string& line : output) list.Items()->Append(line);
    list.RepaintNow();
    // Nothing is added to or taken from the compiler's lines.
    QCOMPARE(list.Lines(), output);
    QCOMPARE(list.model()->rowCount(), static_cast<int>(output.size()));

    struct Expected {
      const char* start;  // the line that starts so
      const char* description;
      int minWeight;
      bool italic;
    };
    const Expected expected[] = {
        {"sev.pas(2,10) Warning:", "Warning", QFont::DemiBold, false},
        {"sev.pas(4,3) Note:", "Note", QFont::Normal, true},
        {"sev.pas(2,16) Hint:", "Hint", QFont::Normal, false},
        {"sev.pas(9,3) Error:", "Error", QFont::Bold, false},
        {"sev.pas(11) Fatal:", "Fatal error", QFont::Bold, false},
        {"Compiling sev.pas", "", 0, false},
    };
    const QColor base = palette.color(QPalette::Base);
    QSet<QRgb> colours;
    for (const Expected& e : expected) {
      const auto found = std::find_if(output.begin(), output.end(), [&](const std::string& line) {
        return line.rfind(e.start, 0) == 0;
      });
      QVERIFY2(found != output.end(), e.start);
      const QModelIndex index = list.model()->index(static_cast<int>(found - output.begin()), 0);
      QCOMPARE(index.data(Qt::AccessibleTextRole).toString(), QString::fromStdString(*found));
      QCOMPARE(index.data(Qt::AccessibleDescriptionRole).toString(), QString::fromLatin1(e.description));
      const QVariant foreground = index.data(Qt::ForegroundRole);
      const QVariant font = index.data(Qt::FontRole);
      if (!*e.description) {
        QVERIFY2(!foreground.isValid() && !font.isValid(), "a plain line keeps the list's look");
        continue;
      }
      const QColor colour = foreground.value<QColor>();
      QVERIFY2(ContrastRatio(colour, base) >= 4.5, e.start);
      QVERIFY(font.value<QFont>().weight() >= e.minWeight);
      QCOMPARE(font.value<QFont>().italic(), e.italic);
      QCOMPARE(font.value<QFont>().pointSizeF(), list.font().pointSizeF());
      colours.insert(colour.rgb());
    }
    QCOMPARE(colours.size(), 4);  // error and fatal share theirs

    // Assistive technology hears the severity beside the unchanged text.
    const auto error = std::find_if(output.begin(), output.end(), [](const std::string& line) {
      return line.find(") Error:") != std::string::npos;
    });
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&list);
    QVERIFY(view);
    bool heard = false;
    for (int i = 0; i < view->childCount(); ++i) {
      QAccessibleInterface* cell = view->child(i);
      if (cell && cell->text(QAccessible::Name) == QString::fromStdString(*error)) {
        QCOMPARE(cell->text(QAccessible::Description), QStringLiteral("Error"));
        heard = true;
      }
    }
    QVERIFY(heard);
  }

  void lookFollowsAPaletteChange() {
    OutputList list;
    list.Items()->Append("a.pas(1,1) Error: x");
    list.RepaintNow();
    list.setPalette(LightPalette());
    const QColor light = list.model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>();
    list.setPalette(DarkPalette());
    const QColor dark = list.model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>();
    QVERIFY(dark.lightness() > light.lightness());
  }

  void outputIsDecodedFromItsCodePage() {
    OutputList list;
    const std::string line = "Unit1.pas(3) Error: E2003 Undeclared identifier: 'Gr\xFC\xDF\xE9'";
    list.Items()->Append(line);
    list.Items()->Append("bad \xFF\xFE");
    list.RepaintNow();
    const auto shown = [&](int row) { return list.model()->index(row, 0).data().toString(); };
    // Native output is UTF-8 and shows undecodable bytes visibly.
    QCOMPARE(list.CodePage(), velmoran::messages::kUtf8CodePage);
    QCOMPARE(shown(1), QStringLiteral("bad \\xFF\\xFE"));
    list.SetCodePage(1252);
    QCOMPARE(shown(0), QStringLiteral("Unit1.pas(3) Error: E2003 Undeclared identifier: 'Grüßé'"));
    list.SetCodePage(1251);
    QCOMPARE(shown(1), QStringLiteral("bad яю"));
    QCOMPARE(list.Lines().at(0), line);  // the store keeps the bytes
  }

  void copiesDecodedLines() {
    OutputList list;
    list.SetCodePage(1252);
    list.Items()->Append("first \xE9");
    list.Items()->Append("a.pas(1) Warning: second");
    list.RepaintNow();
    list.show();
    list.setFocus();
    list.setCurrentIndex(list.model()->index(1, 0));
    QApplication::clipboard()->clear();
    QTest::keyClick(&list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("a.pas(1) Warning: second"));
    // The context menu offers both copies, then the severity filter.
    QStringList offered;
    for (const QAction* action : list.actions()) offered << action->text();
    QCOMPARE(offered, (QStringList{QStringLiteral("Copy"), QStringLiteral("Copy All"), QString(),
                                   QStringLiteral("Show All Lines"), QStringLiteral("Show Warnings and Errors"),
                                   QStringLiteral("Show Errors Only")}));
    QCOMPARE(list.contextMenuPolicy(), Qt::ActionsContextMenu);
    list.actions().at(1)->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("first é\na.pas(1) Warning: second\n"));
    QCOMPARE(list.model()->rowCount(), 2);
  }

  // A live run: the program writes into the store on its own thread while
  // this one goes on; each line reaches the handler once and the end comes
  // through the event loop.
  void liveRunHandsEachLineOverOnce() {
    QTemporaryDir dir;
    const QString source = WriteSource(dir, "lines 20000 40\n");
    OutputList list;
    list.show();
    std::optional<OutputList::RunResult> end;
    std::size_t handed = 0;
    std::size_t next = 0;
    list.StartRun(OutputList::Program(FAKE_DCC32, source.toStdString()), [&](const OutputList::RunResult& result) { end = result; },
                  [&](std::size_t first, std::size_t count) {
                    QCOMPARE(first, next);  // no line twice, none left out
                    handed += count - first;
                    next = count;
                  });
    QVERIFY(list.RunActive());
    QVERIFY_THROWS_EXCEPTION(std::logic_error, list.Clear());
    QTRY_VERIFY_WITH_TIMEOUT(end.has_value(), 20000);
    QVERIFY(!list.RunActive());
    QCOMPARE(end->exitCode, 0u);
    QVERIFY(!end->stopped && !end->error);
    QCOMPARE(handed, std::size_t{20001});  // the last, empty entry after the final CR LF
    QCOMPARE(list.model()->rowCount(), 20001);
    QCOMPARE(list.Line(19999), std::string(38, 'x'));
  }

  // Messages are counted while the run shows them, except the last line,
  // which the program may still rewrite: here a progress line, shown during
  // a pause, becomes a warning.
  void liveRunCountsMessagesAsLinesSettle() {
    OutputList list;
    std::optional<OutputList::RunResult> end;
    list.StartRun(OutputList::Arguments({"/bin/sh", "-c",
                                         "for i in $(seq 1 300); do echo \"u.pas($i) Error: E1 x\"; "
                                         "echo \"u.pas($i) Hint: H1 y\"; done; sleep 0.2; printf '50%%\\r'; "
                                         "sleep 0.2; printf 'u.pas(9) Warning: W1 z\\r\\n'; "
                                         "for i in 1 2 3; do echo \"u.pas(1) Warning: W $i\"; sleep 0.05; done"}),
                  [&](const OutputList::RunResult& result) { end = result; });
    QTRY_VERIFY_WITH_TIMEOUT(end.has_value(), 20000);
    QCOMPARE(list.Line(600), std::string("u.pas(9) Warning: W1 z"));
    QCOMPARE(list.CountMessages(), (velmoran::messages::MessageCounts{300, 4, 300}));
    list.Clear();
    QCOMPARE(list.CountMessages(), velmoran::messages::MessageCounts{});
  }

  // However silent the program, a failure of the handler stops it at once,
  // shows the error, and the run ends as stopped with its lines kept; a
  // program that cannot start ends the run with its error.
  void liveRunFailuresEndTheRun() {
    test::ScriptedPlatform platform;
    QTemporaryDir dir;
    const QString source = WriteSource(dir, "never\n");
    OutputList list;
    list.SetRunFailureHandler(ShowException);  // as the window does
    std::optional<OutputList::RunResult> end;
    list.StartRun(OutputList::Program(FAKE_DCC32, source.toStdString()), [&](const OutputList::RunResult& result) { end = result; },
                  [](std::size_t, std::size_t) { throw std::runtime_error("cannot show the line"); });
    QTRY_VERIFY_WITH_TIMEOUT(end.has_value(), 10000);
    QVERIFY(end->stopped);
    QVERIFY(!end->error);
    QCOMPARE(platform.messages.size(), std::size_t{1});
    QCOMPARE(platform.messages[0].text, QStringLiteral("cannot show the line."));
    QCOMPARE(list.Lines().size(), std::size_t{2});  // the line and the empty one after its CR LF

    end.reset();
    list.StartRun(OutputList::Program(dir.filePath(QStringLiteral("absent")).toStdString(), ""),
                  [&](const OutputList::RunResult& result) { end = result; });
    QTRY_VERIFY_WITH_TIMEOUT(end.has_value(), 10000);
    QVERIFY(end->error);
    QVERIFY(!end->stopped);
  }

  // A run ended by FinishRun is over at once, and its late end in the event
  // queue does not take the next run for its own.
  void finishedRunLeavesTheNextAlone() {
    QTemporaryDir dir;
    const std::string source = WriteSource(dir, "never\n").toStdString();
    OutputList list;
    int ends = 0;
    list.StartRun(OutputList::Program(FAKE_DCC32, source), [&](const OutputList::RunResult&) { ++ends; });
    list.FinishRun();
    QCOMPARE(ends, 1);
    QVERIFY(!list.RunActive());
    list.StartRun(OutputList::Program(FAKE_DCC32, source), [&](const OutputList::RunResult&) { ++ends; });
    QTest::qWait(100);
    QVERIFY(list.RunActive());
    QCOMPARE(ends, 1);
    list.FinishRun();
    QCOMPARE(ends, 2);
  }

  // The list paints its rows itself (a general list view lays out every row
  // whenever rows come), yet it must look, scroll, hit and move exactly as
  // that view would: both show the same model at the same size and state.
  void paintsScrollsAndMovesAsAPlainListView_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("moves");  // Down key presses after that
    QTest::addColumn<QString>("lines");  // messages, empty, or long last
    QTest::addColumn<bool>("rightToLeft");
    QTest::newRow("empty") << 0 << -1 << 0 << "messages" << false;
    QTest::newRow("fewer rows than fit") << 3 << 1 << 1 << "messages" << false;
    QTest::newRow("top") << 200 << 0 << 0 << "messages" << false;
    QTest::newRow("middle, kept in sight") << 200 << 97 << 12 << "messages" << false;
    QTest::newRow("last row") << 200 << 199 << 0 << "messages" << false;
    QTest::newRow("many rows") << 300000 << 250000 << 3 << "messages" << false;
    QTest::newRow("empty lines") << 5000 << 20 << 2 << "empty" << false;
    QTest::newRow("a last line wider than the list") << 100 << 40 << 0 << "long last" << false;
    // (Not with a line wider than the list: the general view then paints the
    // selection outside the viewport.)
    QTest::newRow("right to left") << 100 << 10 << 1 << "messages" << true;
  }

  void paintsScrollsAndMovesAsAPlainListView() {
    QFETCH(int, rows);
    QFETCH(int, current);
    QFETCH(int, moves);
    QFETCH(QString, lines);
    QFETCH(bool, rightToLeft);
    auto& list = *new OutputList;  // the window below owns it
    for (int i = 0; i < rows; ++i) {
      if (lines == QLatin1String("empty")) {
        list.Items()->Append("");
      } else if (lines == QLatin1String("long last") && i + 1 == rows) {
        list.Items()->Append("u.pas(9) Warning: " + std::string(300, 'w'));
      } else {
        list.Items()->Append(i % 5 == 1 ? "u" + std::to_string(i) + ".pas(3,1) Error: E2003 Undeclared identifier"
                             : i % 5 == 3 ? "u.pas(" + std::to_string(i) + ") Hint: H2164 Variable 'x' is declared"
                                          : "line " + std::to_string(i));
      }
    }
    list.RepaintNow();
    // One window for both, and the focus on a third control, so that both
    // paint in the same state.
    QWidget window;
    if (rightToLeft) window.setLayoutDirection(Qt::RightToLeft);
    QLineEdit focus(&window);
    focus.move(0, 300);
    list.setParent(&window);
    QListView plain(&window);
    plain.move(0, 150);
    plain.setModel(list.model());
    plain.setUniformItemSizes(true);
    plain.setWordWrap(false);
    plain.setTextElideMode(Qt::ElideNone);
    plain.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    plain.setSelectionMode(QAbstractItemView::SingleSelection);
    plain.setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(&list), static_cast<QAbstractItemView*>(&plain)}) {
      view->setFont(QFont(QStringLiteral("Tahoma"), 8));
      view->resize(547, 135);
      view->setFocusPolicy(Qt::NoFocus);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    focus.setFocus();
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(&list), static_cast<QAbstractItemView*>(&plain)}) {
      if (current >= 0) view->setCurrentIndex(view->model()->index(current, 0));
      for (int i = 0; i < moves; ++i) QTest::keyClick(view, Qt::Key_Down);
    }
    const auto same = [&](const char* what) {
      QTest::mouseMove(&focus);  // no hovered scroll bar in one of them
      QCOMPARE(list.currentIndex(), plain.currentIndex());
      QCOMPARE(list.verticalScrollBar()->value(), plain.verticalScrollBar()->value());
      QCOMPARE(list.verticalScrollBar()->maximum(), plain.verticalScrollBar()->maximum());
      QCOMPARE(list.verticalScrollBar()->pageStep(), plain.verticalScrollBar()->pageStep());
      const QRect differs = Difference(list.grab().toImage(), plain.grab().toImage());
      if (!differs.isNull()) {
        QFAIL(qPrintable(QStringLiteral("%1 at (%2,%3) %4x%5").arg(QLatin1String(what)).arg(differs.x()).arg(differs.y())
                             .arg(differs.width()).arg(differs.height())));
      }
      for (const QPoint at : {QPoint(5, 2), QPoint(300, 40), QPoint(540, 120), QPoint(-1, 5), QPoint(5, 134)}) {
        QCOMPARE(list.indexAt(at), plain.indexAt(at));
        if (list.indexAt(at).isValid()) QCOMPARE(list.visualRect(list.indexAt(at)), plain.visualRect(plain.indexAt(at)));
      }
    };
    same("the first paint differs");
    for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Right, Qt::Key_End, Qt::Key_PageUp,
                              Qt::Key_Left, Qt::Key_PageUp, Qt::Key_Home, Qt::Key_PageDown}) {
      QTest::keyClick(&list, key);
      QTest::keyClick(&plain, key);
      same("a paint after a key differs");
    }
    if (rows > 10) {
      for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(&list), static_cast<QAbstractItemView*>(&plain)}) {
        view->scrollTo(view->model()->index(rows / 2, 0), QAbstractItemView::PositionAtCenter);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(40, 60));
        view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
      }
      same("a paint after a click and a scroll differs");
    }
  }

  // Type-to-find compares bytes where it can, and finds what the general
  // search finds: from the current row on, wrapping, letter case ignored,
  // rows that begin outside ASCII decoded from the output's code page.
  void typeToFindFindsWhatTheGeneralSearchFinds() {
    OutputList list;
    list.SetCodePage(1252);
    const Lines rows = {"Compiling Unit1.pas", "unit2.pas(3) Error: x", "\xC4rger.pas(1) Hint: y", "",
                        "COMPILING Unit3.pas", "\xB5s", "Linking", "compiling"};
    for (const std::string& row : rows) list.Items()->Append(row);
    list.RepaintNow();
    const auto* model = static_cast<const ConsoleLineModel*>(list.model());
    const Qt::MatchFlags flags = Qt::MatchStartsWith | Qt::MatchWrap;
    for (const char* typed : {"comp", "COMPILING U", "unit2", "x", "l", "\u00e4r", "\u00c4RGER", "\u00b5", "\u039c",
                              "Linking more", "c"}) {
      for (int from = 0; from < static_cast<int>(rows.size()); ++from) {
        const QModelIndex start = model->index(from, 0);
        const QString text = QString::fromUtf8(typed);
        for (const Qt::MatchFlags how : {flags, Qt::MatchFlags(Qt::MatchStartsWith)}) {
          QCOMPARE(model->match(start, Qt::DisplayRole, text, 1, how),
                   model->QAbstractListModel::match(start, Qt::DisplayRole, text, 1, how));
        }
      }
    }
    // A row that is not ASCII at the start may still fold to what was typed
    // (the Kelvin sign is a capital K).
    list.SetNativeOutput();
    list.Items()->Append("\xE2\x84\xAA" "elvin");
    list.RepaintNow();
    const QModelIndexList kelvin = model->match(model->index(0, 0), Qt::DisplayRole, QStringLiteral("ke"), 1, flags);
    QCOMPARE(kelvin, model->QAbstractListModel::match(model->index(0, 0), Qt::DisplayRole, QStringLiteral("ke"), 1, flags));
    QCOMPARE(kelvin.value(0).row(), 8);
    // Typing in the list moves to the next row that starts so.
    list.setCurrentIndex(model->index(1, 0));
    QTest::keyClicks(&list, QStringLiteral("comp"));
    QCOMPARE(list.currentIndex().row(), 4);
  }

  // With the severity filter on, typing lands only on rows that show.
  void typeToFindSkipsRowsTheFilterHides() {
    OutputList list;
    const Lines rows = {"Compiling a.pas", "a.pas(1) Error: x", "Compiling b.pas", "b.pas(2) Error: y",
                        "Compiling c.pas"};
    for (const std::string& row : rows) list.Items()->Append(row);
    list.RepaintNow();
    list.SetSeverityFilter(OutputList::SeverityFilter::Errors);
    const auto* model = list.model();
    list.setCurrentIndex(model->index(1, 0));
    // Only hidden rows start so: the current entry stays where it is.
    QTest::keyClicks(&list, QStringLiteral("comp"));
    QCOMPARE(list.currentIndex().row(), 1);
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    // The next shown row that starts so, past the hidden ones.
    QTest::keyClicks(&list, QStringLiteral("b"));
    QCOMPARE(list.currentIndex().row(), 3);
    QVERIFY(list.RowShown(list.currentIndex().row()));
  }

  // Output with runs of empty lines, which the store keeps as one entry
  // each, written in reads that cut the runs: every line is still a row,
  // copied, counted, filtered and heard as it would be one by one, and the
  // counts by severity agree with a recount of the lines.
  void runsOfEmptyLinesShowEveryLine() {
    const auto blank = [](int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s += "\r\n";
      return s;
    };
    struct Case {
      const char* name;
      std::string output;
      std::size_t cut;
    };
    const Case cases[] = {
        {"runs between messages", "Compiling a.pas\r\n" + blank(3000) + "a.pas(1) Error: E1 x\r\n" + blank(40) +
                                      "a.pas(2) Warning: W1 y\r\n" + blank(17) + "a.pas(3) Hint: H1 z\r\n",
         333},
        {"output that starts and ends with a run", blank(5000) + "b.pas(9) Fatal: F1 stop\r\n" + blank(5000), 4096},
        {"a rewritten line inside runs", blank(100) + "10%\r50%\r" + blank(100) + "c.pas(1) Error: E2 q\r\n", 7},
        {"short runs and long ones in one read", [&] {
           std::string s;
           for (int i = 0; i < 200; ++i) s += "d.pas(" + std::to_string(i + 1) + ") Warning: W2 w\r\n" + blank(i % 40);
           return s;
         }(), 1 << 20},
    };
    for (const Case& c : cases) {
      velmoran::console::VectorLineList plain;
      velmoran::console::LineAssembler reference(&plain, {});
      reference.Feed(c.output.data(), c.output.size());
      reference.Finish();
      const Lines& expected = plain.lines;

      OutputList list;
      list.show();
      std::optional<OutputList::RunResult> end;
      list.StartRun(
          [&](velmoran::console::LineList* lines, velmoran::console::RunControl&) {
            velmoran::console::LineAssembler assembler(lines, {});
            for (std::size_t at = 0; at < c.output.size(); at += c.cut)
              assembler.Feed(c.output.data() + at, std::min(c.cut, c.output.size() - at));
            assembler.Finish();
            return std::uint32_t{0};
          },
          [&](const OutputList::RunResult& result) { end = result; });
      QTRY_VERIFY_WITH_TIMEOUT(end.has_value(), 20000);
      QVERIFY2(list.Store().Entries() < expected.size() / 4, c.name);

      QCOMPARE(list.Lines(), expected);
      QCOMPARE(list.model()->rowCount(), static_cast<int>(expected.size()));
      list.CopyAll();
      std::string copied;
      for (const std::string& line : expected) copied += line + "\n";
      QCOMPARE(QGuiApplication::clipboard()->text().toStdString(), copied);

      velmoran::messages::MessageCounts recount;
      std::vector<int> problems;  // what "Show Warnings and Errors" shows
      for (std::size_t i = 0; i < expected.size(); ++i) {
        recount.AddLine(expected[i]);
        const auto kind = velmoran::messages::ParseMessage(expected[i]).kind;
        using velmoran::messages::MessageKind;
        if (kind == MessageKind::Error || kind == MessageKind::Fatal || kind == MessageKind::Warning)
          problems.push_back(static_cast<int>(i));
      }
      QCOMPARE(list.CountMessages(), recount);

      QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&list);
      QVERIFY(view);
      QCOMPARE(view->childCount(), static_cast<int>(expected.size()));
      const int middle = problems.empty() ? 0 : problems.front() / 2;
      QCOMPARE(view->child(middle)->text(QAccessible::Name).toStdString(), expected[static_cast<std::size_t>(middle)]);

      list.SetSeverityFilter(OutputList::SeverityFilter::WarningsAndErrors);
      std::vector<int> shown;
      for (int row = 0; row < list.ShownRowCount(); ++row) shown.push_back(list.StoredRowOf(row));
      QCOMPARE(shown, problems);
      QCOMPARE(view->childCount(), static_cast<int>(problems.size()));
      list.SetSeverityFilter(OutputList::SeverityFilter::All);

      // Type-to-find passes over a run to the line after it.
      if (problems.front() == 0) continue;
      list.setCurrentIndex(list.model()->index(0, 0));
      const std::string& found = expected[static_cast<std::size_t>(problems.front())];
      QTest::keyClicks(&list, QString::fromStdString(found.substr(0, 5)));
      QCOMPARE(list.currentIndex().row(), problems.front());
      QTest::qWait(QApplication::keyboardInputInterval() + 50);
    }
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
