// Stop with a Windows compiler under Wine: the program and whatever Wine
// started for it end, and the lines so far stay. In a Wine prefix of its
// own, made for this run.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <optional>

#include <QPushButton>
#include <QAction>
#include <fstream>

#include "console/launch.h"
#include "console/wine_keeper.h"
#include "messages/code_page.h"
#include "test_platform.h"
#include "ui/window/main_window.h"
#include "ui/output/output_list.h"

using namespace velmoran::ui;
using velmoran::console::RunWineTool;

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
    QVERIFY(test::ProcessesRunning("standin.exe") > 0);
    list.StopRun();
    QTRY_VERIFY_WITH_TIMEOUT(end.has_value(), 10000);
    QVERIFY(end->stopped);
    QVERIFY(!end->error);
    QCOMPARE(list.Line(0), std::string("started"));
    QTRY_COMPARE(test::ProcessesRunning("standin.exe"), 0);
    QVERIFY(platform.messages.empty());
  }

  // Code page 1255 holds each letter back for a point that may follow: the
  // line's last one still shows.
  void hebrewCodePageShowsTheLastLetter() {
    test::ScriptedPlatform platform;
    OutputList list;
    list.SetCodePage(1255);
    std::optional<OutputList::RunResult> end;
    list.StartRun(OutputList::Program(VELMORAN_WIN_STANDIN, "emit Hello\\r\\n emit \\xE0\\xF9\\r\\n"),
                  [&](const OutputList::RunResult& result) { end = result; });
    QTRY_VERIFY_WITH_TIMEOUT(end.has_value(), 30000);
    QVERIFY(list.LineCount() >= 2);
    QCOMPARE(list.LineText(0), QStringLiteral("Hello"));
    QCOMPARE(list.LineText(1), QStringLiteral("\u05D0\u05E9"));
  }

  // A Windows compile says first, once each, what the window cannot do as
  // set up: no exact launcher (none lies beside this test nor in
  // ../libexec/velmoran), a UTF-16 code page.
  void windowsCompileSaysWhatIsMissing() {
    QTemporaryDir dir;
    test::ScriptedPlatform platform;
    const std::string folder = dir.path().toStdString();
    std::ofstream(folder + "/velmoran.INI", std::ios::binary)
        << "[APPS]\r\nDCC32=" VELMORAN_WIN_STANDIN "\r\n[TOOLS]\r\nCODEPAGE=1200\r\n";
    std::ofstream(folder + "/Hello.dpr", std::ios::binary) << "program Hello; begin end.\n";
    MainWindow form(folder + "/velmoran");
    platform.fileAnswers << QString::fromStdString(folder + "/Hello.dpr");
    test::Find<QAction>(form, "FileOpenAction")->trigger();
    auto* output = test::Find<OutputList>(form, "ListBoxConsole");
    const std::vector<std::string> notes = {velmoran::console::kNoExactLauncherNote,
                                            velmoran::messages::OutputDecoder(1200).Note()};
    for (int compile = 0; compile < 2; ++compile) {
      test::Find<QPushButton>(form, "ButtonCompile")->click();
      QVERIFY(QTest::qWaitFor([&] { return !form.Compiling(); }, 30000));
      QVERIFY2(platform.messages.empty(), platform.messages.empty() ? "" : qPrintable(platform.messages[0].text));
      // The stand-in only complains, on standard error, which shares the
      // output's pipe: what the list holds besides the notes is that
      // complaint and the run's empty last line.
      std::vector<std::string> lines = output->Lines();
      QCOMPARE(lines.back(), std::string());
      lines.pop_back();
      QCOMPARE(lines.back(), std::string("standin: unknown command -CC"));
      lines.pop_back();
      QCOMPARE(lines, compile == 0 ? notes : std::vector<std::string>{});
    }
  }

 private:
  QTemporaryDir prefix_;
};

QTEST_MAIN(WineStopTest)
#include "wine_stop_test.moc"
