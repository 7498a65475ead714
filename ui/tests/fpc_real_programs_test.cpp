// Real programs from Free Pascal's own sources built through the window as a
// developer builds them by hand: the same command run in a shell in a copy
// of the same folder ends the same way, writes the program, and fpc's own
// totals are the window's summary. Folders are typed relative to the source,
// as a developer standing in its folder types them.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <memory>

#include "configured_window.h"
#include "test_platform.h"
#include "ui/text/text_view.h"
#include "ui/window/main_window.h"
#include "ui/output/output_list.h"

using namespace velmoran::ui;

namespace {

const QString kSources = QStringLiteral(VELMORAN_FPC_SOURCES);

struct Outcome {
  int exitCode = -1;
  QString output;
};

Outcome Shell(const QString& command, const QString& folder, int timeoutMs = 600000) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setWorkingDirectory(folder);
  process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
  if (!process.waitForFinished(timeoutMs)) return {};
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAll())};
}

// fpc's own totals, as the summary counts them: errors, warnings, and hints
// with notes.
struct Totals {
  int errors = 0, warnings = 0, hints = 0;
  bool operator==(const Totals&) const = default;
};

Totals FpcTotals(const QString& output) {
  Totals totals;
  static const QRegularExpression kIssued(QStringLiteral("^(\\d+) (warning|hint|note)\\(s\\) issued$"),
                                          QRegularExpression::MultilineOption);
  static const QRegularExpression kErrors(QStringLiteral("^There were (\\d+) errors"),
                                          QRegularExpression::MultilineOption);
  for (auto it = kIssued.globalMatch(output); it.hasNext();) {
    const auto match = it.next();
    const int count = match.captured(1).toInt();
    if (match.captured(2) == QLatin1String("warning")) totals.warnings += count;
    else totals.hints += count;
  }
  for (auto it = kErrors.globalMatch(output); it.hasNext();) totals.errors += it.next().captured(1).toInt();
  return totals;
}

// The summary's counts and exit code.
struct Summary {
  Totals totals;
  int exitCode = -1;
};

Summary ReadSummary(const QString& text) {
  static const QRegularExpression kSummary(
      QStringLiteral("^(\\d+) errors?, (\\d+) warnings?, (\\d+) hints? .* exit code (\\d+)$"));
  const auto match = kSummary.match(text);
  if (!match.hasMatch()) return {};
  return {{match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()},
          match.captured(4).toInt()};
}

QStringList FilesUnder(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
  files.sort();
  return files;
}

// One package's sources copied twice, "hand" and "window", and a window
// whose compiler is fpc.
struct Fixture : test::ConfiguredWindow {
  explicit Fixture(const QString& package) {
    for (const char* copy : {"hand", "window"}) {
      const std::filesystem::path target = (dir.path() + u'/' + QLatin1String(copy)).toStdString();
      std::filesystem::create_directories(target);
      std::filesystem::copy((kSources + u'/' + package).toStdString(), target / std::filesystem::path(package.toStdString()).filename(),
                            std::filesystem::copy_options::recursive);
    }
    StartWindow("[APPS]\r\nDCC32=" VELMORAN_FPC "\r\nMAKE=" VELMORAN_MAKE "\r\n");
  }
  QString Hand(const QString& path) const { return dir.path() + QStringLiteral("/hand/") + path; }
  QString Window(const QString& path) const { return dir.path() + QStringLiteral("/window/") + path; }
  void Open(const QString& source) { OpenFile(Window(source)); }
  QString Output() const { return OutputLines().join(u'\n'); }
  // Compiles through the window, then runs the command it shows in a shell
  // in the hand copy of the source's folder; both must end alike.
  void CompileBothWays(const QString& folder, const QString& target) {
    const QString command =
        QString(Control<TextView>("MemoCommandline")->Text()).replace(Window(QString()), Hand(QString()));
    Control<QPushButton>("ButtonCompile")->click();
    QVERIFY(QTest::qWaitFor([&] { return !form->Compiling(); }, 600000));
    const QString output = Output();
    const Summary summary = ReadSummary(Control<QLabel>("LabelSummary")->text());
    const Outcome hand = Shell(command, Hand(folder));
    QVERIFY2(hand.exitCode == 0, qPrintable(hand.output));
    QCOMPARE(summary.exitCode, hand.exitCode);
    QVERIFY2(QFileInfo::exists(Window(folder + u'/' + target)), qPrintable(output));
    QVERIFY(QFileInfo::exists(Hand(folder + u'/' + target)));
    // The summary agrees with fpc's totals, and those with the hand build's.
    QCOMPARE(summary.totals, FpcTotals(output));
    QCOMPARE(FpcTotals(output), FpcTotals(hand.output));
    QVERIFY2(FpcTotals(output).warnings + FpcTotals(output).hints > 0, qPrintable(output));
  }
};

}  // namespace

class FpcRealProgramsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // No mode directive: fpc's default mode, as `fpc minigzip.pas` compiles it.
  // Then make on the exported makefile: fpc decides what to rebuild, and
  // clean removes exactly the files fpc wrote.
  void programWithoutModeDirectiveAndItsMakefile() {
    Fixture f(QStringLiteral("packages/paszlib"));
    const QString examples = QStringLiteral("paszlib/examples");
    const QStringList pristine = FilesUnder(f.Window(QStringLiteral("paszlib")));
    f.Add("EditUnits", "ActionAddUnit", QStringLiteral("../src"));
    f.Open(examples + QStringLiteral("/minigzip.pas"));
    QVERIFY(!f.Control<TextView>("MemoCommandline")->Text().contains(QStringLiteral(" -M")));
    f.CompileBothWays(examples, QStringLiteral("minigzip"));

    f.platform.fileAnswers << f.Window(examples + QStringLiteral("/Makefile"));
    f.Control<QPushButton>("ButtonMakefile")->click();
    const QString folder = f.Window(examples);
    const Outcome made = Shell(QStringLiteral(VELMORAN_MAKE), folder);
    QVERIFY2(made.exitCode == 0, qPrintable(made.output));
    QVERIFY2(!made.output.contains(QStringLiteral("gzio.pas")), qPrintable(made.output));
    // A used unit changes: make runs fpc, and fpc compiles it anew.
    std::filesystem::last_write_time(f.Window(QStringLiteral("paszlib/src/gzio.pas")).toStdString(),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    const Outcome touched = Shell(QStringLiteral(VELMORAN_MAKE), folder);
    QVERIFY2(touched.exitCode == 0, qPrintable(touched.output));
    QVERIFY2(touched.output.contains(QStringLiteral("gzio.pas")), qPrintable(touched.output));
    const Outcome cleaned = Shell(QStringLiteral(VELMORAN_MAKE " clean"), folder);
    QVERIFY2(cleaned.exitCode == 0, qPrintable(cleaned.output));
    QStringList expected = pristine;
    // The Makefile and Velmoran's own project file stay.
    expected << QStringLiteral("examples/Makefile") << QStringLiteral("examples/minigzip.velmoran");
    expected.sort();
    QCOMPARE(FilesUnder(f.Window(QStringLiteral("paszlib"))), expected);
  }

  // Unit and include folders typed relative to the source, a define in
  // Additional Flags, and an output folder for the program.
  void relativeFoldersFlagsAndAnOutputFolder() {
    Fixture f(QStringLiteral("packages/pasjpeg"));
    const QString examples = QStringLiteral("pasjpeg/examples");
    for (const char* copy : {"hand", "window"})
      QDir(f.dir.path() + u'/' + QLatin1String(copy) + u'/' + examples).mkdir(QStringLiteral("bin"));
    f.Add("EditUnits", "ActionAddUnit", QStringLiteral("../src"));
    f.Add("EditInclude", "ActionAddInclude", QStringLiteral("../src"));
    f.Control<QLineEdit>("EditAdd")->setText(QStringLiteral("-dVELMORAN_PROOF"));
    f.Control<QLineEdit>("EditOutputDir")->setText(QStringLiteral("bin"));
    f.Open(examples + QStringLiteral("/cjpeg.pas"));
    f.CompileBothWays(examples, QStringLiteral("bin/cjpeg"));
    QVERIFY(f.Action("ActionRun")->isEnabled());
    f.Action("ActionRun")->trigger();
    QCOMPARE(test::StartedProgram(f.platform.started.at(0)).first, f.Window(examples + QStringLiteral("/bin/cjpeg")));
  }

  // The compiler itself, as its Makefile builds it for x86_64: the define
  // in Additional Flags (without it pp.pas names no processor), its unit
  // and include folders, a unit output folder and -O2.
  void buildsTheCompiler() {
    Fixture f(QStringLiteral("compiler"));
    // msgtxt.inc first, as the compiler's Makefile makes it.
    for (const char* copy : {"hand", "window"}) {
      const QString folder = f.dir.path() + u'/' + QLatin1String(copy) + QStringLiteral("/compiler");
      // Debian's copy leaves the message files to the installed compiler.
      const Outcome made = Shell(QStringLiteral(
          "msg=msg/errore.msg; [ -f \"$msg\" ] || "
          "msg=$(ls /usr/lib/*/fpc/\"$(" VELMORAN_FPC " -iV)\"/msg/errore.msg | head -n 1); "
          VELMORAN_FPC " -FE. utils/msg2inc.pp && ./msg2inc \"$msg\" msg msg && mkdir units"), folder);
      QVERIFY2(made.exitCode == 0, qPrintable(made.output));
    }
    f.Control<QLineEdit>("EditAdd")->setText(QStringLiteral("-dx86_64"));
    for (const char* unit : {"x86_64", "x86", "systems"}) f.Add("EditUnits", "ActionAddUnit", QLatin1String(unit));
    f.Add("EditInclude", "ActionAddInclude", QStringLiteral("x86_64"));
    f.Control<QLineEdit>("EditUnitOutputDir")->setText(QStringLiteral("units"));
    f.Control<QComboBox>("ComboBoxOptimization")->setCurrentIndex(3);
    f.Open(QStringLiteral("compiler/pp.pas"));
    QVERIFY(f.Control<TextView>("MemoCommandline")->Text().contains(
        QStringLiteral(" -O2 -FUunits -dx86_64 -Fix86_64 -Fux86_64 -Fux86 -Fusystems ")));
    f.CompileBothWays(QStringLiteral("compiler"), QStringLiteral("pp"));
    QVERIFY(QFileInfo::exists(f.Window(QStringLiteral("compiler/units/pass_1.ppu"))));
    const Outcome version = Shell(f.Window(QStringLiteral("compiler/pp")) + QStringLiteral(" -iV"), f.dir.path());
    QCOMPARE(version.output.trimmed(), Shell(QStringLiteral(VELMORAN_FPC " -iV"), f.dir.path()).output.trimmed());
  }
};

QTEST_MAIN(FpcRealProgramsTest)
#include "fpc_real_programs_test.moc"
