// The window with a real Windows compiler under Wine (Free Pascal's
// ppcx64.exe for win64, built by scripts/build-win64-fpc), from a cold Wine
// prefix of the test's own with no server running: the target question
// waits for Wine, compiles end, Run runs the .exe, the saved script and the
// exported makefile build, and Stop leaves nothing of a compile running.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "console/wine_keeper.h"
#include "console/wine_paths.h"
#include "configured_window.h"
#include "test_platform.h"
#include "ui/window/main_window.h"
#include "ui/output/output_list.h"

using namespace velmoran::ui;

namespace {

const QString kCompiler = QStringLiteral(VELMORAN_WIN64_FPC "/ppcx64.exe");
const QString kUnits = QStringLiteral(VELMORAN_WIN64_FPC "/units");
constexpr int kDelphiMode = 3;

struct Outcome {
  int exitCode = -1;
  QByteArray output;
};

Outcome Start(const QString& program, const QStringList& arguments = {}, const QString& folder = QString()) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardInputFile(QProcess::nullDevice());
  if (!folder.isEmpty()) process.setWorkingDirectory(folder);
  process.start(program, arguments);
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished();
    return {};
  }
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}

// A window whose configured compiler is ppcx64.exe, and a folder with a
// blank in its name for the sources.
struct Fixture : test::ConfiguredWindow {
  QString src = dir.filePath(QStringLiteral("my src"));

  explicit Fixture(const char* sources) {
    std::filesystem::copy(sources, src.toStdString(), std::filesystem::copy_options::recursive);
    StartWindow("[APPS]\r\nDCC32=" VELMORAN_WIN64_FPC "/ppcx64.exe\r\nMAKE=" VELMORAN_MAKE "\r\n");
  }
  QString Src(const QString& name) const { return src + u'/' + name; }
  void Open(const QString& source) { OpenFile(Src(source)); }
  // The compiler's answer to the target question: its Windows target
  // enables what means something only there.
  bool TargetKnown() const { return Control("RadioButtonConsole")->isEnabled(); }
  QStringList Output() const { return OutputLines(); }
  // Compiles and waits for the end; the window stays live meanwhile.
  bool Compile(int timeoutMs = 120000) {
    Control<QPushButton>("ButtonCompile")->click();
    return QTest::qWaitFor([&] { return !form->Compiling(); }, timeoutMs);
  }
};

}  // namespace

class WineCompilerWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(prefix_.isValid());
    // Not made yet: the first Windows program of the window makes it.
    qputenv("WINEPREFIX", prefix_.filePath(QStringLiteral("prefix")).toLocal8Bit());
    // As a user has it: Wine's notices are the window's to quieten.
    qunsetenv("WINEDEBUG");
    QVERIFY(QFileInfo::exists(kCompiler));
  }

  void compilesRunsAgainAndTheScriptAndMakefileBuild() {
    Fixture f(VELMORAN_FPC_FIXTURES);
    f.Control<QComboBox>("ComboBoxSyntaxMode")->setCurrentIndex(kDelphiMode);
    // Folders relative to the source's, which has a blank in its name.
    f.Add("EditInclude", "ActionAddInclude", QStringLiteral("inc"));
    f.Add("EditUnits", "ActionAddUnit", QStringLiteral("lib"));
    f.Add("EditUnits", "ActionAddUnit", kUnits);
    f.Control<QRadioButton>("RadioButtonProgram")->click();
    f.Open(QStringLiteral("Hello.dpr"));
    // Wine's first start in a new prefix takes half a minute: the answer
    // counts when it comes.
    QTRY_VERIFY_WITH_TIMEOUT(f.TargetKnown(), 150000);

    for (int compile = 1; compile <= 2; ++compile) {
      QFile::remove(f.Src(QStringLiteral("Hello.exe")));
      QVERIFY2(f.Compile(), "the compile never ended");
      const QStringList output = f.Output();
      QVERIFY2(QFileInfo::exists(f.Src(QStringLiteral("Hello.exe"))), qPrintable(output.join(u'\n')));
      QVERIFY2(f.SummaryText().contains(QStringLiteral("exit code 0")) || !f.SummaryText().contains(QStringLiteral("exit code")),
               qPrintable(f.SummaryText()));
      QVERIFY2(!f.SummaryText().contains(QStringLiteral("topped")), qPrintable(f.SummaryText()));
      // The final empty entry after the compiler's last CR LF, and nothing
      // of Wine's own.
      QCOMPARE(output.last(), QString());
      QVERIFY2(output.at(output.size() - 2).contains(QStringLiteral(" lines compiled")), qPrintable(output.join(u'\n')));
      for (const QString& line : output)
        QVERIFY2(!line.startsWith(QStringLiteral("wine:")) && !line.contains(QStringLiteral("wine32")), qPrintable(line));
    }

    // Run finds Hello.exe and starts it through Wine, quietly, in the
    // terminal.
    QVERIFY(f.Action("ActionRun")->isEnabled());
    f.Action("ActionRun")->trigger();
    QCOMPARE(f.platform.started.size(), std::size_t{1});
    QVERIFY(f.platform.started[0].second.contains(QStringLiteral("WINEDEBUG=-all")));
    const auto program = test::StartedProgram(f.platform.started[0]);
    QCOMPARE(program.second.last(), f.Src(QStringLiteral("Hello.exe")));
    qputenv("WINEDEBUG", "-all");
    const Outcome ran = Start(program.first, program.second);
    qunsetenv("WINEDEBUG");
    QCOMPARE(ran.output, QByteArray("Hello from Pascal\r\n"));

    // The saved script and the exported makefile start the compiler through
    // Wine and build as the window does.
    const QString script = f.Src(QStringLiteral("build.sh"));
    f.platform.fileAnswers << script;
    f.Control<QPushButton>("ButtonSaveBat")->click();
    QVERIFY(QFile::remove(f.Src(QStringLiteral("Hello.exe"))));
    const Outcome built = Start(script, {}, f.dir.path());
    QVERIFY2(built.exitCode == 0, built.output.constData());
    QVERIFY(QFileInfo::exists(f.Src(QStringLiteral("Hello.exe"))));

    f.platform.fileAnswers << f.Src(QStringLiteral("Makefile"));
    f.Control<QPushButton>("ButtonMakefile")->click();
    QVERIFY(QFile::remove(f.Src(QStringLiteral("Hello.exe"))));
    const Outcome made = Start(QStringLiteral(VELMORAN_MAKE), {}, f.src);
    QVERIFY2(made.exitCode == 0, made.output.constData());
    QVERIFY(QFileInfo::exists(f.Src(QStringLiteral("Hello.exe"))));
  }

  // The compiler building itself, stopped well before its end: nothing of
  // the compile is left, the window's server is.
  void stopDuringALongCompileLeavesNothingRunning() {
    Fixture f(VELMORAN_FPC_SOURCES "/compiler");
    f.Control<QLineEdit>("EditAdd")->setText(QStringLiteral("-dx86_64 -Sg -Fi" VELMORAN_WIN64_FPC "/work/msg"));
    for (const char* unit : {"x86_64", "x86", "systems"}) f.Add("EditUnits", "ActionAddUnit", QLatin1String(unit));
    f.Add("EditUnits", "ActionAddUnit", kUnits);
    f.Add("EditInclude", "ActionAddInclude", QStringLiteral("x86_64"));
    f.Control<QLineEdit>("EditUnitOutputDir")->setText(QStringLiteral("units"));
    f.Open(QStringLiteral("pp.pas"));
    QTRY_VERIFY_WITH_TIMEOUT(f.TargetKnown(), 150000);
    f.Control<QPushButton>("ButtonCompile")->click();
    auto* output = f.Control<OutputList>("ListBoxConsole");
    QTRY_VERIFY_WITH_TIMEOUT(output->LineCount() >= 10 || !f.form->Compiling(), 120000);
    QVERIFY2(f.form->Compiling(), qPrintable(f.Output().join(u'\n')));
    QTest::qWait(2000);
    QVERIFY(test::ProcessesRunning("ppcx64.exe") > 0);
    f.Action("ActionStop")->trigger();
    QVERIFY(QTest::qWaitFor([&] { return !f.form->Compiling(); }, 30000));
    QTRY_COMPARE_WITH_TIMEOUT(test::ProcessesRunning("ppcx64.exe"), 0, 10000);
    QVERIFY(velmoran::console::WineServerRunning(velmoran::console::WinePrefix()));
    f.form.reset();
    // The window's server went with it.
    QTRY_VERIFY_WITH_TIMEOUT(!velmoran::console::WineServerRunning(velmoran::console::WinePrefix()), 10000);
  }

  void cleanupTestCase() {
    velmoran::console::RunWineTool({"wineserver", "-k"}, prefix_.filePath(QStringLiteral("prefix")).toStdString());
  }

 private:
  QTemporaryDir prefix_;
};

QTEST_MAIN(WineCompilerWindowTest)
#include "wine_compiler_window_test.moc"
