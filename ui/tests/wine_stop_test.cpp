// Stop with a Windows compiler under Wine: the program and whatever Wine
// started for it end, and the lines so far stay. In a Wine prefix of its
// own, made for this run.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <optional>

#include "console/wine_keeper.h"
#include "test_platform.h"
#include "ui/output_list.h"

using namespace velmoran::ui;
using velmoran::console::RunWineTool;

namespace {

// Processes whose command line names `image`.
int ProcessesRunning(const QByteArray& image) {
  int found = 0;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    entry.toLong(&number);
    if (!number) continue;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
    if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(image)) ++found;
  }
  return found;
}

}  // namespace

class WineStopTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(prefix_.isValid());
    qputenv("WINEPREFIX", prefix_.filePath(QStringLiteral("prefix")).toLocal8Bit());
    qputenv("WINEDEBUG", "-all");
    const std::string path = prefix_.filePath(QStringLiteral("prefix")).toStdString();
    QVERIFY(QDir().mkpath(prefix_.filePath(QStringLiteral("prefix"))));
    // A server of the test's own, started outside the run as the window's
    // keeper does, so that stopping the run cannot end it.
    QCOMPARE(RunWineTool({"wineserver", "-p"}, path), 0);
    QCOMPARE(RunWineTool({"wineboot", "-i"}, path), 0);
  }
  void cleanupTestCase() {
    RunWineTool({"wineserver", "-k"}, prefix_.filePath(QStringLiteral("prefix")).toStdString());
  }

  void stopEndsAWindowsProgram() {
    test::ScriptedPlatform platform;
    OutputList list;
    std::optional<OutputList::RunResult> end;
    list.StartRun(OutputList::Program(VELMORAN_WIN_STANDIN, "emit started\\r\\n hang"),
                  [&](const OutputList::RunResult& result) { end = result; });
    QTRY_VERIFY_WITH_TIMEOUT(list.LineCount() >= 1, 30000);
    QCOMPARE(list.Line(0), std::string("started"));
    QVERIFY(ProcessesRunning("standin.exe") > 0);
    list.StopRun();
    QTRY_VERIFY_WITH_TIMEOUT(end.has_value(), 10000);
    QVERIFY(end->stopped);
    QVERIFY(!end->error);
    QCOMPARE(list.Line(0), std::string("started"));
    QTRY_COMPARE(ProcessesRunning("standin.exe"), 0);
    QVERIFY(platform.messages.empty());
  }

 private:
  QTemporaryDir prefix_;
};

QTEST_MAIN(WineStopTest)
#include "wine_stop_test.moc"
