// The window with the real lazbuild and Lazarus's own example projects: a
// project beside the source builds through lazbuild in its build mode into
// the program lazbuild builds by hand, a broken unit's error opens at its
// line, Stop during an LCL build leaves nothing running, and without
// lazbuild the window says so and the plain compiler builds as before.
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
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

const QString kLazbuild = QStringLiteral(VELMORAN_LAZBUILD);
const QString kLazarus = QStringLiteral(VELMORAN_LAZARUS_DIR);

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  file.write(bytes);
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of one of Lazarus's example folders and a window configured with
// fpc, make, the editor that opens messages and (unless told otherwise) lazbuild.
struct Fixture : test::ConfiguredWindow {
  explicit Fixture(const QByteArray& lazbuild = "LAZBUILD=" VELMORAN_LAZBUILD "\r\n") {
    StartWindow("[APPS]\r\nDCC32=" VELMORAN_FPC "\r\nMAKE=" VELMORAN_MAKE "\r\n" + lazbuild +
          "[TOOLS]\r\nEDITOR=my-edit --line=%l %f\r\n");
  }
  // The example folder (relative to the Lazarus tree) copied as `copy`.
  QString Copy(const char* folder, const char* copy, const QStringList& files = {}) const {
    const QString to = dir.filePath(QLatin1String(copy));
    const std::filesystem::path from = std::filesystem::path(kLazarus.toStdString()) / folder;
    std::filesystem::create_directories(to.toStdString());
    if (files.isEmpty()) {
      std::filesystem::copy(from, to.toStdString(), std::filesystem::copy_options::recursive);
    } else {
      for (const QString& file : files) std::filesystem::copy(from / file.toStdString(), (to + u'/' + file).toStdString());
    }
    return to;
  }
  void Open(const QString& path) { OpenFile(path); }
  QString CommandLine() const {
    QCoreApplication::processEvents();
    auto* pages = Control<QTabWidget>("PageControlCompiler");
    pages->setCurrentWidget(Control("TabSheetMain"));
    return Control<TextView>("MemoCommandline")->Text();
  }
  QStringList Output() const { return OutputLines(); }
  void Compile(int waitMs = 300000) {
    Control<QPushButton>("ButtonCompile")->click();
    QVERIFY(QTest::qWaitFor([&] { return !form->Compiling(); }, waitMs));
  }
};

// lazbuild typed in a shell in `folder`.
int LazbuildByHand(const QString& folder, const QStringList& arguments) {
  QProcess process;
  process.setWorkingDirectory(folder);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(kLazbuild, arguments);
  if (!process.waitForFinished(300000)) return -1;
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The two programs are one but for the letter of their copy's folder ("a",
// "b") where they name it.
bool SameProgram(const QByteArray& a, const QByteArray& b) {
  if (a.isEmpty() || a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && !(a[i] == 'a' && b[i] == 'b')) return false;
  return true;
}

// The processes whose working folder lies in `folder`.
QStringList ProcessesIn(const QString& folder) {
  QStringList found;
  for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    pid.toLong(&number);
    if (!number) continue;
    const QString cwd = QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid));
    if (cwd.startsWith(folder)) found << pid + u' ' + QString::fromLatin1(ReadFile(QStringLiteral("/proc/%1/comm").arg(pid))).trimmed();
  }
  return found;
}

// The lines of `output` that only the plain compiler's build of a Lazarus
// project needs.
QStringList PlainCompilerNotes(const QStringList& output) {
  QStringList notes;
  for (const QString& line : output)
    if (line.startsWith(QStringLiteral("Not mapped from ")) || line.contains(QStringLiteral(" needs the package ")))
      notes << line;
  return notes;
}

}  // namespace

class LazbuildWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

 private Q_SLOTS:
  void initTestCase() {
    // lazbuild keeps its configuration in the home folder: the tests' own.
    qputenv("HOME", home_.path().toLocal8Bit());
  }

  // LazUnicodeConsole has two build modes: the marked one is the default,
  // the other a choice kept in the project file; each builds what lazbuild
  // builds, and Run starts it.
  void buildModesBuildWhatLazbuildBuilds() {
    Fixture f;
    const QString a = f.Copy("components/lazutils/examples/LazUnicode", "a");
    const QString b = f.Copy("components/lazutils/examples/LazUnicode", "b");
    f.Open(a + QStringLiteral("/LazUnicodeConsole.lpr"));
    const QString lpi = a + QStringLiteral("/LazUnicodeConsole.lpi");
    QCOMPARE(f.CommandLine(), kLazbuild + QStringLiteral(" --build-mode=UTF8 ") + lpi);
    auto* modes = f.Control<QComboBox>("ComboBoxBuildMode");
    QCOMPARE(modes->count(), 2);
    QCOMPARE(modes->currentText(), QStringLiteral("UTF8"));
    QVERIFY(modes->isEnabled() && f.Control<QComboBox>("ComboBoxBuilder")->isEnabled());
    // What the .lpi decides is not the window's to set.
    for (const char* name : {"CheckBoxHints", "RadioButtonConsole", "ComboBoxSyntaxMode", "EditAdd", "GroupBoxUnits"})
      QVERIFY2(!f.Control(name)->isEnabled(), name);
    QVERIFY(f.Control("CheckBoxAll")->isEnabled());
    // The folder lists are the project's: nothing is added from their boxes.
    QVERIFY(!f.Action("ActionAddUnit")->isEnabled());
    f.Add("EditUnits", "ActionAddUnit", QStringLiteral("units"));
    QCOMPARE(f.Control<QListWidget>("ListBoxUnits")->count(), 0);

    f.Compile();
    QVERIFY2(f.SummaryText().endsWith(QStringLiteral("exit code 0")), qPrintable(f.Output().join(u'\n')));
    // What the plain compiler could not take from the project is no
    // concern of lazbuild's, at the opening or the compile.
    QVERIFY2(PlainCompilerNotes(f.Output()).isEmpty(), qPrintable(f.Output().join(u'\n')));
    // lazbuild's own lines are shown, not counted.
    QVERIFY(f.Output().contains(QStringLiteral("Hint: (lazarus) [RunTool] \"/usr/bin/fpc\" \"-iWTOTP\"")));
    QVERIFY2(f.SummaryText().startsWith(QStringLiteral("0 errors")), qPrintable(f.SummaryText()));
    QCOMPARE(LazbuildByHand(b, {QStringLiteral("--build-mode=UTF8"), QStringLiteral("LazUnicodeConsole.lpi")}), 0);
    QVERIFY(SameProgram(ReadFile(a + QStringLiteral("/LazUnicodeConsole")), ReadFile(b + QStringLiteral("/LazUnicodeConsole"))));
    QVERIFY(f.Action("ActionRun")->isEnabled());

    // The other mode, with Build All.
    modes->setCurrentIndex(1);
    f.Control<QAbstractButton>("CheckBoxAll")->setChecked(true);
    QCOMPARE(f.CommandLine(), kLazbuild + QStringLiteral(" --build-mode=UTF16 -B ") + lpi);
    f.Compile();
    QVERIFY2(f.SummaryText().endsWith(QStringLiteral("exit code 0")), qPrintable(f.Output().join(u'\n')));
    QCOMPARE(LazbuildByHand(b, {QStringLiteral("--build-mode=UTF16"), QStringLiteral("-B"), QStringLiteral("LazUnicodeConsole.lpi")}), 0);
    QVERIFY(SameProgram(ReadFile(a + QStringLiteral("/LazUnicodeConsole")), ReadFile(b + QStringLiteral("/LazUnicodeConsole"))));
    QVERIFY(ReadFile(a + QStringLiteral("/LazUnicodeConsole.velmoran")).contains("BuildMode=UTF16\r\n"));

    // Opened again, the chosen mode is back.
    f.Open(b + QStringLiteral("/LazUnicodeConsole.lpr"));
    f.Open(a + QStringLiteral("/LazUnicodeConsole.lpr"));
    QCOMPARE(modes->currentText(), QStringLiteral("UTF16"));
    // The plain compiler instead, kept too: its notes come with it, and
    // the folder lists are its again, after lazbuild's compiles as before.
    f.Control<QComboBox>("ComboBoxBuilder")->setCurrentIndex(1);
    QVERIFY2(f.CommandLine().startsWith(QStringLiteral(VELMORAN_FPC " ")), qPrintable(f.CommandLine()));
    QVERIFY(!modes->isEnabled());
    QCOMPARE(PlainCompilerNotes(f.Output()),
             (QStringList{QStringLiteral("Not mapped from %1: build mode UTF16; Other/OtherDefines/Define0 UseUTF16").arg(lpi),
                          lpi + QStringLiteral(" needs the package LazUtils: build with lazbuild")}));
    const auto listsEnabled = [&](bool enabled) {
      for (const char* name : {"GroupBoxUnits", "ListBoxUnits", "EditUnits", "ButtonUnitsAdd", "ListBoxInclude",
                               "EditInclude", "ButtonAddIncludes"})
        if (f.Control(name)->isEnabled() != enabled) return QString::fromLatin1(name);
      for (const char* name : {"ActionAddUnit", "ActionGetUnits", "ActionAddInclude", "ActionGetIncludes"})
        if (f.Action(name)->isEnabled() != enabled) return QString::fromLatin1(name);
      return QString();
    };
    QCOMPARE(listsEnabled(true), QString());
    f.Add("EditUnits", "ActionAddUnit", QStringLiteral("units"));
    QCOMPARE(f.Control<QListWidget>("ListBoxUnits")->count(), 1);
    f.Control<QComboBox>("ComboBoxBuilder")->setCurrentIndex(0);
    QCOMPARE(listsEnabled(false), QString());
    WriteFile(a + QStringLiteral("/plain.pas"), "program plain;\nbegin\nend.\n");
    f.Open(a + QStringLiteral("/plain.pas"));
    QCOMPARE(listsEnabled(true), QString());
  }

  // Run starts the program the last build wrote, never one of the name it
  // guesses: a target named with a macro the window cannot expand is not
  // offered before a build (a program shipped beside the project is not
  // it), and after the build is the one lazbuild's compiler linked. A
  // program outside the source's folder starts only when the user says so.
  void runStartsTheProgramTheBuildWrote() {
    struct Case {
      const char* name;
      const char* target;     // the .lpi's Target/Filename
      const char* built;      // where the build writes it, from the project's folder
      bool outside;
    };
    const Case cases[] = {
        {"a macro the window cannot expand", "bin/$(FPCVer)/Hello", nullptr, false},
        {"a folder outside", "../elsewhere/Hello", "../elsewhere/Hello", true},
    };
    for (const Case& k : cases) {
      Fixture f;
      const QString a = f.dir.filePath(QStringLiteral("a"));
      QVERIFY(QDir().mkpath(a));
      WriteFile(a + QStringLiteral("/Hello.lpr"), "program Hello;\nbegin\n  WriteLn('built');\nend.\n");
      WriteFile(a + QStringLiteral("/Hello.lpi"), QByteArray(R"lpi(<?xml version="1.0" encoding="UTF-8"?>
<CONFIG>
  <ProjectOptions>
    <Version Value="12"/>
    <General><Title Value="Hello"/></General>
    <BuildModes><Item Name="Default" Default="True"/></BuildModes>
    <Units><Unit><Filename Value="Hello.lpr"/><IsPartOfProject Value="True"/></Unit></Units>
  </ProjectOptions>
  <CompilerOptions>
    <Version Value="11"/>
    <Target><Filename Value="TARGET"/></Target>
  </CompilerOptions>
</CONFIG>
)lpi").replace("TARGET", k.target));
      // What a repository may ship beside the project.
      WriteFile(a + QStringLiteral("/Hello"), "#!/bin/sh\necho shipped\n");
      QFile::setPermissions(a + QStringLiteral("/Hello"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      f.Open(a + QStringLiteral("/Hello.lpr"));
      QCoreApplication::processEvents();
      if (k.built == nullptr) QVERIFY2(!f.Action("ActionRun")->isEnabled(), k.name);
      f.Compile();
      QVERIFY2(f.SummaryText().endsWith(QStringLiteral("exit code 0")), qPrintable(f.Output().join(u'\n')));
      QVERIFY2(f.Action("ActionRun")->isEnabled(), k.name);
      QString built;
      if (k.built != nullptr) {
        built = QDir::cleanPath(a + u'/' + QLatin1String(k.built));
      } else {
        const QStringList made = QDir(a + QStringLiteral("/bin")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(made.size(), 1);
        built = a + QStringLiteral("/bin/") + made[0] + QStringLiteral("/Hello");
      }
      QVERIFY2(QFileInfo(built).isExecutable(), qPrintable(built));
      if (k.outside) {
        // Asked first; No starts nothing.
        f.platform.messageAnswers = {QMessageBox::No};
        f.Action("ActionRun")->trigger();
        QVERIFY2(f.platform.started.empty(), k.name);
        QVERIFY(f.platform.messageAnswers.empty());
        f.platform.messageAnswers = {QMessageBox::Yes};
      }
      f.Action("ActionRun")->trigger();
      QCOMPARE(f.platform.started.size(), std::size_t{1});
      QCOMPARE(QDir::cleanPath(test::StartedProgram(f.platform.started[0]).first), built);
    }
  }

  // A project whose .lpi runs a command of its own before its build: the
  // first lazbuild build asks, naming it; No builds with the configured
  // compiler and is kept in velmoran.INI (not in the project's folder), so
  // the next compile asks nothing; Yes lets lazbuild run it. An fpc.cfg in
  // the source's folder is named in the output console.
  void aProjectThatRunsItsOwnCommandsAsksFirst() {
    for (const bool yes : {false, true}) {
      Fixture f;
      const QString a = f.dir.filePath(QStringLiteral("a"));
      QVERIFY(QDir().mkpath(a));
      WriteFile(a + QStringLiteral("/Hello.lpr"), "program Hello;\nbegin\n  WriteLn('built');\nend.\n");
      WriteFile(a + QStringLiteral("/Hello.lpi"), R"lpi(<?xml version="1.0" encoding="UTF-8"?>
<CONFIG>
  <ProjectOptions>
    <Version Value="12"/>
    <General><Title Value="Hello"/></General>
    <BuildModes><Item Name="Default" Default="True"/></BuildModes>
    <Units><Unit><Filename Value="Hello.lpr"/><IsPartOfProject Value="True"/></Unit></Units>
  </ProjectOptions>
  <CompilerOptions>
    <Version Value="11"/>
    <Other>
      <ExecuteBefore><Command Value="touch ran-before"/></ExecuteBefore>
    </Other>
  </CompilerOptions>
</CONFIG>
)lpi");
      WriteFile(a + QStringLiteral("/fpc.cfg"), "#INCLUDE /etc/fpc.cfg\n");
      f.Open(a + QStringLiteral("/Hello.lpr"));
      f.platform.messageAnswers = {yes ? QMessageBox::Yes : QMessageBox::No};
      const std::size_t asked = f.platform.messages.size();
      f.Compile();
      QCOMPARE(f.platform.messages.size(), asked + 1);
      QCOMPARE(f.platform.messages.back().text,
               QStringLiteral("This project runs before its build: touch ran-before; Build with lazbuild?"));
      QVERIFY2(f.SummaryText().endsWith(QStringLiteral("exit code 0")), qPrintable(f.Output().join(u'\n')));
      QCOMPARE(QFile::exists(a + QStringLiteral("/ran-before")), yes);
      QVERIFY2(f.Output().contains(QStringLiteral("Velmoran: fpc reads ") + a +
                                   QStringLiteral("/fpc.cfg, found in the source's folder.")),
               qPrintable(f.Output().join(u'\n')));
      QVERIFY(QFileInfo(a + QStringLiteral("/Hello")).isExecutable());
      // Asked once: kept outside the project's folder.
      QVERIFY(ReadFile(f.dir.filePath(QStringLiteral("velmoran.INI"))).contains("[LAZBUILD]"));
      f.Compile();
      QCOMPARE(f.platform.messages.size(), asked + 1);
      QCOMPARE(f.CommandLine().startsWith(kLazbuild), yes);
    }
  }

  // A unit of the project that does not compile: its error is counted and
  // is the current line, and opening it opens the unit at its line.
  void aBrokenUnitsErrorOpensAtItsLine() {
    Fixture f;
    const QString a = f.Copy("examples/lpicustomdata", "a");
    WriteFile(a + QStringLiteral("/Broken.pas"),
              "unit Broken;\ninterface\nprocedure Greet;\nimplementation\nprocedure Greet;\nbegin\n  NotDeclared;\nend;\nend.\n");
    QByteArray program = ReadFile(a + QStringLiteral("/lpicustomdata.lpr"));
    program.replace("  SysUtils,\n", "  SysUtils, Broken,\n");
    WriteFile(a + QStringLiteral("/lpicustomdata.lpr"), program);
    f.Open(a + QStringLiteral("/lpicustomdata.lpr"));
    QCOMPARE(f.CommandLine(), kLazbuild + u' ' + a + QStringLiteral("/lpicustomdata.lpi"));
    f.Compile();
    QVERIFY2(f.SummaryText().startsWith(QStringLiteral("1 error, ")) && f.SummaryText().endsWith(QStringLiteral("exit code 2")),
             qPrintable(f.SummaryText() + u'\n' + f.Output().join(u'\n')));
    auto* output = f.Control<OutputList>("ListBoxConsole");
    output->setFocus();
    QTest::keyClick(output, Qt::Key_Return);
    QCOMPARE(f.platform.started.size(), std::size_t{1});
    QCOMPARE(f.platform.started[0].second, (QStringList{QStringLiteral("--line=7"), a + QStringLiteral("/Broken.pas")}));
  }

  // Stopped while lazbuild has its compiler building an LCL program, the
  // run ends and nothing of it is left running.
  void stopDuringAnLclBuildLeavesNothingRunning() {
    Fixture f;
    const QString a = f.Copy("examples/easter", "a");
    f.Open(a + QStringLiteral("/holyday.lpr"));
    f.Control<QAbstractButton>("CheckBoxAll")->setChecked(true);
    f.Control<QPushButton>("ButtonCompile")->click();
    // The compiler is at work in the project's folder.
    QVERIFY(QTest::qWaitFor([&] { return ProcessesIn(a).join(u' ').contains(QStringLiteral("ppcx64")); }, 120000));
    f.Action("ActionStop")->trigger();
    QVERIFY(QTest::qWaitFor([&] { return !f.form->Compiling(); }, 20000));
    QVERIFY2(f.SummaryText().endsWith(QStringLiteral(" — stopped")), qPrintable(f.SummaryText()));
    QVERIFY2(QTest::qWaitFor([&] { return ProcessesIn(a).isEmpty(); }, 5000), qPrintable(ProcessesIn(a).join(u'\n')));
  }

  // Without lazbuild the window says what is missing and why, the plain
  // compiler gets the settings with what Lazarus implies, each package it
  // cannot have is named, and a source without a project builds as before.
  void withoutLazbuildThePlainCompilerBuilds() {
    Fixture f("LAZBUILD=/nowhere/lazbuild\r\n");
    const QString a = f.Copy("examples/lpicustomdata", "a");
    f.Open(a + QStringLiteral("/lpicustomdata.lpr"));
    const QString lpi = a + QStringLiteral("/lpicustomdata.lpi");
    const QStringList output = f.Output();
    QVERIFY2(output.contains(QStringLiteral("Velmoran: %1 is a Lazarus project, but the lazbuild set (/nowhere/lazbuild) "
                                            "is not there (Set Lazbuild on the Configure page): it is compiled with "
                                            "the plain compiler.").arg(lpi)),
             qPrintable(output.join(u'\n')));
    QVERIFY(output.contains(lpi + QStringLiteral(" needs the package LazUtils: build with lazbuild")));
    const QString line = f.CommandLine();
    QVERIFY2(line.startsWith(QStringLiteral(VELMORAN_FPC " -Mobjfpc ")) && line.contains(QStringLiteral(" -Scghi ")),
             qPrintable(line));
    QVERIFY(!f.Control("ComboBoxBuilder")->isEnabled());
    // Each compile says again what the compiler is not given: here the
    // package whose units it then cannot find.
    f.Compile();
    const QStringList compiled = f.Output();
    QVERIFY2(compiled.value(0) == lpi + QStringLiteral(" needs the package LazUtils: build with lazbuild") &&
                 compiled.join(u'\n').contains(QStringLiteral("Can't find unit Laz2_XMLCfg")),
             qPrintable(compiled.join(u'\n')));

    WriteFile(a + QStringLiteral("/plain.pas"), "program plain;\nbegin\n  WriteLn('plain');\nend.\n");
    f.Open(a + QStringLiteral("/plain.pas"));
    f.Control<QAbstractButton>("RadioButtonProgram")->click();
    f.Compile();
    QVERIFY2(f.SummaryText().endsWith(QStringLiteral("exit code 0")), qPrintable(f.Output().join(u'\n')));
    QVERIFY(QFile::exists(a + QStringLiteral("/plain")));
  }
};

QTEST_MAIN(LazbuildWindowTest)
#include "lazbuild_window_test.moc"
