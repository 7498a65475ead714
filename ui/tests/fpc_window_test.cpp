// The window with the real Free Pascal compiler and GNU make: compiling,
// running, the saved script and the exported makefile, the controls that mean
// nothing to fpc, and a source given on the command line or dropped.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTabWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "configured_window.h"
#include "test_platform.h"
#include "ui/text/text_view.h"
#include "ui/window/main_window.h"
#include "ui/output/output_list.h"

using namespace velmoran::ui;

namespace {

const QString kFpc = QStringLiteral(VELMORAN_FPC);

// The controls fpc has no switch for on linux/x86_64.
const char* const kWithoutMeaning[] = {
    "RadioButtonConsole", "RadioButtonGUI", "CheckBoxDOS",   "CheckBoxObject", "CheckBoxObjectCPP",
    "RadioButtonO3",      "RadioButtonO4",  "RadioButtonO5", "RadioButtonO6",  "RadioButtonBPL"};
// A few that keep their meaning.
const char* const kWithMeaning[] = {"CheckBoxHints",  "CheckBoxWarnings",   "CheckBoxQuiet",
                                    "CheckBoxAll",    "CheckBoxMapfile",    "RadioButtonUnit",
                                    "RadioButtonDll", "RadioButtonProgram"};

// The Delphi entry of the syntax mode choice.
constexpr int kDelphiMode = 3;

struct Outcome {
  int exitCode = -1;
  QByteArray output;
};

// Runs a program to its end, standard output and error together.
Outcome Start(const QString& program, const QStringList& arguments = {},
              const QString& folder = QString()) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  if (!folder.isEmpty()) process.setWorkingDirectory(folder);
  process.start(program, arguments);
  if (!process.waitForFinished(60000)) return {};
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}

// The fixture sources copied into a folder with a blank in its name, and a
// window whose configured compiler is fpc.
struct Fixture : test::ConfiguredWindow {
  QString src = dir.filePath(QStringLiteral("my src"));

  Fixture() {
    std::filesystem::copy(VELMORAN_FPC_FIXTURES, src.toStdString(),
                          std::filesystem::copy_options::recursive);
    StartWindow("[APPS]\r\nDCC32=" VELMORAN_FPC "\r\nMAKE=" VELMORAN_MAKE "\r\n");
  }
  QString Src(const char* name) const { return src + u'/' + QLatin1String(name); }
  // The texts as their pages show them once the event loop has passed: a
  // change refreshes at the next pass, and a box on a hidden page gets its
  // text when its page shows.
  QString CommandLine() const {
    QCoreApplication::processEvents();
    return Control<TextView>("MemoCommandline")->Text();
  }
  QString Makefile() const {
    QCoreApplication::processEvents();
    auto* pages = Control<QTabWidget>("PageControlCompiler");
    QWidget* const was = pages->currentWidget();
    pages->setCurrentWidget(Control("TabSheetMake"));
    const QString text = Control<TextView>("MemoMakefile")->Text();
    pages->setCurrentWidget(was);
    return text;
  }
  QStringList Output() const { return OutputLines(); }

  // The program to build: a program target, the unit and include folders
  // added through the Directories page, and the source opened.
  void Prepare(const char* source) {
    // The fixtures are written for Delphi's language.
    Control<QComboBox>("ComboBoxSyntaxMode")->setCurrentIndex(kDelphiMode);
    Control<QLineEdit>("EditInclude")->setText(Src("inc"));
    Action("ActionAddInclude")->trigger();
    Control<QLineEdit>("EditUnits")->setText(Src("lib"));
    Action("ActionAddUnit")->trigger();
    Control<QRadioButton>("RadioButtonProgram")->click();
    platform.fileAnswers << Src(source);
    Action("FileOpenAction")->trigger();
  }
  // Compiles and waits for the run's end: the window stays live meanwhile.
  void Compile() {
    Control<QPushButton>("ButtonCompile")->click();
    QVERIFY(QTest::qWaitFor([&] { return !form->Compiling(); }, 60000));
  }

  // The program a build wrote prints the greeting made from the unit and the
  // include file.
  void ExpectWorkingProgram() const {
    const Outcome run = Start(Src("Hello"));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output, QByteArray("Hello from Pascal\n"));
  }
  void ExpectEnabled(const char* const* names, std::size_t count, bool enabled) const {
    for (std::size_t i = 0; i < count; ++i)
      QVERIFY2(Control(names[i])->isEnabled() == enabled, names[i]);
  }
  void ExpectFpcControls() const {
    ExpectEnabled(kWithoutMeaning, std::size(kWithoutMeaning), false);
    ExpectEnabled(kWithMeaning, std::size(kWithMeaning), true);
  }
};

// Whether a whole entry matches `pattern`.
bool HasLine(const QStringList& lines, const QString& pattern) {
  const QRegularExpression expression(pattern);
  for (const QString& line : lines)
    if (expression.match(line).hasMatch()) return true;
  return false;
}

// Writes `text` to `path`, its folders made first.
void WriteFile(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) qFatal("cannot write %s", qPrintable(path));
}

QByteArray ReadAll(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A project file for Hello.dpr whose unit folders are past what Linux starts
// a program with: 1,300 folders of about 1,800 characters under `src`; its
// program and units go to `out` when given.
QByteArray ProjectPastTheLimits(const std::string& src, const QString& lib, const QString& inc, const QByteArray& out) {
  QByteArray project = "[Options]\r\nTarget=Program\r\n[Build]\r\nMODE=delphi\r\n";
  if (!out.isEmpty()) project += "OUTDIR=" + out + "\r\nUNITOUTDIR=" + out + "\r\n";
  project += "[Directories]\r\nUnit1=" + lib.toLocal8Bit() + "\r\nInclude1=" + inc.toLocal8Bit() + "\r\n";
  // Below the longest value a project file keeps.
  std::string deep = src;
  while (deep.size() < 1800) deep += "/" + std::string(200, 'd');
  for (int i = 0; i < 1300; ++i) {
    const std::string folder = deep + "/" + std::to_string(i);
    std::filesystem::create_directories(folder);
    project += "Unit" + QByteArray::number(i + 2) + "=" + QByteArray::fromStdString(folder) + "\r\n";
  }
  return project;
}

// A folder nothing can be made in while it lives, root or not: immutable
// where the file system allows it, else without write permission.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::string folder) : folder_(std::move(folder)) {
    if (folder_.empty()) return;
    if (::geteuid() == 0 && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), QString::fromStdString(folder_)}) == 0)
      immutable_ = true;
    else
      ::chmod(folder_.c_str(), 0555);
  }
  ~ReadOnlyFolder() {
    if (folder_.empty()) return;
    if (immutable_) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), QString::fromStdString(folder_)});
    ::chmod(folder_.c_str(), 0755);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

 private:
  std::string folder_;
  bool immutable_ = false;
};

bool Contains(const QStringList& lines, const QString& part) {
  for (const QString& line : lines)
    if (line.contains(part)) return true;
  return false;
}

}  // namespace

class FpcWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void compilesRunsSavesAndExports() {
    Fixture f;
    f.ExpectFpcControls();
    f.Prepare("Hello.dpr");
    QVERIFY(f.CommandLine().startsWith(kFpc + QStringLiteral(" -Mdelphi ")));
    QVERIFY(!f.Action("ActionRun")->isEnabled());

    f.Compile();
    const QStringList output = f.Output();
    // fpc ends its lines with LF alone: each is an entry of its own.
    QVERIFY2(HasLine(output, QStringLiteral("^Free Pascal Compiler version \\S+ \\[\\S+\\] for \\S+$")),
             qPrintable(output.join(u'\n')));
    QVERIFY2(HasLine(output, QStringLiteral("^Copyright \\(c\\) .*$")), qPrintable(output.join(u'\n')));
    QVERIFY2(HasLine(output, QStringLiteral("^\\d+ lines compiled, .* sec$")), qPrintable(output.join(u'\n')));
    QVERIFY(f.Action("ActionRun")->isEnabled());
    f.ExpectWorkingProgram();

    // Run starts the program fpc wrote, by its full path, with no arguments.
    // A console program: in the terminal, which holds it.
    f.Action("ActionRun")->trigger();
    QCOMPARE(f.platform.started.size(), std::size_t{1});
    const auto program = test::StartedProgram(f.platform.started[0]);
    QCOMPARE(program.first, f.Src("Hello"));
    QVERIFY(program.second.isEmpty());
    const Outcome started = Start(program.first, program.second);
    QCOMPARE(started.output, QByteArray("Hello from Pascal\n"));

    // The saved script is a shell script that can be run as it is.
    const QString script = f.Src("build.sh");
    f.platform.fileAnswers << script;
    f.Control<QPushButton>("ButtonSaveBat")->click();
    QCOMPARE(f.platform.fileDialogsShown.last(), QStringLiteral("SaveDialogScript"));
    QFile scriptFile(script);
    QVERIFY(scriptFile.open(QIODevice::ReadOnly));
    // It changes to the source's folder first, where the compiler runs.
    QCOMPARE(scriptFile.readAll(), "#!/bin/sh\ncd -- '" + f.src.toLocal8Bit() + "' || exit\n" +
                                       f.CommandLine().toLocal8Bit() + '\n');
    QCOMPARE(std::filesystem::status(script.toStdString()).permissions(), std::filesystem::perms(0755));
    QVERIFY(QFile::remove(f.Src("Hello")));
    const Outcome built = Start(script);
    QVERIFY2(built.exitCode == 0, built.output.constData());
    f.ExpectWorkingProgram();

    // The exported makefile, built by make in the source's folder.
    const QString makefile = f.Src("Makefile");
    f.platform.fileAnswers << makefile;
    f.Control<QPushButton>("ButtonMakefile")->click();
    QFile makeFile(makefile);
    QVERIFY(makeFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = makeFile.readAll();
    QVERIFY(bytes.startsWith("CC=" VELMORAN_FPC "\n"));
    QVERIFY(!bytes.contains('\r'));
    QVERIFY(QFile::remove(f.Src("Hello")));
    const Outcome made = Start(QStringLiteral(VELMORAN_MAKE), {}, f.src);
    QVERIFY2(made.exitCode == 0, made.output.constData());
    f.ExpectWorkingProgram();
  }

  // Folders past what Linux starts a program with (about 2.4 MB of switches)
  // compile through a response file: the Main page shows it in their place.
  // It is written in a temporary folder of our own, so whatever the source's
  // folder holds under the name shown is neither written, waited on nor
  // removed, and both the file and its folder are gone after the run.
  void foldersPastTheSystemsLimitsCompileThroughAResponseFile() {
    Fixture f;
    const QString tmp = f.dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(tmp));
    qputenv("TMPDIR", tmp.toLocal8Bit());
    WriteFile(f.Src("Hello.velmoran"), ProjectPastTheLimits(f.src.toStdString(), f.Src("lib"), f.Src("inc"), {}));
    f.platform.fileAnswers << f.Src("Hello.dpr");
    f.Action("FileOpenAction")->trigger();
    const QString shown = f.CommandLine();
    QVERIFY2(shown.endsWith(QStringLiteral(" @.Hello.dpr.velmoran-args '") + f.Src("Hello.dpr") + u'\''),
             qPrintable(shown));
    const std::string planted = f.Src(".Hello.dpr.velmoran-args").toStdString();
    const std::string elsewhere = f.dir.filePath(QStringLiteral("someone's file")).toStdString();
    struct Planted {
      const char* name;
      void (*plant)(const std::string& at, const std::string& elsewhere);
      const char* content;  // read through the name after the compile
    };
    const Planted cases[] = {
        {"nothing", [](const std::string&, const std::string&) {}, nullptr},
        {"a link to a file elsewhere",
         [](const std::string& at, const std::string& to) { QCOMPARE(::symlink(to.c_str(), at.c_str()), 0); },
         "keep\n"},
        {"a hard link to a file elsewhere",
         [](const std::string& at, const std::string& to) { QCOMPARE(::link(to.c_str(), at.c_str()), 0); },
         "keep\n"},
        {"a read-only file",
         [](const std::string& at, const std::string&) {
           WriteFile(QString::fromStdString(at), "the project's own\n");
           ::chmod(at.c_str(), 0444);
         },
         "the project's own\n"},
        {"a file of the project's",
         [](const std::string& at, const std::string&) {
           WriteFile(QString::fromStdString(at), "the project's own\n");
         },
         "the project's own\n"},
        {"a FIFO", [](const std::string& at, const std::string&) { QCOMPARE(::mkfifo(at.c_str(), 0644), 0); },
         nullptr},
    };
    for (const Planted& k : cases) {
      std::filesystem::remove(planted);
      WriteFile(QString::fromStdString(elsewhere), "keep\n");
      k.plant(planted, elsewhere);
      const auto type = std::filesystem::symlink_status(planted).type();
      QFile::remove(f.Src("Hello"));
      f.Compile();
      QVERIFY2(!Contains(f.Output(), QStringLiteral("rror")), qPrintable(k.name + (u'\n' + f.Output().join(u'\n'))));
      f.ExpectWorkingProgram();
      QVERIFY2(std::filesystem::symlink_status(planted).type() == type, k.name);
      if (k.content != nullptr) QVERIFY2(ReadAll(planted) == k.content, k.name);
      QCOMPARE(ReadAll(elsewhere), QByteArray("keep\n"));
      QVERIFY2(QDir(tmp).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), k.name);
    }
    qunsetenv("TMPDIR");
  }

  // Nothing is written beside the source for a long line: a source in a
  // folder that cannot be written (its program and units going elsewhere)
  // and one whose name fills what the system allows compile all the same.
  void aLongLineCompilesInAReadOnlyFolderAndForALongName() {
    struct Case {
      const char* name;
      std::string source;
      bool readOnly;
    };
    const Case cases[] = {
        {"a read-only folder", "Hello.dpr", true},
        // The shortest name whose response file beside it could not be made.
        {"a name of 241 characters", "Hello" + std::string(232, 'o') + ".dpr", false},
    };
    for (const Case& k : cases) {
      Fixture f;
      // fpc itself takes paths of up to 255 bytes: the long name goes into
      // a folder with a short path.
      QTemporaryDir shortFolder(QStringLiteral("/tmp/XXXXXX"));
      const QString source = k.readOnly ? f.Src(k.source.c_str())
                                        : shortFolder.filePath(QString::fromStdString(k.source));
      if (!k.readOnly) QVERIFY(QFile::copy(f.Src("Hello.dpr"), source));
      const QString out = f.dir.filePath(QStringLiteral("out"));
      QVERIFY(QDir().mkpath(out));
      const QString project = source.left(source.size() - 4) + QStringLiteral(".velmoran");
      WriteFile(project, ProjectPastTheLimits(f.src.toStdString(), f.Src("lib"), f.Src("inc"),
                                              k.readOnly ? out.toLocal8Bit() : QByteArray()));
      ReadOnlyFolder readOnly(k.readOnly ? f.src.toStdString() : std::string());
      f.platform.fileAnswers << source;
      f.Action("FileOpenAction")->trigger();
      QVERIFY2(f.CommandLine().contains(QStringLiteral(" @.")), k.name);
      f.Compile();
      QVERIFY2(!Contains(f.Output(), QStringLiteral("rror")), qPrintable(k.name + (u'\n' + f.Output().join(u'\n'))));
      const QString program = k.readOnly ? out + QStringLiteral("/Hello") : source.left(source.size() - 4);
      const Outcome run = Start(program);
      QCOMPARE(run.output, QByteArray("Hello from Pascal\n"));
    }
  }

  // A Lazarus project beside the source, as Lazarus 2.x writes it, fills the
  // folders, options and Build page; the program then builds with the real
  // compiler, and what has no place among the settings is listed in one line.
  void lazarusProjectFillsTheSettings() {
    Fixture f;
    QFile lpi(f.Src("Hello.lpi"));
    QVERIFY(lpi.open(QIODevice::WriteOnly));
    lpi.write(R"lpi(<?xml version="1.0" encoding="UTF-8"?>
<CONFIG>
  <ProjectOptions>
    <Version Value="12"/>
    <General>
      <Flags>
        <MainUnitHasCreateFormStatements Value="False"/>
        <MainUnitHasTitleStatement Value="False"/>
        <MainUnitHasScaledStatement Value="False"/>
      </Flags>
      <SessionStorage Value="InProjectDir"/>
      <Title Value="Hello"/>
      <UseAppBundle Value="False"/>
      <ResourceType Value="res"/>
    </General>
    <BuildModes Count="2">
      <Item1 Name="Default" Default="True"/>
      <Item2 Name="Release">
        <CompilerOptions>
          <Version Value="11"/>
          <Target><Filename Value="Hello"/></Target>
          <CodeGeneration><Optimizations><OptimizationLevel Value="3"/></Optimizations></CodeGeneration>
          <Linking><Debugging><GenerateDebugInfo Value="False"/></Debugging></Linking>
        </CompilerOptions>
      </Item2>
    </BuildModes>
    <PublishOptions><Version Value="2"/><UseFileFilters Value="True"/></PublishOptions>
    <RunParams><FormatVersion Value="2"/></RunParams>
    <Units Count="1">
      <Unit0><Filename Value="Hello.dpr"/><IsPartOfProject Value="True"/></Unit0>
    </Units>
  </ProjectOptions>
  <CompilerOptions>
    <Version Value="11"/>
    <Target>
      <Filename Value="bin/$(TargetCPU)-$(TargetOS)/Hello"/>
    </Target>
    <SearchPaths>
      <IncludeFiles Value="inc;$(ProjOutDir)"/>
      <OtherUnitFiles Value="lib"/>
      <Libraries Value="/usr/lib/$(TargetCPU)-linux-gnu"/>
      <UnitOutputDirectory Value="lib/$(TargetCPU)-$(TargetOS)"/>
    </SearchPaths>
    <Parsing>
      <SyntaxOptions>
        <SyntaxMode Value="Delphi"/>
      </SyntaxOptions>
    </Parsing>
    <CodeGeneration>
      <Optimizations>
        <OptimizationLevel Value="2"/>
      </Optimizations>
    </CodeGeneration>
    <Linking>
      <Debugging>
        <DebugInfoType Value="dsDwarf2Set"/>
        <UseHeaptrc Value="True"/>
      </Debugging>
    </Linking>
    <Other>
      <CustomOptions Value="-dHELLO_FROM_LAZARUS"/>
    </Other>
  </CompilerOptions>
  <Debugging>
    <Exceptions Count="3">
      <Item1><Name Value="EAbort"/></Item1>
      <Item2><Name Value="ECodetoolError"/></Item2>
      <Item3><Name Value="EFOpenError"/></Item3>
    </Exceptions>
  </Debugging>
</CONFIG>
)lpi");
    lpi.close();
    f.Control<QRadioButton>("RadioButtonProgram")->click();
    f.platform.fileAnswers << f.Src("Hello.dpr");
    f.Action("FileOpenAction")->trigger();
    // The plain compiler, not lazbuild (when it is there), builds with the
    // settings taken from the project.
    f.Control<QComboBox>("ComboBoxBuilder")->setCurrentIndex(1);
    // fpc's own target: the IDE's $(TargetCPU) and $(TargetOS) as fpc names them.
    const Outcome target = Start(kFpc, {QStringLiteral("-iTP")});
    const QString platform = QString::fromLatin1(target.output.trimmed()) + QStringLiteral("-linux");
    const QString units = f.Src("lib/") + platform;
    const QString bin = f.Src("bin/") + platform;
    // Lazarus's implied switches first, as it passes them, so the file's own win.
    QCOMPARE(f.Control<QLineEdit>("EditAdd")->text(), QStringLiteral("-Scghi -gw2 -godwarfsets -dHELLO_FROM_LAZARUS"));
    QCOMPARE(f.Control<QComboBox>("ComboBoxSyntaxMode")->currentIndex(), kDelphiMode);
    QCOMPARE(f.Control<QComboBox>("ComboBoxDebugInfo")->currentIndex(), 3);     // with line numbers
    QCOMPARE(f.Control<QComboBox>("ComboBoxOptimization")->currentIndex(), 3);  // -O2
    QCOMPARE(f.Control<QLineEdit>("EditOutputDir")->text(), bin);
    QCOMPARE(f.Control<QLineEdit>("EditUnitOutputDir")->text(), units);
    QCOMPARE(f.Control<QLineEdit>("EditLibraryDirs")->text(),
             QStringLiteral("/usr/lib/%1-linux-gnu").arg(QString::fromLatin1(target.output.trimmed())));
    const QString line = f.CommandLine();
    for (const QString& part : {QStringLiteral("'-Fu%1/lib'").arg(f.src), QStringLiteral("'-Fi%1/inc'").arg(f.src),
                                QStringLiteral("'-Fi%1'").arg(units), QStringLiteral(" -Mdelphi "),
                                QStringLiteral(" -gl -O2 '-FE%1' '-FU%2' ").arg(bin, units),
                                QStringLiteral(" -Scghi -gw2 -godwarfsets -dHELLO_FROM_LAZARUS ")})
      QVERIFY2(line.contains(part), qPrintable(line + u'\n' + part));
    const QStringList notes = f.Output();
    QCOMPARE(notes.size(), 2);
    QCOMPARE(notes[0], QStringLiteral("Settings taken from %1.").arg(f.Src("Hello.lpi")));
    QCOMPARE(notes[1], QStringLiteral("Not mapped from %1: build mode Release; "
                                      "Linking/Debugging/UseHeaptrc True").arg(f.Src("Hello.lpi")));
    // Lazarus makes the output folders at its first build and fpc does not:
    // Compile makes them and says so.
    QVERIFY(!QFileInfo::exists(units) && !QFileInfo::exists(bin));
    f.Compile();
    const QStringList output = f.Output();
    QVERIFY2(output.contains(QStringLiteral("Velmoran: made the output folder ") + bin) &&
                 output.contains(QStringLiteral("Velmoran: made the output folder ") + units),
             qPrintable(output.join(u'\n')));
    const Outcome run = Start(bin + QStringLiteral("/Hello"));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output, QByteArray("Hello from Pascal\n"));
    QVERIFY(!QDir(units).entryList({QStringLiteral("*.o")}).isEmpty());
    // The settings now live in our own project file, which wins from then on.
    QVERIFY(QFile::exists(f.Src("Hello.velmoran")));
  }

  void errorsShowAndRunStaysUnavailable() {
    Fixture f;
    f.Prepare("Broken.dpr");
    f.Compile();
    const QStringList output = f.Output();
    QVERIFY2(HasLine(output, QStringLiteral("^\\S*Broken\\.dpr\\(\\d+,\\d+\\) Error: Identifier not found "
                                            "\"NoSuchIdentifier\"$")),
             qPrintable(output.join(u'\n')));
    QVERIFY(Contains(output, QStringLiteral("Fatal:")));
    // The lines are messages: counted, so the summary names the error.
    const QString summary = f.Control<QLabel>("LabelSummary")->text();
    QVERIFY2(!summary.startsWith(QStringLiteral("0 errors")), qPrintable(summary));
    // F8 goes to the first message with a place: fpc's error, in the source.
    f.Action("ActionNextMessage")->trigger();
    QCOMPARE(f.platform.urls, QList<QUrl>{QUrl::fromLocalFile(f.Src("Broken.dpr"))});
    QVERIFY(!f.Action("ActionRun")->isEnabled());
    f.Action("ActionRun")->trigger();
    QVERIFY(f.platform.started.empty());
    QVERIFY(!QFileInfo::exists(f.Src("Broken")));
  }

  // fpc names a unit's file without its folder; F8 finds it in the unit
  // folders, as the compiler did.
  void aUnitsMessageOpensTheUnit() {
    Fixture f;
    f.Prepare("UsesFaulty.dpr");
    f.Compile();
    QVERIFY2(HasLine(f.Output(), QStringLiteral("^Faulty\\.pas\\(\\d+,\\d+\\) Error: .*$")),
             qPrintable(f.Output().join(u'\n')));
    f.Action("ActionNextMessage")->trigger();
    QCOMPARE(f.platform.urls, QList<QUrl>{QUrl::fromLocalFile(f.Src("lib/Faulty.pas"))});
  }

  // Folders typed relative to the source mean what they mean to a
  // developer standing in its folder, wherever the window itself was started.
  void relativeFoldersFromTheSourcesFolder() {
    Fixture f;
    WriteFile(f.Src("project/lib/Shout.pas"),
              "unit Shout;\ninterface\nfunction Loud: string;\nimplementation\n"
              "function Loud: string; begin Loud := {$I loud.inc}; end;\nend.\n");
    WriteFile(f.Src("project/inc/loud.inc"), "'HEY'");
    WriteFile(f.Src("project/examples/Yell.pas"), "program Yell;\nuses Shout;\nbegin\n  WriteLn(Loud);\nend.\n");
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(f.dir.path()));  // a folder where ../lib is nothing of the project's
    f.Control<QLineEdit>("EditInclude")->setText(QStringLiteral("../inc"));
    f.Action("ActionAddInclude")->trigger();
    f.Control<QLineEdit>("EditUnits")->setText(QStringLiteral("../lib"));
    f.Action("ActionAddUnit")->trigger();
    f.Control<QRadioButton>("RadioButtonProgram")->click();
    f.platform.fileAnswers << f.Src("project/examples/Yell.pas");
    f.Action("FileOpenAction")->trigger();
    f.Compile();
    QDir::setCurrent(previous);
    const QString summary = f.Control<QLabel>("LabelSummary")->text();
    QVERIFY2(summary.endsWith(QStringLiteral("exit code 0")), qPrintable(f.Output().join(u'\n')));
    const Outcome run = Start(f.Src("project/examples/Yell"));
    QCOMPARE(run.output, QByteArray("HEY\n"));
  }

  // The linker's reason comes on standard error: it shows, in its place
  // before fpc's own verdict.
  void theLinkersReasonShows() {
    Fixture f;
    WriteFile(f.Src("NoLib.pas"), "program NoLib;\n{$linklib nosuchlib}\nbegin\nend.\n");
    f.platform.fileAnswers << f.Src("NoLib.pas");
    f.Action("FileOpenAction")->trigger();
    f.Compile();
    const QStringList output = f.Output();
    qsizetype reason = -1;
    qsizetype verdict = -1;
    for (qsizetype i = 0; i < output.size(); ++i) {
      if (reason < 0 && output[i].contains(QStringLiteral("cannot find -lnosuchlib"))) reason = i;
      if (verdict < 0 && output[i].contains(QStringLiteral("Error: Error while linking"))) verdict = i;
    }
    QVERIFY2(reason >= 0 && verdict > reason, qPrintable(output.join(u'\n')));
  }

  // The summary counts as fpc counts: the lines that restate the count or
  // the abort add nothing, and fpc's own totals are the summary's.
  void summaryAgreesWithFpcsOwnTotals() {
    const QByteArray a(120, 'A');
    const QByteArray b(120, 'B');
    const struct {
      const char* name;
      QByteArray body;
      bool verbose;  // progress lines on, so fpc states its totals
      const char* summary;
    } cases[] = {
        {"One", "var a: Integer;\nbegin\n  a := 'x';\nend.\n", false, "1 error, 0 warnings, 0 hints"},
        {"Two", "var a, b, c: Integer;\nbegin\n  a := 'x';\n  b := 'y';\n  WriteLn(c);\nend.\n", true,
         "2 errors, 1 warning, 0 hints"},
        {"Four", "var a, b: Integer;\nbegin\n  a := 'x'; a := 'y'; b := 'z'; b := 'w';\nend.\n", false,
         "4 errors, 0 warnings, 0 hints"},
        // fpc: 2 warning(s), 4 hint(s) (its configuration notes among them), 2 note(s).
        {"Warns", "uses SysUtils;\nvar a, b: Integer; s: string;\nprocedure P(x: Integer); var u: Integer; "
                  "begin end;\nbegin\n  WriteLn(a);\n  b := b + 1;\nend.\n",
         true, "0 errors, 2 warnings, 6 hints"},
        // A message of over 256 bytes is one entry, and counted once.
        {"Long", "type " + a + " = record x: Integer; end;\n " + b + " = record y: Integer; end;\nvar p: " + a +
                     "; q: " + b + ";\nbegin\n  p := q;\nend.\n",
         true, "1 error, 1 warning, 0 hints"},
    };
    for (const auto& c : cases) {
      Fixture f;
      f.Control<QAbstractButton>("CheckBoxHints")->setChecked(true);
      f.Control<QAbstractButton>("CheckBoxWarnings")->setChecked(true);
      f.Control<QAbstractButton>("CheckBoxQuiet")->setChecked(!c.verbose);
      const QString source = f.Src(c.name) + QStringLiteral(".pas");
      WriteFile(source, "program " + QByteArray(c.name) + ";\n" + c.body);
      f.platform.fileAnswers << source;
      f.Action("FileOpenAction")->trigger();
      f.Compile();
      const QString summary = f.Control<QLabel>("LabelSummary")->text();
      QVERIFY2(summary.startsWith(QLatin1String(c.summary) + QStringLiteral(" \u2014 ")),
               qPrintable(summary + u'\n' + f.Output().join(u'\n')));
    }
    // The long message is whole in its entry.
    Fixture f;
    const QString source = f.Src("Long.pas");
    WriteFile(source, "program Long;\n" + cases[4].body);
    f.platform.fileAnswers << source;
    f.Action("FileOpenAction")->trigger();
    f.Compile();
    QVERIFY2(HasLine(f.Output(), QStringLiteral("^Long\\.pas\\(6,8\\) Error: Incompatible types: got \"B{120}\" "
                                                "expected \"A{120}\"$")),
             qPrintable(f.Output().join(u'\n')));
  }

  void controlsFollowTheCompiler() {
    Fixture f;
    f.ExpectFpcControls();
    // No syntax mode unless one is chosen.
    QVERIFY(!f.CommandLine().contains(QStringLiteral(" -M")));
    f.Control<QComboBox>("ComboBoxSyntaxMode")->setCurrentIndex(kDelphiMode);
    // Unchecked or checked, a control fpc cannot use adds nothing.
    f.Control<QAbstractButton>("CheckBoxObject")->setChecked(true);
    QVERIFY(!f.CommandLine().contains(QStringLiteral("-J")));

    f.platform.fileAnswers << QStringLiteral(FAKE_DCC32);
    f.Control<QPushButton>("ButtonDCC32")->click();
    f.ExpectEnabled(kWithoutMeaning, std::size(kWithoutMeaning), true);
    f.ExpectEnabled(kWithMeaning, std::size(kWithMeaning), true);
    QVERIFY(f.CommandLine().startsWith(QStringLiteral(FAKE_DCC32 " -CC -H -W -J -O3")));
    // DCC32 has one language: the choice is disabled and adds nothing.
    QVERIFY(!f.Control("ComboBoxSyntaxMode")->isEnabled());
    QVERIFY(!f.Control("EditLibraryDirs")->isEnabled());
    QVERIFY(!f.CommandLine().contains(QStringLiteral("-M")));
    QCOMPARE(f.Control<QAbstractButton>("CheckBoxHints")->text(), QStringLiteral("Output Hints (-H)"));
    f.platform.fileAnswers << QString();  // the DCC32 dialect keeps its batch file dialog
    f.Control<QPushButton>("ButtonSaveBat")->click();
    QCOMPARE(f.platform.fileDialogsShown.last(), QStringLiteral("SaveDialogMain"));

    f.platform.fileAnswers << kFpc;
    f.Control<QPushButton>("ButtonDCC32")->click();
    f.ExpectFpcControls();
    QVERIFY(f.CommandLine().startsWith(kFpc + QStringLiteral(" -Mdelphi ")));
    // fpc's captions name fpc's switches.
    QCOMPARE(f.Control<QAbstractButton>("CheckBoxHints")->text(), QStringLiteral("Output Hints (-vh)"));
    QVERIFY(f.Control("ComboBoxSyntaxMode")->isEnabled());
  }

  // The Build page and Additional Flags reach the command line, the
  // compiler and the makefile; flags that do not split stop Compile.
  void buildSettingsReachTheCompiler() {
    Fixture f;
    f.Prepare("Hello.dpr");
    f.Control<QLineEdit>("EditAdd")->setText(QStringLiteral("-dFROM_FLAGS 'x"));
    f.Control<QPushButton>("ButtonCompile")->click();
    QVERIFY(!f.form->Compiling());
    QVERIFY(!f.platform.messages.empty());
    QVERIFY2(f.platform.messages.back().text.contains(QStringLiteral("Additional Flags: unbalanced single quote")),
             qPrintable(f.platform.messages.back().text));
    QVERIFY(f.Output().isEmpty());

    f.Control<QLineEdit>("EditAdd")->setText(QStringLiteral("-dFROM_FLAGS"));
    f.Control<QLineEdit>("EditDefines")->setText(QStringLiteral("A; B"));
    f.Control<QComboBox>("ComboBoxDebugInfo")->setCurrentIndex(3);
    f.Control<QComboBox>("ComboBoxOptimization")->setCurrentIndex(3);
    f.Control<QLineEdit>("EditOutputDir")->setText(f.Src("out"));
    f.Control<QLineEdit>("EditUnitOutputDir")->setText(f.Src("units"));
    QDir(f.src).mkdir(QStringLiteral("out"));
    QDir(f.src).mkdir(QStringLiteral("units"));
    QVERIFY2(f.CommandLine().contains(QStringLiteral(" -Xm- -dA -dB -gl -O2 '-FE") + f.Src("out") + "' '-FU" +
                                      f.Src("units") + "' -dFROM_FLAGS '-Fi"),
             qPrintable(f.CommandLine()));
    f.Compile();
    QVERIFY2(QFileInfo::exists(f.Src("out/Hello")), qPrintable(f.Output().join(u'\n')));
    QVERIFY(QFileInfo::exists(f.Src("units/Greet.ppu")));
    QVERIFY(!QFileInfo::exists(f.Src("Hello")));
    // Run follows the output folder.
    QVERIFY(f.Action("ActionRun")->isEnabled());
    f.Action("ActionRun")->trigger();
    QCOMPARE(test::StartedProgram(f.platform.started.at(0)).first, f.Src("out/Hello"));
    const QString makefile = f.Makefile();
    QVERIFY2(makefile.contains(QStringLiteral("CFLAGS= -Mdelphi -B- -vh -vw -vi -Xm- -dA -dB -gl -O2 '-FE")) &&
                 makefile.contains(QStringLiteral("' -dFROM_FLAGS\n")),
             qPrintable(makefile));
    QVERIFY2(makefile.contains(QStringLiteral("TARGET=") + QString(f.Src("out/Hello")).replace(u' ', QStringLiteral("\\ ")) + u'\n'),
             qPrintable(makefile));
  }

  // The target type follows the source's first word.
  void targetTypeFollowsTheSource() {
    Fixture f;
    const auto open = [&](const QString& source) {
      f.platform.fileAnswers << source;
      f.Action("FileOpenAction")->trigger();
    };
    open(f.Src("lib/Greet.pas"));
    QVERIFY(f.Control<QRadioButton>("RadioButtonUnit")->isChecked());
    open(f.Src("Hello.dpr"));
    QVERIFY(f.Control<QRadioButton>("RadioButtonProgram")->isChecked());
    QVERIFY(f.Makefile().contains(QStringLiteral("TARGET=Hello\n")));
    open(f.Src("lib/Greet.pas"));
    QVERIFY(f.Makefile().contains(QStringLiteral("TARGET=Greet.ppu\n")));
  }

  void droppedFileBecomesTheSource() {
    Fixture f;
    QWidget* edit = f.Control("EditSource");
    const auto send = [&](QEvent::Type type, const QList<QUrl>& urls) {
      QMimeData data;
      data.setUrls(urls);
      // Text the line edit would insert, were the drop left to it.
      if (type == QEvent::Drop) data.setText(QStringLiteral("dropped text"));
      std::unique_ptr<QDropEvent> event;
      if (type == QEvent::DragEnter)
        event = std::make_unique<QDragEnterEvent>(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                                                  Qt::NoModifier);
      else
        event = std::make_unique<QDropEvent>(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                                             Qt::NoModifier);
      event->ignore();
      QApplication::sendEvent(edit, event.get());
      return event->isAccepted();
    };
    const QString source = f.Src("Hello.dpr");
    // Folders and remote files are not sources.
    QVERIFY(!send(QEvent::DragEnter, {QUrl::fromLocalFile(f.src)}));
    QVERIFY(!send(QEvent::DragEnter, {QUrl(QStringLiteral("https://example.org/Hello.dpr"))}));
    QVERIFY(send(QEvent::DragEnter, {QUrl::fromLocalFile(f.src), QUrl::fromLocalFile(source)}));
    QVERIFY(send(QEvent::Drop, {QUrl::fromLocalFile(source)}));
    QCOMPARE(f.Control<QLineEdit>("EditSource")->text(), source);
    QVERIFY(f.CommandLine().endsWith(QStringLiteral(" '") + source + u'\''));
    QVERIFY(f.Action("ActionCompile")->isEnabled());

    // A name from the command line is taken from the current folder.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(f.src);
    f.form->OpenSourceFile(QStringLiteral("Broken.dpr"));
    QDir::setCurrent(previous);
    QCOMPARE(f.Control<QLineEdit>("EditSource")->text(), f.Src("Broken.dpr"));
  }

  // A compile's errors open where the compiler found their files, in a
  // recorded editor: F8, Enter and a double-click on the message. The unit
  // is in the relative unit folder "sub", which fpc names bare.
  void errorsOpenWhereTheCompilerFoundTheirFiles() {
    QTemporaryDir dir;
    const QString proj = dir.filePath(QStringLiteral("proj"));
    QVERIFY(QDir().mkpath(proj + QStringLiteral("/sub")));
    const auto write = [](const QString& path, const QByteArray& text) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(text);
    };
    write(proj + QStringLiteral("/prog.pas"), "program prog;\nuses broken;\nbegin\n  Hello;\nend.\n");
    write(proj + QStringLiteral("/sub/broken.pas"),
          "unit broken;\ninterface\nprocedure Hello;\nimplementation\nprocedure Hello;\nbegin\n  x := 1;\nend;\nend.\n");
    write(dir.filePath(QStringLiteral("velmoran.INI")),
          "[APPS]\r\nDCC32=" VELMORAN_FPC "\r\n[TOOLS]\r\nEDITOR=my-edit +%l:%c \"%f\"\r\n");
    test::ScriptedPlatform platform;
    MainWindow form(dir.filePath(QStringLiteral("velmoran")).toStdString());
    form.show();
    test::Find<QLineEdit>(form, "EditUnits")->setText(QStringLiteral("sub"));
    test::Find<QAction>(form, "ActionAddUnit")->trigger();
    platform.fileAnswers << proj + QStringLiteral("/prog.pas");
    test::Find<QAction>(form, "FileOpenAction")->trigger();
    test::Find<QPushButton>(form, "ButtonCompile")->click();
    QVERIFY(QTest::qWaitFor([&] { return !form.Compiling(); }, 60000));
    auto* list = test::Find<OutputList>(form, "ListBoxConsole");
    const QString unit = proj + QStringLiteral("/sub/broken.pas");
    const auto opened = [&](const char* at) { return std::pair{QStringLiteral("my-edit"), QStringList{QLatin1String(at), unit}}; };

    // The first F8 opens the first error; Enter and a double-click open the
    // current message again.
    const int first = list->currentIndex().row();
    QVERIFY2(list->LineText(first).startsWith(QStringLiteral("broken.pas(7,3) Error:")), qPrintable(list->LineText(first)));
    QTest::keyClick(list, Qt::Key_F8);
    QCOMPARE(list->currentIndex().row(), first);
    QTest::keyClick(list, Qt::Key_Return);
    const QPoint middle = list->visualRect(list->currentIndex()).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, middle);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, middle);
    QCOMPARE(platform.started.size(), std::size_t{3});
    for (const auto& start : platform.started) QCOMPARE(start, opened("+7:3"));
    // The next F8 moves on to the fatal error after it.
    QTest::keyClick(list, Qt::Key_F8);
    QCOMPARE(platform.started.back(), opened("+10:1"));

    // The unit's folder vanished: a note, never another file.
    QVERIFY(QDir(proj + QStringLiteral("/sub")).removeRecursively());
    platform.started.clear();
    QTest::keyClick(list, Qt::Key_F8, Qt::ShiftModifier);
    QVERIFY(platform.started.empty());
    QCOMPARE(test::Find<QLabel>(form, "LabelSummary")->text(), QStringLiteral("File not found: broken.pas"));
  }

  // fcl-json's parsedemo from Free Pascal's own sources with a broken
  // scanner in its unit folder ../src.
  void parsedemoOpensTheBrokenUnitInItsSourcesFolder() {
    const std::filesystem::path json = "/usr/share/fpcsrc/3.2.2/packages/fcl-json";
    if (!std::filesystem::exists(json / "examples/parsedemo.pp")) QSKIP("fpc-source is not installed");
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    for (const char* folder : {"examples", "src"})
      std::filesystem::copy(json / folder, root / folder, std::filesystem::copy_options::recursive);
    const QString scanner = dir.filePath(QStringLiteral("src/jsonscanner.pp"));
    QFile file(scanner);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    const qsizetype at = text.indexOf("begin\n  O:=DefaultOptions;");
    QVERIFY(at > 0);
    text.insert(at + 6, "  NotDeclared := 1;\n");
    const QString line = QString::number(text.left(at + 6).count('\n') + 1);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    QFile ini(dir.filePath(QStringLiteral("velmoran.INI")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[APPS]\r\nDCC32=" VELMORAN_FPC "\r\n[TOOLS]\r\nEDITOR=my-edit \"%f\" %l\r\n");
    ini.close();
    test::ScriptedPlatform platform;
    MainWindow form(dir.filePath(QStringLiteral("velmoran")).toStdString());
    form.show();
    test::Find<QLineEdit>(form, "EditUnits")->setText(QStringLiteral("../src"));
    test::Find<QAction>(form, "ActionAddUnit")->trigger();
    test::Find<QLineEdit>(form, "EditUnitOutputDir")->setText(dir.filePath(QStringLiteral("units")));
    platform.fileAnswers << dir.filePath(QStringLiteral("examples/parsedemo.pp"));
    test::Find<QAction>(form, "FileOpenAction")->trigger();
    test::Find<QPushButton>(form, "ButtonCompile")->click();
    QVERIFY(QTest::qWaitFor([&] { return !form.Compiling(); }, 60000));
    auto* list = test::Find<OutputList>(form, "ListBoxConsole");
    QVERIFY2(list->LineText(list->currentIndex().row()).startsWith(QStringLiteral("jsonscanner.pp(%1,3) Error:").arg(line)),
             qPrintable(QStringLiteral("current: ") + list->LineText(list->currentIndex().row())));
    QTest::keyClick(list, Qt::Key_F8);
    QCOMPARE(platform.started.size(), std::size_t{1});
    QCOMPARE(platform.started[0].first, QStringLiteral("my-edit"));
    QCOMPARE(platform.started[0].second.size(), 2);
    QCOMPARE(QFileInfo(platform.started[0].second[0]).canonicalFilePath(), QFileInfo(scanner).canonicalFilePath());
    QCOMPARE(platform.started[0].second[1], line);
  }
};

QTEST_MAIN(FpcWindowTest)
#include "fpc_window_test.moc"
