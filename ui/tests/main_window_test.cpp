// The main window: start-up, option state, refresh timing, commands, the
// error box, keyboard and accessibility. Dialogs and questions are answered
// by a scripted platform; Compile runs a stand-in compiler.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStyle>
#include <QStyleOptionButton>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>

#include "compose/compose.h"
#include "shell/startup.h"
#include "test_platform.h"
#include "ui/output/output_list.h"
#include "ui/application.h"
#include "ui/text/text_view.h"
#include "ui/window/about_box.h"
#include "ui/window/main_window.h"

using namespace velmoran::ui;
using Lines = std::vector<std::string>;

namespace {

// A file that cannot be opened yields the marker `<missing>` rather than an empty array, so a
// comparison tells an absent file from an empty one and its failure shows which it was. The bytes
// come back untranslated, which the checks on CRLF line ends depend on.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The file is opened without text translation, so "\n" stays a single byte, and Truncate drops
// older content. The QFile closes when the function returns, so the bytes are on disk before a
// window or compiler reads them. QVERIFY returns from this helper alone: a failed open marks the
// test as failed, but the caller runs on.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Said when a message's file is opened without an editor set.
const std::string kNoEditorNote =
    "Velmoran: the desktop's default application opens the file but cannot be told the line; a Message Editor "
    "set on the Configure page (%f file, %l line, %c column) opens it at the line.";

// Waits for the compile that runs now to end.
bool WaitForRun(const MainWindow& form) {
  // qWaitFor keeps the event loop turning while it polls, which the window needs to take in the
  // compiler's output and its end. After 20 seconds it gives up and returns false, so callers wrap
  // it in QVERIFY. When no run is active it returns true at once.
  return QTest::qWaitFor([&] { return !form.Compiling(); }, 20000);
}


// The window watching what paints and ticks meanwhile.
struct PaintCounter : QObject {
  // Counts paint events of the object it is installed on. The filter returns false for every
  // event, so the watched widget still gets them and paints as usual; returning true would swallow
  // them and change what is being observed.
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A program folder with an optional configuration file, and the window.
struct Fixture {
  // The order of these three members matters: they are destroyed in reverse, so the window goes
  // first, while the scripted platform and the temporary folder still exist.
  QTemporaryDir dir;
  test::ScriptedPlatform platform;
  std::unique_ptr<MainWindow> form;

  QString Path(const QString& name) const { return dir.filePath(name); }
  // With a null `ini` no file is written, which is a first start unless an earlier step left a
  // file; an empty string writes an empty file, which counts as configured and brings no
  // first-start box. The file goes into `dir` even when `folder` names another program folder. A
  // second call replaces the window, so references taken from the earlier one, or to its controls,
  // must not be used afterwards.
  MainWindow& Open(const char* ini = nullptr, const QString& folder = QString()) {
    if (ini) WriteFile(Path(QStringLiteral("velmoran.INI")), ini);
    const QString base = folder.isEmpty() ? dir.path() : folder;
    form = std::make_unique<MainWindow>((base + QStringLiteral("/velmoran")).toStdString());
    return *form;
  }
  // Unlike Open, the default here is an empty configuration, so no first-start box appears.
  // Waiting for activation matters to the keyboard tests: QApplication::focusWidget() gives a
  // widget only while a window of the program is active. A window that stays inactive gives a
  // warning here, and the checks that need focus then decide.
  MainWindow& Shown(const char* ini = "") {
    Open(ini);
    form->show();
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("window not active");
    return *form;
  }
  // Chooses `source` through the Open command.
  void OpenSource(const QString& source) {
    // The answer is queued before the trigger because the dialog is answered while the command
    // runs. File answers are used up in order, one for each dialog, so a test that queues several
    // must list them in the order its commands open dialogs. The source need not exist.
    platform.fileAnswers << source;
    test::Find<QAction>(*form, "FileOpenAction")->trigger();
  }
  // The texts as their pages show them once the event loop has passed: a
  // change refreshes at the next pass, and a box on a hidden page gets its
  // text when its page shows.
  QString CommandLine() const {
    // This reads the text where it stands and does not change the page. One pass of processEvents
    // delivers a posted refresh but does not count as the idle moment; tests that need that call
    // test::RunUntilIdle first.
    QCoreApplication::processEvents();
    return test::Find<TextView>(*form, "MemoCommandline")->Text();
  }
  // The makefile page is shown for a moment so that its box takes its text, then the earlier page
  // comes back. The text is copied before that switch. Although the method is const, it does
  // change pages on the live window, so a test about page changes has to allow for it.
  QString Makefile() const {
    QCoreApplication::processEvents();
    auto* pages = test::Find<QTabWidget>(*form, "PageControlCompiler");
    QWidget* const was = pages->currentWidget();
    pages->setCurrentWidget(test::Find<QWidget>(*form, "TabSheetMake"));
    const QString text = test::Find<TextView>(*form, "MemoMakefile")->Text();
    pages->setCurrentWidget(was);
    return text;
  }
};

}  // namespace

// Qt Test runs the private slots in the order of declaration and calls a slot with a matching
// `_data` slot once for each row. The tests that need a window build their own Fixture, so no
// window, folder or queued answer passes from one to the next. The process environment is shared
// by all of them, so a variable set in one test is seen by the later ones until it is put back.
class MainWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void startsWithoutConfiguration() {
    Fixture f;
    MainWindow& form = f.Open();
    QCOMPARE(f.platform.messages.size(), std::size_t{1});
    const test::ShownMessage& box = f.platform.messages.front();
    QVERIFY(!box.ownerVisible);  // before the window shows
    QCOMPARE(box.caption, QStringLiteral("Needs Configured"));
    QCOMPARE(box.text, QStringLiteral("The program needs to be configured."));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(form.pos(), QPoint(0, 0));
    QVERIFY(test::Find<QLineEdit>(form, "EditCompiler")->text().isEmpty());
    QVERIFY(test::Find<QLineEdit>(form, "EditMake")->text().isEmpty());
    // With no compiler set, the line begins with the blank that separates the compiler from the
    // switches. The default options follow, then two blanks and the source in quotes, here empty.
    // The tests with an empty configuration file show the same line with DCC32.EXE in front.
    QCOMPARE(f.CommandLine(), QStringLiteral(" -CC -H -W -O3  \"\""));
    // The configuration and help files lie beside the executable.
    const QString compiler = f.Path(QStringLiteral("DCC32.EXE"));
    WriteFile(compiler, "");
    // Choosing a compiler stores it, and this is what first creates the configuration file. The
    // check after the click shows that the file lands in the program's folder and not in a
    // per-user one.
    f.platform.fileAnswers << compiler;
    test::Find<QPushButton>(form, "ButtonDCC32")->click();
    QVERIFY(QFile::exists(f.Path(QStringLiteral("velmoran.INI"))));
    // No help file anywhere: the box names the place beside the executable.
    qputenv("XDG_DATA_DIRS", f.Path(QStringLiteral("no-data")).toLocal8Bit());
    test::Find<QAction>(form, "ActionHelpContents")->trigger();
    QCOMPARE(f.platform.messages.back().text,
             QStringLiteral("The help file %1 does not exist.").arg(f.Path(QStringLiteral("velmoran.CHM"))));
  }

  void startsWithConfiguration() {
    Fixture f;
    // LEFT is given in hexadecimal, so 0x20 = 2 × 16 = 32, and TOP is negative; both must reach
    // the window's position unchanged, as (32, -5). A negative value is a valid place and must not
    // be taken for a missing one.
    MainWindow& form = f.Open("[APPS]\r\nDCC32=C:\\Bin\\DCC32.EXE\r\n[WINDOW]\r\nLEFT=0x20\r\nTOP=-5\r\n");
    QVERIFY(f.platform.messages.empty());
    QCOMPARE(test::Find<QLineEdit>(form, "EditCompiler")->text(), QStringLiteral("C:\\Bin\\DCC32.EXE"));
    // The file has no entry for Make, so the default name appears. That default needs a
    // configuration file: without one, as in the test above, the same box is empty.
    QCOMPARE(test::Find<QLineEdit>(form, "EditMake")->text(), QStringLiteral("MAKE.EXE"));
    QCOMPARE(form.pos(), QPoint(32, -5));
    QVERIFY(f.CommandLine().startsWith(QStringLiteral("C:\\Bin\\DCC32.EXE -CC")));
  }

  void defaultsAndBindings() {
    Fixture f;
    MainWindow& form = f.Open("");
    QCOMPARE(test::Find<QTabWidget>(form, "PageControlCompiler")->currentWidget(), test::Find<QWidget>(form, "TabSheetMain"));
    // One radio button from each of the three groups, and two check boxes. The loop below compares
    // every checkable button of the window with this set, so a new option that starts checked has
    // to be added here, and one that starts unchecked passes as it is.
    const QSet<QString> checked = {"RadioButtonConsole", "RadioButtonO3", "RadioButtonUnit",
                                   "CheckBoxHints", "CheckBoxWarnings"};
    for (QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
      // Ordinary push buttons are descendants of QAbstractButton too, but have no checked state to
      // compare.
      if (!button->isCheckable()) continue;
      QVERIFY2(button->isChecked() == checked.contains(button->objectName()),
               qPrintable(button->objectName()));
    }
    QCOMPARE(test::Find<QPushButton>(form, "ButtonUnitsAdd")->text(), QStringLiteral("Add &Unit Directory"));
    QCOMPARE(test::Find<QPushButton>(form, "ButtonUnitBrowse")->text(), QStringLiteral("Get Units"));
    QCOMPARE(form.centralWidget()->size(), QSize(571, 406));
    // It starts at its designed size, which is its least; it can grow.
    QVERIFY(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    QCOMPARE(form.minimumSize(), form.size());

    // Run's controls follow ActionRun together; Compile's never grey out.
    QVERIFY(!test::Find<QAction>(form, "ActionRun")->isEnabled());
    QVERIFY(!test::Find<QPushButton>(form, "ButtonRun")->isEnabled());
    QVERIFY(!test::Find<QAction>(form, "MenuItemActionsRun")->isEnabled());
    // No source is open yet, so the Compile action is disabled, while the button and the menu item
    // stay enabled. They therefore cannot simply mirror the action's enabled state, as the Run
    // controls do.
    QVERIFY(!test::Find<QAction>(form, "ActionCompile")->isEnabled());
    QVERIFY(test::Find<QPushButton>(form, "ButtonCompile")->isEnabled());
    QVERIFY(test::Find<QAction>(form, "MenuItemCompile")->isEnabled());
    // Setting the action by hand, with no target built, shows that the button and the menu item
    // take their state from the action itself and not from a check of their own.
    test::Find<QAction>(form, "ActionRun")->setEnabled(true);
    QVERIFY(test::Find<QPushButton>(form, "ButtonRun")->isEnabled());
    QVERIFY(test::Find<QAction>(form, "MenuItemActionsRun")->isEnabled());
  }

  void radioGroups_data() {
    QTest::addColumn<QString>("click");
    QTest::addColumn<QStringList>("checkedAfter");
    // Each row names the radio button to click and the complete set that must be checked
    // afterwards: the clicked one and the defaults of the two other groups. Clicking
    // RadioButtonO4, for example, must release RadioButtonO3 and leave RadioButtonConsole and
    // RadioButtonUnit alone.
    QTest::newRow("optimisation") << "RadioButtonO4"
                                  << QStringList{"RadioButtonO4", "RadioButtonConsole", "RadioButtonUnit"};
    QTest::newRow("target") << "RadioButtonGUI"
                            << QStringList{"RadioButtonGUI", "RadioButtonO3", "RadioButtonUnit"};
    QTest::newRow("target type") << "RadioButtonBPL"
                                 << QStringList{"RadioButtonBPL", "RadioButtonO3", "RadioButtonConsole"};
  }
  void radioGroups() {
    QFETCH(QString, click);
    QFETCH(QStringList, checkedAfter);
    Fixture f;
    MainWindow& form = f.Open("");
    form.findChild<QRadioButton*>(click)->click();
    QStringList checked;
    for (QRadioButton* radio : form.findChildren<QRadioButton*>())
      if (radio->isChecked()) checked << radio->objectName();
    // findChildren returns the buttons in the order of the object tree, which need not match the
    // order in the row, so both lists are sorted and compared as sets.
    checked.sort();
    checkedAfter.sort();
    QCOMPARE(checked, checkedAfter);
  }

  void clicksReachTheTexts_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("refreshesAtOnce");
    // The two rows are the two kinds of option. A click on Quiet refreshes both texts at the next
    // pass of the event loop. A click on DOS refreshes neither: its flag enters the command line
    // at the next idle moment, and the makefile only when something else refreshes it.
    QTest::newRow("Quiet refreshes") << "CheckBoxQuiet" << " -Q" << true;
    QTest::newRow("DOS waits for idle") << "CheckBoxDOS" << " -P" << false;
  }
  void clicksReachTheTexts() {
    QFETCH(QString, box);
    QFETCH(QString, flag);
    QFETCH(bool, refreshesAtOnce);
    Fixture f;
    MainWindow& form = f.Open("");
    form.findChild<QCheckBox*>(box)->click();
    // For the DOS row both sides are false here: one pass of events has gone by, yet " -P" must
    // still be missing. The check thus also fails if the option starts to refresh at once.
    QCOMPARE(f.CommandLine().contains(flag), refreshesAtOnce);
    QCOMPARE(f.Makefile().contains(flag), refreshesAtOnce);
    test::RunUntilIdle();
    QVERIFY(f.CommandLine().contains(flag));  // every change shows at the next idle moment
    // The idle moment brings the command line up to date but leaves the makefile as it was, so for
    // DOS the flag is still absent here. The click on another option below is what makes it
    // appear.
    QCOMPARE(f.Makefile().contains(flag), refreshesAtOnce);
    test::Find<QCheckBox>(form, "CheckBoxAll")->click();  // any refresh brings the makefile up to date
    QVERIFY(f.Makefile().contains(flag));
  }

  // The Build page and Additional Flags in the DCC32 dialect: Delphi's
  // switches after the option switches, in the command line, the batch file
  // and CFLAGS; what DCC32 has no switch for is disabled.
  void buildSettingsInTheDcc32Dialect() {
    Fixture f;
    MainWindow& form = f.Open("");
    QVERIFY(!test::Find<QComboBox>(form, "ComboBoxSyntaxMode")->isEnabled());
    QVERIFY(!test::Find<QLineEdit>(form, "EditLibraryDirs")->isEnabled());
    QCOMPARE(test::Find<QTabWidget>(form, "PageControlCompiler")->tabText(5), QStringLiteral("&Build:"));
    // The blanks around the typed flags are there on purpose. The expected line has one blank
    // before -$Y+ and just the usual two before the quoted source, so the text must be trimmed
    // before it is joined to the switches; the blank between the two flags stays.
    test::Find<QLineEdit>(form, "EditAdd")->setText(QStringLiteral(" -$Y+ -K00400000 "));
    test::Find<QLineEdit>(form, "EditDefines")->setText(QStringLiteral("RELEASE;TRACE"));
    // Index 0 is the compiler's default in both boxes and adds no switch. Index 1 of the debug box
    // gives two switches, -$D- and -$L-, and index 2 of the optimization box gives -$O+.
    // Reordering the entries of a box would change what these indexes mean.
    test::Find<QComboBox>(form, "ComboBoxDebugInfo")->setCurrentIndex(1);
    test::Find<QComboBox>(form, "ComboBoxOptimization")->setCurrentIndex(2);
    // This folder contains a blank, so its switch is written with quotes, as -E"C:\My Out". The
    // unit folder has none and stays bare, as -NC:\Dcu. One test with both shows that quoting
    // depends on the value.
    test::Find<QLineEdit>(form, "EditOutputDir")->setText(QStringLiteral("C:\\My Out"));
    test::Find<QLineEdit>(form, "EditUnitOutputDir")->setText(QStringLiteral("C:\\Dcu"));
    // Makefile and command line follow at once.
    const QString switches = QStringLiteral(
        " -CC -H -W -O3 -DRELEASE;TRACE -$D- -$L- -$O+ -E\"C:\\My Out\" -NC:\\Dcu -$Y+ -K00400000");
    QCOMPARE(f.CommandLine(), QStringLiteral("DCC32.EXE") + switches + QStringLiteral("  \"\""));
    QVERIFY(f.Makefile().startsWith(
        QStringLiteral("CC=DCC32.EXE\nCFLAGS=") + switches + u'\n'));
    // Back at the defaults, every byte is as before.
    test::Find<QLineEdit>(form, "EditAdd")->clear();
    test::Find<QLineEdit>(form, "EditDefines")->clear();
    test::Find<QComboBox>(form, "ComboBoxDebugInfo")->setCurrentIndex(0);
    test::Find<QComboBox>(form, "ComboBoxOptimization")->setCurrentIndex(0);
    test::Find<QLineEdit>(form, "EditOutputDir")->clear();
    test::Find<QLineEdit>(form, "EditUnitOutputDir")->clear();
    // Clearing the boxes must leave nothing behind, not even an additional blank or an empty
    // switch such as a bare -D or -E, so the whole line is compared.
    QCOMPARE(f.CommandLine(), QStringLiteral("DCC32.EXE -CC -H -W -O3  \"\""));
    // Additional Flags alone bring the makefile up to date at once too.
    test::Find<QLineEdit>(form, "EditAdd")->setText(QStringLiteral("-$Y+"));
    QVERIFY(f.Makefile().startsWith(
        QStringLiteral("CC=DCC32.EXE\nCFLAGS= -CC -H -W -O3 -$Y+\n")));
  }

  void idleLeavesAnUnchangedCommandLineAlone() {
    Fixture f;
    MainWindow& form = f.Open("");
    // In "DCC32.EXE -CC" the compiler's name takes positions 0 to 8 and the blank position 9, so
    // 10 to 13, end excluded, selects "-CC". Setting the text again would drop the selection, even
    // with an equal text, so a selection that survives proves that the idle pass did not write to
    // the box.
    test::Find<TextView>(form, "MemoCommandline")->Select(10, 13);
    // Typed text is never read back.
    test::Find<QLineEdit>(form, "EditSource")->setText(QStringLiteral("typed.dpr"));
    test::Find<QLineEdit>(form, "EditCompiler")->setText(QStringLiteral("typed.exe"));
    test::RunUntilIdle();
    QCOMPARE(test::Find<TextView>(form, "MemoCommandline")->SelectedText(), QStringLiteral("-CC"));
    QCOMPARE(f.CommandLine(), QStringLiteral("DCC32.EXE -CC -H -W -O3  \"\""));
  }

  void compileFillsTheOutputList() {
    Fixture f;
    MainWindow& form = f.Open("");
    const QString compiler = f.Path(QStringLiteral("DCC32.EXE"));
    QVERIFY(QFile::copy(QStringLiteral(FAKE_DCC32), compiler));
    f.platform.fileAnswers << compiler;
    test::Find<QPushButton>(form, "ButtonDCC32")->click();
    const QString source = f.Path(QStringLiteral("Hello.dpr"));
    WriteFile(source, "progress\n");
    f.OpenSource(source);

    // A line left from before must be gone after the run, so the check below compares the complete
    // list and not just its end.
    test::Find<OutputList>(form, "ListBoxConsole")->Items()->Append("old run");
    test::Find<QCheckBox>(form, "CheckBoxDOS")->click();  // no refresh, yet Compile passes -P
    test::Find<QPushButton>(form, "ButtonCompile")->click();
    QVERIFY(WaitForRun(form));
    QCOMPARE(test::Find<OutputList>(form, "ListBoxConsole")->Lines(), (Lines{"Hello.dpr(3)", "Done.", ""}));
    QCOMPARE(test::Find<OutputList>(form, "ListBoxConsole")->model()->rowCount(), 3);
    QVERIFY(!test::Find<QAction>(form, "ActionRun")->isEnabled());  // nothing was built

    WriteFile(source, "build\n");
    // The second run starts from the menu item, where the first used the button, so both ways into
    // Compile are covered. The source was rewritten on disk without being opened again, and the
    // run must use the new content.
    test::Find<QAction>(form, "MenuItemCompile")->trigger();
    QVERIFY(WaitForRun(form));
    QVERIFY(test::Find<OutputList>(form, "ListBoxConsole")->Lines().at(1).find(" -P ") != std::string::npos);
    QVERIFY(test::Find<QAction>(form, "ActionRun")->isEnabled());  // Hello.exe counts for Hello.EXE
    QVERIFY(f.platform.messages.empty());
  }

  // A compiler that never ends, with a process of its own: Stop, Escape and
  // closing the window end both, keep the lines so far and end the run as
  // stopped.
  void stopEndsTheCompilerAndWhatItStarted_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Stop") << "stop";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("closing the window") << "close";
  }
  void stopEndsTheCompilerAndWhatItStarted() {
    QFETCH(QString, how);
    Fixture f;
    // FAKE_DCC32 is a string literal given by the build, so it joins its neighbours into one
    // configuration text. Here the compiler is configured by its own path and not copied under a
    // Delphi name.
    MainWindow& form = f.Shown("[APPS]\r\nDCC32=" FAKE_DCC32 "\r\n");
    const QString path = f.Path(QStringLiteral("Hello.dpr"));
    WriteFile(path, "tree\n");
    f.OpenSource(path);
    auto* output = test::Find<OutputList>(form, "ListBoxConsole");
    auto* stop = test::Find<QAction>(form, "ActionStop");
    QVERIFY(!stop->isEnabled());
    test::Find<QPushButton>(form, "ButtonCompile")->click();
    QVERIFY(form.Compiling());
    // The line shows while the compiler still runs.
    QTRY_VERIFY(output->model()->rowCount() >= 1);
    // The line is read while the run lasts, because the ids are needed before the processes are
    // stopped. It is kept to be compared with the list afterwards: stopping must not remove or
    // alter what was already shown.
    const std::string first = output->Lines().at(0);
    long child = 0;
    long grandchild = 0;
    QCOMPARE(std::sscanf(first.c_str(), "%ld %ld", &child, &grandchild), 2);
    // Both processes must be seen alive first. Otherwise the later checks that they have ended
    // would also pass for a compiler that had died on its own.
    QVERIFY(child > 0 && grandchild > 0 && !test::Ended(child) && !test::Ended(grandchild));
    QVERIFY(form.Compiling());

    if (how == QLatin1String("stop")) {
      stop->trigger();
    } else if (how == QLatin1String("escape")) {
      // The key goes to whatever holds the focus and not to a chosen control, so Escape has to
      // work from where the user is after pressing Compile.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    } else {
      // close() hides the window but does not destroy it, since the fixture owns it. That is why
      // the form can still be asked here, and why its output list can be read after the close.
      QVERIFY(form.close());
      QVERIFY(!form.Compiling());  // closing waited for the end
    }
    QVERIFY(WaitForRun(form));
    // Stopping the run and the disappearance of its processes are separate events, so both ids are
    // polled. The second one matters most: ending the compiler alone would leave the process it
    // started running on.
    QTRY_VERIFY(test::Ended(child));
    QTRY_VERIFY(test::Ended(grandchild));
    // The list ends with an empty last line, as it does after a run that ends by itself, so a
    // stopped run closes its output in the same way.
    QCOMPARE(output->Lines(), (Lines{first, ""}));
    if (how != QLatin1String("close")) {
      const QString summary = test::Find<QLabel>(form, "LabelSummary")->text();
      QVERIFY2(summary.endsWith(QStringLiteral(" s — stopped")), qPrintable(summary));
      QVERIFY(!stop->isEnabled());
    }
    QVERIFY(f.platform.messages.empty());
  }

  // SIGTERM, SIGINT and SIGHUP (logout) during a compile end the compiler
  // and what it started, and the program ends normally.
  void endingSignalStopsTheCompile_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
  }
  void endingSignalStopsTheCompile() {
    QFETCH(int, signal);
    QTemporaryDir dir;
    // A folder of its own: the program keeps its configuration beside itself.
    const QString program = dir.filePath(QStringLiteral("velmoran"));
    // The driver runs as a separate process because the signal is meant to end the whole program,
    // and sending it to this one would end the test run.
    QVERIFY(QFile::copy(QStringLiteral(ENDING_SIGNAL_DRIVER), program));
    const QString source = dir.filePath(QStringLiteral("Hello.dpr"));
    WriteFile(source, "tree\n");
    QProcess velmoran;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the driver open its window without a display, whatever this test
    // run itself uses.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    velmoran.setProcessEnvironment(environment);
    velmoran.start(program, {QStringLiteral(FAKE_DCC32), source});
    QVERIFY(velmoran.waitForStarted());
    // The wait ends with the first line or with the process. A driver that fails at its start is
    // thus reported by the next check at once, not after the full 15 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(velmoran.canReadLine() || velmoran.state() != QProcess::Running, 15000);
    long child = 0;
    long grandchild = 0;
    QCOMPARE(std::sscanf(velmoran.readLine().constData(), "%ld %ld", &child, &grandchild), 2);
    QVERIFY(child > 0 && grandchild > 0 && !test::Ended(child) && !test::Ended(grandchild));
    QCOMPARE(::kill(static_cast<pid_t>(velmoran.processId()), signal), 0);
    QVERIFY(velmoran.waitForFinished(15000));
    // A process that dies from an unhandled signal is reported as CrashExit. NormalExit with code
    // 0 therefore shows that the signal was caught and that the program left through its usual
    // end.
    QCOMPARE(velmoran.exitStatus(), QProcess::NormalExit);
    QCOMPARE(velmoran.exitCode(), 0);
    // The line with the process ids has been read already, so this is the rest of the output: the
    // driver reports the end of the run before it exits, and prints nothing else.
    QCOMPARE(velmoran.readAll().trimmed(), QByteArray("ended 0"));
    QTRY_VERIFY(test::Ended(child));
    QTRY_VERIFY(test::Ended(grandchild));
  }

  // While a run lasts the window paints and its timers fire, but nothing
  // that feeds the composition and no command but Stop can be used; after
  // the run everything is as it was.
  void windowStaysLiveButHeldDuringARun() {
    Fixture f;
    MainWindow& form = f.Shown("[APPS]\r\nDCC32=" FAKE_DCC32 "\r\n");
    const QString path = f.Path(QStringLiteral("Hello.dpr"));
    WriteFile(path, "never\n");
    f.OpenSource(path);
    // Two sources fill this list: the buttons, edits and lists found on the pages, and the named
    // buttons and actions outside them. A control added to a page later is covered without a
    // change here, as long as it is one of those three kinds; a new command has to be named.
    QList<QObject*> held;
    for (QWidget* widget : test::Find<QTabWidget>(form, "PageControlCompiler")->findChildren<QWidget*>()) {
      if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
          qobject_cast<QListWidget*>(widget))
        held << widget;
    }
    for (const char* name : {"ButtonCompile", "ButtonSaveBat", "ButtonMakefile"}) held << test::Find<QPushButton>(form, name);
    for (const char* name : {"FileOpenAction", "FileSaveAction", "ExportMakefileAction", "ActionCompile",
                             "MenuItemCompile", "ActionRun", "MenuItemActionsRun", "MenuItemSave",
                             "ActionAddUnit", "ActionGetIncludes"})
      held << test::Find<QAction>(form, name);
    // QWidget and QAction both have isEnabled() but share no base class that declares it, so the
    // object is cast to one or the other. The second cast is not checked, which means that nothing
    // else may be put into `held`.
    const auto enabled = [](QObject* object) {
      if (auto* widget = qobject_cast<QWidget*>(object)) return widget->isEnabled();
      return qobject_cast<QAction*>(object)->isEnabled();
    };
    // Some of these are disabled before the run already, such as Run with nothing built. The state
    // after the run is therefore compared with each one's own earlier state and not with
    // "enabled".
    QList<bool> before;
    for (QObject* object : held) before << enabled(object);
    auto* dos = test::Find<QCheckBox>(form, "CheckBoxDOS");
    const bool dosBefore = dos->isChecked();
    const QString commandLine = f.CommandLine();

    test::Find<QPushButton>(form, "ButtonCompile")->click();
    QVERIFY(form.Compiling());
    for (QObject* object : held) QVERIFY2(!enabled(object), qPrintable(object->objectName()));
    QVERIFY(test::Find<QAction>(form, "ActionStop")->isEnabled());
    // isEnabled() tells what the box says about itself; a real mouse click also shows that it does
    // not react. DOS is a telling choice, because a change to it would not show in the texts at
    // once.
    QTest::mouseClick(dos, Qt::LeftButton);
    QCOMPARE(dos->isChecked(), dosBefore);

    auto* output = test::Find<OutputList>(form, "ListBoxConsole");
    PaintCounter counter;
    output->viewport()->installEventFilter(&counter);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    // This asks for a repaint, which is carried out only if the event loop gets its turn. The
    // condition after it needs three ticks of a 5 ms timer and one paint while the compiler is
    // still running; a call that blocked until the compiler's end would leave both counters at
    // zero.
    output->viewport()->update();
    QTRY_VERIFY(ticks >= 3 && counter.paints >= 1);
    QTRY_COMPARE(output->model()->rowCount(), 1);
    QVERIFY(form.Compiling());
    // The texts must be the same during the run as before it, since the composition is held still
    // together with its controls.
    QCOMPARE(f.CommandLine(), commandLine);

    test::Find<QAction>(form, "ActionStop")->trigger();
    QVERIFY(WaitForRun(form));
    for (qsizetype i = 0; i < held.size(); ++i)
      QVERIFY2(enabled(held[i]) == before[i], qPrintable(held[i]->objectName()));
    QVERIFY(!test::Find<QAction>(form, "ActionStop")->isEnabled());
  }

  void summaryFollowsEveryRun_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("end");
    QTest::newRow("ended") << QByteArray("progress\n") << Lines{"Hello.dpr(3)", "Done.", ""}
                           << "0 errors, 0 warnings, 0 hints" << "exit code 0";
    // An empty list here means that the lines are not compared, not that none are expected; the
    // check further down skips the comparison for this row.
    QTest::newRow("failed") << QByteArray("fail\n") << Lines{}
                            << "1 error, 0 warnings, 0 hints" << "exit code 1";
    QTest::newRow("still running") << QByteArray("linger\n") << Lines{"Hello.dpr(2) Warning: W1000 still here", ""}
                                   << "0 errors, 1 warning, 0 hints"
                                   << "still running after the 5-second wait";
  }

  void summaryFollowsEveryRun() {
    QFETCH(QByteArray, source);
    QFETCH(Lines, lines);
    QFETCH(QString, counts);
    QFETCH(QString, end);
    Fixture f;
    MainWindow& form = f.Shown("[APPS]\r\nDCC32=" FAKE_DCC32 "\r\n");
    const QString path = f.Path(QStringLiteral("Hello.dpr"));
    WriteFile(path, source);
    f.OpenSource(path);
    auto* summary = test::Find<QLabel>(form, "LabelSummary");
    auto* output = test::Find<OutputList>(form, "ListBoxConsole");
    QVERIFY(summary->text().isEmpty());
    // The label takes free room: it covers none of the group's controls.
    for (const QWidget* other : summary->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other != summary) QVERIFY2(!other->geometry().intersects(summary->geometry()), qPrintable(other->objectName()));
    }
    // The summary takes its place without moving or shrinking the list, so the list's designed
    // rectangle is checked as it stands.
    QCOMPARE(output->geometry(), QRect(6, 46, 547, 135));

    test::Find<QPushButton>(form, "ButtonCompile")->click();
    QVERIFY(WaitForRun(form));
    const QString text = summary->text();
    // The text has three parts joined by dashes: counts, duration and end. The duration differs
    // from run to run, so only the start and the end are compared; for the first row these are "0
    // errors, 0 warnings, 0 hints — " and " s — exit code 0".
    QVERIFY2(text.startsWith(counts + QStringLiteral(" — ")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral(" s — ") + end), qPrintable(text));
    QVERIFY(summary->isVisible());
    // isVisible() is true even for a label that is partly covered or too narrow. Comparing the
    // width of its visible region with the width of the text makes sure that the sentence can be
    // read in full.
    QVERIFY(summary->visibleRegion().boundingRect().width() >= summary->fontMetrics().horizontalAdvance(text));
    QAccessibleInterface* said = QAccessible::queryAccessibleInterface(summary);
    QCOMPARE(said->text(QAccessible::Name), text);
    // The list holds the compiler's lines and nothing more.
    if (!lines.empty()) QCOMPARE(output->Lines(), lines);
    // The list keeps its lines in two views, Lines() and the model that the control shows, and the
    // two must agree. The loop after it makes sure that the summary was not also added as a line.
    QVERIFY(output->Lines().size() == static_cast<std::size_t>(output->model()->rowCount()));
    for (const std::string& line : output->Lines()) QVERIFY(QString::fromStdString(line) != text);
  }

  // The summary speaks of the run of one source: opening another takes it
  // away (the output list stays), opening the same one again does not.
  void summaryGoesWhenAnotherSourceOpens() {
    Fixture f;
    MainWindow& form = f.Shown("[APPS]\r\nDCC32=" FAKE_DCC32 "\r\n");
    auto* summary = test::Find<QLabel>(form, "LabelSummary");
    // The accessible name of the still empty label is taken as the reference, because an empty
    // text need not give an empty name. After another source opens, a screen reader must get this
    // name again and not the old summary.
    const QString unsaid = QAccessible::queryAccessibleInterface(summary)->text(QAccessible::Name);
    const QString hello = f.Path(QStringLiteral("Hello.dpr"));
    const QString other = f.Path(QStringLiteral("Other.dpr"));
    WriteFile(hello, "progress\n");
    WriteFile(other, "progress\n");
    f.OpenSource(hello);
    test::Find<QPushButton>(form, "ButtonCompile")->click();
    QVERIFY(WaitForRun(form));
    const QString text = summary->text();
    QVERIFY(text.startsWith(QStringLiteral("0 errors")));
    const Lines lines = test::Find<OutputList>(form, "ListBoxConsole")->Lines();
    f.OpenSource(hello);
    QCOMPARE(summary->text(), text);
    f.OpenSource(other);
    QCOMPARE(summary->text(), QString());
    QCOMPARE(QAccessible::queryAccessibleInterface(summary)->text(QAccessible::Name), unsaid);
    QCOMPARE(test::Find<OutputList>(form, "ListBoxConsole")->Lines(), lines);
  }

  // A first start finds the compilers of the machine (here a PATH and a
  // Wine prefix of the test's own) and lists them with their versions on
  // the Configure page; nothing is configured until Use takes one.
  void firstStartOffersTheCompilersFound() {
    Fixture f;
    // The destructor puts both variables back even when a check returns early. A WINEPREFIX that
    // was not set is removed again and not set to an empty string, since programs can tell the two
    // apart; that is why its presence is stored beside its value.
    struct Environment {
      QByteArray path = qgetenv("PATH");
      QByteArray prefix = qgetenv("WINEPREFIX");
      bool hadPrefix = qEnvironmentVariableIsSet("WINEPREFIX");
      ~Environment() {
        qputenv("PATH", path);
        hadPrefix ? qputenv("WINEPREFIX", prefix) : qunsetenv("WINEPREFIX");
      }
    } saved;
    QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("tools")));
    QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("wine/drive_c/Program Files/Borland/Delphi7/Bin")));
    const QString fpc = f.Path(QStringLiteral("tools/fpc"));
    const QString lazbuild = f.Path(QStringLiteral("tools/lazbuild"));
    const QString dcc32 = f.Path(QStringLiteral("wine/drive_c/Program Files/Borland/Delphi7/Bin/DCC32.EXE"));
    // These scripts answer any call with a version number. They name their interpreter by its full
    // path and use just a built-in command, so they still work when PATH is cut down to this one
    // folder.
    WriteFile(fpc, "#!/bin/sh\necho 3.2.2\n");
    WriteFile(lazbuild, "#!/bin/sh\necho 2.2.6\n");
    // Two bytes are enough to have this file listed, but it holds no version. The "Delphi7" in its
    // entry can only come from the path, where it is the name of a folder.
    WriteFile(dcc32, "MZ");
    for (const QString& script : {fpc, lazbuild})
      QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // PATH is replaced and not extended, so that compilers installed on the machine cannot enter
    // the list and upset the count of three. Both variables have to be set before the window is
    // made, because the search belongs to the start.
    qputenv("PATH", QFile::encodeName(f.Path(QStringLiteral("tools"))));
    qputenv("WINEPREFIX", QFile::encodeName(f.Path(QStringLiteral("wine"))));
    MainWindow& form = f.Open();
    QCOMPARE(f.platform.messages.size(), std::size_t{1});  // the box stays
    auto* found = test::Find<QComboBox>(form, "ComboBoxFound");
    // The entries arrive after the constructor has returned, so the count is waited for. Once it
    // is reached, the order is fixed: the two tools from PATH come first and the one from the Wine
    // prefix last.
    QTRY_COMPARE(found->count(), 3);
    QCOMPARE(found->itemText(0), QStringLiteral("fpc 3.2.2 — ") + fpc);
    QCOMPARE(found->itemText(1), QStringLiteral("lazbuild 2.2.6 — ") + lazbuild);
    QCOMPARE(found->itemText(2), QStringLiteral("DCC32.EXE Delphi7 (Windows) — ") + dcc32);
    QVERIFY(!QFile::exists(f.Path(QStringLiteral("velmoran.INI"))));
    QVERIFY(test::Find<QLineEdit>(form, "EditCompiler")->text().isEmpty());

    auto* use = test::Find<QPushButton>(form, "ButtonUseFound");
    use->click();
    QCOMPARE(test::Find<QLineEdit>(form, "EditCompiler")->text(), fpc);
    QCOMPARE(test::Find<QLabel>(form, "LabelDCC32")->text(), QStringLiteral("Free Pascal compiler:"));
    QVERIFY2(f.CommandLine().startsWith(fpc + u' '), qPrintable(f.CommandLine()));
    // The kind of the entry decides where Use puts it: lazbuild goes to a box of its own and not
    // to the compiler's.
    found->setCurrentIndex(1);
    use->click();
    QCOMPARE(test::Find<QLineEdit>(form, "EditLazbuild")->text(), lazbuild);
    const QByteArray ini = ReadAll(f.Path(QStringLiteral("velmoran.INI")));
    // Both keys must be there after the second Use, so storing one of them has to keep the other.
    QVERIFY2(ini.contains("DCC32=" + fpc.toUtf8()) && ini.contains("LAZBUILD=" + lazbuild.toUtf8()), ini.constData());
  }

  // The Configure page's label says the kind of compiler in use, and Set
  // Compiler starts with that kind's filter, all files among them.
  void configurePageFollowsTheCompilersKind_data() {
    QTest::addColumn<QByteArray>("compiler");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("filter");
    // The last column is the position of the filter that Set Compiler must start with. No compiler
    // at all is treated like DCC32, and dcc64 starts with the last of the three filters, the one
    // for all files. These paths need not exist, so the name is what decides here.
    QTest::newRow("none") << QByteArray() << "DCC32.EXE:" << 0;
    QTest::newRow("DCC32") << QByteArray("C:\\Delphi7\\Bin\\DCC32.EXE") << "DCC32.EXE:" << 0;
    QTest::newRow("fpc") << QByteArray("/usr/bin/fpc") << "Free Pascal compiler:" << 1;
    QTest::newRow("dcc64") << QByteArray("/w/drive_c/Embarcadero/bin/dcc64.exe") << "Delphi compiler:" << 2;
  }
  void configurePageFollowsTheCompilersKind() {
    QFETCH(QByteArray, compiler);
    QFETCH(QString, label);
    QFETCH(int, filter);
    Fixture f;
    MainWindow& form = f.Open("[APPS]\r\nDCC32=" + compiler + "\r\n");
    QCOMPARE(test::Find<QLabel>(form, "LabelDCC32")->text(), label);
    // An empty answer cancels the dialog. It is still built by then, so its filters can be
    // examined while the configured compiler stays in use.
    f.platform.fileAnswers << QString();
    test::Find<QPushButton>(form, "ButtonDCC32")->click();
    auto* dialog = test::Find<QFileDialog>(form, "OpenDialogDCC32");
    QCOMPARE(dialog->nameFilters().size(), 3);
    QVERIFY(dialog->nameFilters().constLast().startsWith(QStringLiteral("All Files")));
    // The selected filter is compared as the beginning of the full one, so a name reported without
    // its file patterns passes too. value() returns an empty string for a position that does not
    // exist, where an index operator would stop the program.
    QVERIFY2(dialog->nameFilters().value(filter).startsWith(dialog->selectedNameFilter()),
             qPrintable(dialog->selectedNameFilter()));
    // A compiler of another kind chosen: the label follows.
    const QString fpc = f.Path(QStringLiteral("fpc"));
    WriteFile(fpc, "");
    f.platform.fileAnswers << fpc;
    test::Find<QPushButton>(form, "ButtonDCC32")->click();
    QCOMPARE(test::Find<QLabel>(form, "LabelDCC32")->text(), QStringLiteral("Free Pascal compiler:"));
  }

  // The message editor is set on the Configure page: stored as typed, in
  // use at once and tried on the source at its first line. Without one the
  // desktop's default application opens a message's file, and the console
  // says once that it cannot be told the line.
  void messageEditorIsSetOnTheConfigurePage() {
    Fixture f;
    const QString source = f.Path(QStringLiteral("Hello.dpr"));
    WriteFile(source, "program Hello;\n");
    MainWindow& form = f.Shown("[APPS]\r\nDCC32=" FAKE_DCC32 "\r\n");
    f.OpenSource(source);
    auto* output = test::Find<OutputList>(form, "ListBoxConsole");
    // The two messages differ only in their line, so the editor's argument later shows which one
    // was opened.
    output->Items()->Append("Hello.dpr(3) Error: E2003 Undeclared identifier");
    output->Items()->Append("Hello.dpr(4) Error: E2003 Undeclared identifier");
    output->RepaintNow();
    const auto open = [&](int row) {
      output->setCurrentIndex(output->model()->index(row, 0));
      QTest::keyClick(output, Qt::Key_Return);
    };
    const Lines before = output->Lines();
    open(0);
    open(1);
    // Two messages opened through the desktop give two addresses, but the note appears once. It is
    // added after the existing lines, so the rows used further down keep their numbers.
    QCOMPARE(f.platform.urls.size(), 2);
    Lines said = before;
    said.push_back(kNoEditorNote);  // once
    QCOMPARE(output->Lines(), said);

    auto* edit = test::Find<QLineEdit>(form, "EditEditor");
    QVERIFY(edit->text().isEmpty());
    // The command tests three things together: quotes keep a program name with a blank in one
    // piece, %l becomes the line, and the quoted %f becomes one argument. For the message in row 1
    // the result is the program `my edit` with the arguments `--line=4` and the source's path.
    const QString command = QStringLiteral("\"my edit\" --line=%l \"%f\"");
    edit->setText(command);
    test::Find<QPushButton>(form, "ButtonSetEditor")->click();
    QCOMPARE(f.platform.started.size(), std::size_t{1});
    QCOMPARE(f.platform.started[0], std::pair(QStringLiteral("my edit"), QStringList{QStringLiteral("--line=1"), source}));
    open(1);
    QCOMPARE(f.platform.started.back().second, (QStringList{QStringLiteral("--line=4"), source}));
    // The number of addresses has not grown, so with an editor set the desktop is no longer asked
    // as well.
    QCOMPARE(f.platform.urls.size(), 2);
    // Kept as typed: the next start has it.
    const auto config = velmoran::shell::LoadConfiguration(f.Path(QStringLiteral("velmoran.INI")).toStdString());
    QVERIFY(config);
    QCOMPARE(QString::fromStdString(config->editorCommand), command);
    // Called without a configuration text, Open leaves the stored file as it is and reads it like
    // a new start. It also destroys the old window, so `form`, `output` and `edit` are no longer
    // valid, and the check goes through f.form.
    f.Open();
    QCOMPARE(test::Find<QLineEdit>(*f.form, "EditEditor")->text(), command);
  }

  // A control disabled only with its group (the Directories page's lists
  // while lazbuild builds) follows its group again after a run, rather
  // than staying disabled by itself.
  void aRunRestoresWhatEachControlSetItself() {
    Fixture f;
    MainWindow& form = f.Shown("[APPS]\r\nDCC32=" FAKE_DCC32 "\r\n");
    const QString path = f.Path(QStringLiteral("Hello.dpr"));
    WriteFile(path, "progress\n");
    f.OpenSource(path);
    auto* group = test::Find<QWidget>(form, "GroupBoxUnits");
    // Disabling the group makes its children report themselves as disabled although nobody
    // disabled them one by one. A run that stored isEnabled() and later wrote it back would turn
    // that borrowed state into their own, and they would then stay disabled when the group comes
    // back.
    group->setEnabled(false);
    test::Find<QPushButton>(form, "ButtonCompile")->click();
    QVERIFY(WaitForRun(form));
    group->setEnabled(true);
    for (const char* name : {"ListBoxUnits", "EditUnits", "ButtonUnitsAdd", "ButtonUnitBrowse"})
      QVERIFY2(test::Find<QWidget>(form, name)->isEnabled(), name);
  }

  // Save Batchfile and Export Makefile keep their last file while the
  // source stays; for another source they start in its folder with their
  // first name, so a script or makefile lands beside the source it is for.
  void saveDialogsStartBesideTheSource_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("firstName");
    QTest::newRow("Save Batchfile") << "FileSaveAction" << "Make.bat";
    QTest::newRow("Export Makefile") << "ExportMakefileAction" << "Makefile";
  }
  void saveDialogsStartBesideTheSource() {
    QFETCH(QString, command);
    QFETCH(QString, firstName);
    Fixture f;
    for (const char* folder : {"a", "b", "out"}) QVERIFY(QDir(f.dir.path()).mkpath(QLatin1String(folder)));
    WriteFile(f.Path(QStringLiteral("a/Hello.dpr")), "");
    WriteFile(f.Path(QStringLiteral("b/Other.dpr")), "");
    MainWindow& form = f.Open("[APPS]\r\nDCC32=" FAKE_DCC32 "\r\n");
    auto* action = test::Find<QAction>(form, qPrintable(command));
    const QString saved = f.Path(QStringLiteral("out/saved.txt"));
    // This answers the one question of the Export row: `saved` exists after the first trigger, so
    // choosing it again for the other source asks whether to overwrite. The Save Batchfile row
    // asks nothing and leaves the answer unused.
    f.platform.messageAnswers.push_back(QMessageBox::No);  // Export onto it again
    f.OpenSource(f.Path(QStringLiteral("a/Hello.dpr")));
    // The answers read in step with the triggers. For the first source: saved, then cancelled. For
    // the second: cancelled, saved, cancelled. The file at which each dialog starts is therefore
    // a/ with the first name, saved, b/ with the first name twice, and saved.
    f.platform.fileAnswers << saved << QString();
    action->trigger();
    action->trigger();
    f.OpenSource(f.Path(QStringLiteral("b/Other.dpr")));
    f.platform.fileAnswers << QString() << saved << QString();
    action->trigger();  // cancelled: the next opening starts there again
    action->trigger();
    action->trigger();
    QStringList starts;
    // The names of the dialogs and the files they started with are two lists with matching
    // positions. The two openings of a source are recorded there as well and have to be left out.
    for (qsizetype i = 0; i < f.platform.fileDialogsShown.size(); ++i)
      if (f.platform.fileDialogsShown[i] != QStringLiteral("OpenDialogMain")) starts << f.platform.fileDialogFiles[i];
    QCOMPARE(starts,
             (QStringList{f.Path(QStringLiteral("a/")) + firstName, saved, f.Path(QStringLiteral("b/")) + firstName,
                          f.Path(QStringLiteral("b/")) + firstName, saved}));
  }

  void messagesOpenTheirFiles_data() {
    QTest::addColumn<QByteArray>("editor");
    QTest::newRow("editor") << QByteArray("[TOOLS]\r\nEDITOR=my-edit --line=%l \"%f:%c\" 100%%\r\n");
    QTest::newRow("desktop") << QByteArray();
  }

  void messagesOpenTheirFiles() {
    QFETCH(QByteArray, editor);
    Fixture f;
    // The machine's own Wine prefix (~/.wine, where C: is a drive) must not
    // decide where the unmapped drive leads: an empty prefix of the test's.
    struct PrefixForTheTest {
      // The destructor restores the variable however the test ends, and it removes one that was
      // not set before. The fixture is declared earlier and so outlives it.
      QByteArray saved = qgetenv("WINEPREFIX");
      bool had = qEnvironmentVariableIsSet("WINEPREFIX");
      ~PrefixForTheTest() { had ? qputenv("WINEPREFIX", saved) : qunsetenv("WINEPREFIX"); }
    } prefix;
    qputenv("WINEPREFIX", QFile::encodeName(f.Path(QStringLiteral("wine-prefix"))));
    QVERIFY(QDir(f.dir.path()).mkpath(QStringLiteral("src/sub")));
    const QString folder = f.Path(QStringLiteral("src"));
    WriteFile(folder + QStringLiteral("/Hello.dpr"), "program Hello;\n");
    WriteFile(folder + QStringLiteral("/Unit 1.pas"), "unit");
    WriteFile(folder + QStringLiteral("/sub/Two.pas"), "unit");
    WriteFile(folder + QStringLiteral("/sub/Three.pas"), "unit");  // where the replaced mapping leads
    WriteFile(folder + QStringLiteral("/Grüße.pas"), "unit");
    const QByteArray ini = "[APPS]\r\nDCC32=" FAKE_DCC32 "\r\n" + editor;
    MainWindow& form = f.Shown(ini.constData());
    f.OpenSource(folder + QStringLiteral("/Hello.dpr"));
    auto* output = test::Find<OutputList>(form, "ListBoxConsole");
    // The compiler here is a native program, for which the window would read the output as UTF-8.
    // The code page is therefore set by hand after the start, so that the single bytes FC and DF
    // below are read as ü and ß.
    output->SetCodePage(1252);
    // The literal is split after \xDF because a hexadecimal escape takes in all the hex digits
    // that follow, and the "e" of the file name is one. Z: stands for the root of the file system,
    // so the path is simply the folder's with its slashes turned round.
    QByteArray zPath = "Z:" + folder.toUtf8().replace('/', '\\') + "\\Gr\xFC\xDF" "e.pas";
    // The rows are used by number below. Rows 0 and 3 have no location. Row 2 is written in
    // another letter case than the file Two.pas and has no column. Row 4 has a full Windows path,
    // and row 5 lies on a drive that nothing is mapped to.
    const Lines lines = {
        "Borland Delphi Version 15.0",
        "Unit 1.pas(12,5) Error: Undeclared identifier",  // relative, with a blank
        "[Warning] sub\\two.PAS(7): Variable 'x' might not have been initialized",
        "Hint: H2077 no location",
        zPath.toStdString() + "(3) Error: E2003 Undeclared identifier",
        "C:\\Elsewhere\\Three.pas(1) Error: E1 an unmapped drive",
    };
    for (const std::string& line : lines) output->Items()->Append(line);
    output->RepaintNow();
    output->setFocus();

    QStringList opened;
    // Each call uses up what it reports, by taking the last address or clearing the started
    // programs, so the next call sees only what was opened since. An empty string means that
    // nothing was opened.
    const auto lastOpened = [&]() -> QString {
      if (editor.isEmpty()) return f.platform.urls.isEmpty() ? QString() : f.platform.urls.takeLast().toLocalFile();
      if (f.platform.started.empty()) return {};
      const auto [program, arguments] = f.platform.started.back();
      f.platform.started.clear();
      return program + u'|' + arguments.join(u'|');
    };
    // Gives what lastOpened must return in either row: the plain path for the desktop, or the
    // editor's command filled in. For row 1 that is `my-edit|--line=12|<path>:5|100%`, where the
    // doubled percent sign of the setting has become a single one. A message without a column
    // counts as column 1.
    const auto expected = [&](const QString& file, int line, int column) {
      if (editor.isEmpty()) return file;
      return QStringLiteral("my-edit|--line=%1|%2:%3|100%").arg(line).arg(file).arg(column);
    };
    // Enter on a message opens it; a line without a location opens nothing.
    output->setCurrentIndex(output->model()->index(1, 0));
    QTest::keyClick(output, Qt::Key_Return);
    QCOMPARE(lastOpened(), expected(folder + QStringLiteral("/Unit 1.pas"), 12, 5));
    output->setCurrentIndex(output->model()->index(3, 0));
    QTest::keyClick(output, Qt::Key_Return);
    QCOMPARE(lastOpened(), QString());
    // F8 walks on to the next message with a location, Shift+F8 back.
    QTest::keyClick(output, Qt::Key_F8);
    QCOMPARE(output->currentIndex().row(), 4);
    QCOMPARE(lastOpened(), expected(folder + QStringLiteral("/Grüße.pas"), 3, 1));
    // Going back from row 4 must pass over row 3, which has no location, and stop at row 2. The
    // file is found although the message writes its name as two.PAS.
    QTest::keyClick(output, Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(output->currentIndex().row(), 2);
    QCOMPARE(lastOpened(), expected(folder + QStringLiteral("/sub/Two.pas"), 7, 1));
    // A drive the mapping does not know opens nothing; the mapping can be replaced.
    output->setCurrentIndex(output->model()->index(5, 0));
    QTest::keyClick(output, Qt::Key_Return);
    QCOMPARE(lastOpened(), QString());
    // rfind with position 0 tests whether the path starts with the prefix. That prefix has 13
    // characters, so substr(13) leaves "Three.pas", which is put behind the sub folder. A path the
    // mapper does not know gives nullopt, and nothing is opened for it.
    form.SetWindowsPathMapper([&](std::string_view path) -> std::optional<std::string> {
      if (path.rfind("C:\\Elsewhere\\", 0) != 0) return std::nullopt;
      return (folder + QStringLiteral("/sub/")).toStdString() + std::string(path.substr(13));
    });
    // Row 5 is still the current one. The same key on the same message now opens a file, so the
    // new mapping is used for lines that were already in the list.
    QTest::keyClick(output, Qt::Key_Return);
    QCOMPARE(lastOpened(), expected(folder + QStringLiteral("/sub/Three.pas"), 1, 1));
    // Without an editor the console says once that the line is not given.
    Lines after = lines;
    if (editor.isEmpty()) after.push_back(kNoEditorNote);
    QCOMPARE(output->Lines(), after);
    QVERIFY(f.platform.messages.empty());
  }

  void compilerIsClassifiedForItsCodePage_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QByteArray>("compiler");
    QTest::addColumn<int>("codePage");
    // The first bytes of the compiler decide and not its name, as the same DCC32.EXE is used for
    // all the rows. "MZ" marks a Windows program, whose output is read in the configured code
    // page, or 1252 when none is named. An ELF file is native and gives 65001, which is UTF-8,
    // even if a code page is configured.
    QTest::newRow("Windows image") << QByteArray() << QByteArray("MZ\x90\0") << 1252;
    QTest::newRow("Windows image, named code page") << QByteArray("[TOOLS]\r\nCODEPAGE=1251\r\n")
                                                    << QByteArray("MZ\x90\0") << 1251;
    QTest::newRow("native") << QByteArray("[TOOLS]\r\nCODEPAGE=1251\r\n")
                            << QByteArray("\x7F" "ELF") << 65001;
  }

  void compilerIsClassifiedForItsCodePage() {
    QFETCH(QByteArray, ini);
    QFETCH(QByteArray, compiler);
    QFETCH(int, codePage);
    Fixture f;
    const QString path = f.Path(QStringLiteral("DCC32.EXE"));
    WriteFile(path, compiler);
    // At start-up from the configured path...
    const QByteArray text = "[APPS]\r\nDCC32=" + path.toUtf8() + "\r\n" + ini;
    MainWindow& form = f.Open(text.constData());
    QCOMPARE(test::Find<OutputList>(form, "ListBoxConsole")->CodePage(), codePage);
    // ...and again when Set Compiler chooses another.
    const QString other = f.Path(QStringLiteral("other.exe"));
    // The second compiler is of the opposite kind, so the code page has to change in every row.
    // Windows rows turn to 65001. The native row turns to 1251, the code page from its
    // configuration, which shows that the setting was kept while it did not apply.
    WriteFile(other, compiler.startsWith("MZ") ? QByteArray("\x7F" "ELF") : QByteArray("MZ\x90\0"));
    f.platform.fileAnswers << other;
    test::Find<QPushButton>(form, "ButtonDCC32")->click();
    QCOMPARE(test::Find<OutputList>(form, "ListBoxConsole")->CodePage(),
             codePage == 65001 ? 1251 : 65001);
  }

  void compileWithoutSourceDoesNothing() {
    Fixture f;
    MainWindow& form = f.Open("");
    // A line already in the list shows whether Compile got as far as clearing it. With a source
    // that does not exist it must stop before that, and without an error box.
    test::Find<OutputList>(form, "ListBoxConsole")->Items()->Append("kept");
    f.OpenSource(f.Path(QStringLiteral("missing.dpr")));
    test::Find<QPushButton>(form, "ButtonCompile")->click();
    QCOMPARE(test::Find<OutputList>(form, "ListBoxConsole")->Lines(), (Lines{"kept"}));
    QVERIFY(f.platform.messages.empty());
  }

  void errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // A full stop is added after a letter or a question mark, but not after a full stop, a bracket
    // or a blank, nor to an empty text. In these rows the characters that get one come after the
    // full stop in ASCII, and the others do not.
    QTest::newRow("letter") << "Could not find file x" << "Could not find file x.";
    QTest::newRow("question") << "why?" << "why?.";
    QTest::newRow("full stop") << "Done." << "Done.";
    QTest::newRow("bracket") << "(x)" << "(x)";
    QTest::newRow("blank") << "x " << "x ";
    QTest::newRow("empty") << "" << "";
  }
  void errorBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBoxText(message.toStdString()), shown);
  }

  void noDisplayIsSaidInOneLine_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("reason");  // empty: the toolkit may try
    const QString none = QStringLiteral("no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    // An empty value in a row means that the variable is not set. Where a reason is given, it
    // names the display exactly as the variable spelled it, including a host and screen number as
    // in unix:4711.0. A remote host is not judged here, so its reason is empty.
    QTest::newRow("nothing set") << "" << "" << "" << none;
    QTest::newRow("xcb asked, nothing set") << "xcb" << "" << "" << none;
    QTest::newRow("offscreen needs none") << "offscreen" << "" << "" << "";
    QTest::newRow("X display not running")
        << "" << ":4711" << "" << "no display to show the window on (X display :4711 is not running)";
    QTest::newRow("screen number too")
        << "" << "unix:4711.0" << "" << "no display to show the window on (X display unix:4711.0 is not running)";
    QTest::newRow("remote display is left to the toolkit") << "" << "otherhost:0" << "" << "";
    QTest::newRow("Wayland not running")
        << "" << "" << "no-such-wayland-9"
        << "no display to show the window on (Wayland display no-such-wayland-9 is not running)";
  }
  void noDisplayIsSaidInOneLine() {
    QFETCH(QString, platform);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QString, reason);
    // All three variables are saved, as they decide together and the test program runs under them
    // itself. An empty value is put back as unset, which is how `set` treats the rows too.
    const QByteArray saved[] = {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY")};
    const auto set = [](const char* name, const QByteArray& value) {
      if (value.isEmpty()) qunsetenv(name); else qputenv(name, value);
    };
    set("QT_QPA_PLATFORM", platform.toUtf8());
    set("DISPLAY", display.toUtf8());
    set("WAYLAND_DISPLAY", wayland.toUtf8());
    // The result is taken first and compared after the variables are back. A failing QCOMPARE
    // returns at once, and doing it earlier would leave the changed environment to the tests that
    // follow.
    const std::string got = NoDisplayReason();
    set("QT_QPA_PLATFORM", saved[0]);
    set("DISPLAY", saved[1]);
    set("WAYLAND_DISPLAY", saved[2]);
    QCOMPARE(QString::fromStdString(got), reason);
  }

  void commandErrorsShowInTheBox() {
    Fixture f;
    // The program's folder does not exist, and the per-user folder cannot be
    // made (a file stands in its way), so no configuration can be stored.
    const QString folder = f.Path(QStringLiteral("gone"));
    const QString blocked = f.Path(QStringLiteral("blocked"));
    WriteFile(blocked, "");
    const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", (blocked + QStringLiteral("/config")).toLocal8Bit());
    MainWindow& form = f.Open(nullptr, folder);
    if (savedConfigHome.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", savedConfigHome);
    // Opening without a configuration shows the first-start box. It is dropped here so that the
    // list holds just the errors of the two commands below.
    f.platform.messages.clear();
    const QString compiler = f.Path(QStringLiteral("DCC32.EXE"));
    WriteFile(compiler, "");
    // One answer for each click: a compiler that exists but cannot be stored, and a batch file in
    // a folder that does not exist. The two commands fail in different places, yet both must
    // report through the same kind of box.
    f.platform.fileAnswers << compiler << folder + QStringLiteral("/Make.bat");
    test::Find<QPushButton>(form, "ButtonDCC32")->click();
    test::Find<QPushButton>(form, "ButtonSaveBat")->click();

    QCOMPARE(f.platform.messages.size(), std::size_t{2});
    for (const test::ShownMessage& box : f.platform.messages) {
      QCOMPARE(box.caption, QStringLiteral("Velmoran"));
      QCOMPARE(box.icon, QMessageBox::Critical);
      QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    QCOMPARE(f.platform.messages[0].text,
             QStringLiteral("Unable to write to %1/config/velmoran/velmoran.INI.").arg(blocked));
    QCOMPARE(f.platform.messages[1].text,
             QStringLiteral("Cannot create file \"%1/Make.bat\". No such file or directory.")
                 .arg(folder));
    // The new path is in use although it was not stored; the window goes on.
    QCOMPARE(test::Find<QLineEdit>(form, "EditCompiler")->text(), compiler);
    // The path is checked again after an idle moment, so a later refresh must not fall back to the
    // stored configuration either.
    test::RunUntilIdle();
    QVERIFY(f.CommandLine().startsWith(compiler));
  }

  void exportMakefile_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");
    // The new file gets an answer in its row as well, although no question may come up. It is No,
    // so a question asked by mistake would also show as a file that was not written.
    QTest::newRow("new file") << false << int(QMessageBox::No) << false << true;
    QTest::newRow("existing, Yes") << true << int(QMessageBox::Yes) << true << true;
    QTest::newRow("existing, No") << true << int(QMessageBox::No) << true << false;
  }
  void exportMakefile() {
    QFETCH(bool, exists);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, written);
    Fixture f;
    MainWindow& form = f.Open("");
    const QString target = f.Path(QStringLiteral("Makefile"));
    if (exists) WriteFile(target, "old");
    // The text is taken before the export, as the page shows it, and the written file is measured
    // against it.
    const QByteArray shown = f.Makefile().toLocal8Bit();
    f.platform.messageAnswers.push_back(static_cast<QMessageBox::StandardButton>(answer));
    f.platform.fileAnswers << target;
    test::Find<QPushButton>(form, "ButtonMakefile")->click();

    QCOMPARE(f.platform.fileDialogsShown, QStringList{"SaveDialogMake"});
    QCOMPARE(f.platform.messages.size(), std::size_t{asked ? 1u : 0u});
    if (asked) {
      QCOMPARE(f.platform.messages[0].caption, QStringLiteral("File Exists"));
      QCOMPARE(f.platform.messages[0].text,
               QStringLiteral("The file already exists. Overwrite the file?"));
      QCOMPARE(f.platform.messages[0].icon, QMessageBox::Warning);
    }
    QByteArray expected = written ? shown : QByteArray("old");
    // The page separates lines with LF and the file ends each line with CRLF, the last one
    // included: "a\nb" on the page becomes "a\r\nb\r\n" on disk.
    if (written) expected = expected.replace('\n', "\r\n") + "\r\n";
    QCOMPARE(ReadAll(target), expected);
  }

  // Each dialog is built at its first use and then kept: the next opening
  // holds the file it produced (name and folder) or, for a folder dialog,
  // shows the chosen folder selected inside its parent.
  void dialogsAreBuiltAtFirstUseAndRemember_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("chosen");  // relative to the fixture's folder
    QTest::addColumn<QString>("nameBox");
    QTest::newRow("Open") << "FileOpenAction" << "OpenDialogMain" << "src/Hello.dpr" << "Hello.dpr";
    QTest::newRow("Save Batchfile") << "FileSaveAction" << "SaveDialogMain" << "out/build.bat" << "build.bat";
    QTest::newRow("Export Makefile") << "ExportMakefileAction" << "SaveDialogMake" << "out/Makefile.mak" << "Makefile.mak";
    QTest::newRow("Set Compiler") << "ButtonDCC32" << "OpenDialogDCC32" << "bin/DCC32.EXE" << "DCC32.EXE";
    QTest::newRow("Set Make") << "ButtonSetMake" << "OpenDialogMake" << "bin/MAKE.EXE" << "MAKE.EXE";
    QTest::newRow("Get Units") << "ActionGetUnits" << "DirDialogUnits" << "lib/units" << "units";
    QTest::newRow("Get Includes") << "ActionGetIncludes" << "DirDialogInclude" << "lib/inc" << "inc";
  }
  void dialogsAreBuiltAtFirstUseAndRemember() {
    QFETCH(QString, command);
    QFETCH(QString, dialog);
    QFETCH(QString, chosen);
    QFETCH(QString, nameBox);
    Fixture f;
    for (const char* folder : {"src", "out", "bin", "lib/units", "lib/inc"})
      QVERIFY(QDir(f.dir.path()).mkpath(QLatin1String(folder)));
    for (const char* file : {"src/Hello.dpr", "bin/DCC32.EXE", "bin/MAKE.EXE"})
      WriteFile(f.Path(QLatin1String(file)), "");
    MainWindow& form = f.Open("");
    // No dialog may exist before its command is used. The counts further down rely on this: one
    // after the first use, and the very same one after the second.
    QVERIFY(form.findChildren<QFileDialog*>().isEmpty());

    // A command in the table is an action or a push button. An action is looked for first, and
    // when none has that name the button is clicked.
    const auto run = [&] {
      if (auto* action = form.findChild<QAction*>(command))
        action->trigger();
      else
        test::Find<QPushButton>(form, qPrintable(command))->click();
    };
    const QString path = f.Path(chosen);
    f.platform.fileAnswers << path;
    run();
    QCOMPARE(f.platform.fileDialogsShown, QStringList{dialog});
    QCOMPARE(form.findChildren<QFileDialog*>().size(), 1);
    auto* built = test::Find<QFileDialog>(form, qPrintable(dialog));
    // A filter the user picked stays picked.
    built->selectNameFilter(built->nameFilters().constLast());
    const QString lastFilter = built->selectedNameFilter();

    // For a folder dialog the chosen path is itself a folder, so this expects the dialog to stand
    // in its parent: for lib/units it shows lib with "units" selected. For a file it is simply the
    // folder that holds the file.
    QCOMPARE(built->directory().absolutePath(), QFileInfo(path).absolutePath());
    QCOMPARE(built->selectedFiles(), QStringList{path});
    QCOMPARE(test::Find<QLineEdit>(*built, "fileNameEdit")->text(), nameBox);

    f.platform.fileAnswers << QString();  // cancelled: the choice stays
    run();
    // Comparing the pointers, not just their number, shows that the dialog was kept and not
    // replaced by a new one with the same name.
    QCOMPARE(form.findChildren<QFileDialog*>(), QList<QFileDialog*>{built});
    QCOMPARE(built->selectedFiles(), QStringList{path});
    QCOMPARE(built->selectedNameFilter(), lastFilter);
  }

  // The designed geometry of every check box and radio button is kept, and
  // its mark, gap and caption fit into it.
  void optionControlsKeepTheirDesignedGeometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // The rectangles are x, y, width and height within the control's own group, which is why the
    // same positions occur more than once. The values are the design itself: a control that is
    // moved or resized on purpose needs its row changed too.
    const std::pair<const char*, QRect> rows[] = {
        {"RadioButtonO3", {6, 96, 73, 13}},        {"RadioButtonO4", {6, 114, 73, 13}},
        {"RadioButtonO5", {84, 95, 93, 19}},       {"RadioButtonO6", {84, 114, 109, 13}},
        {"RadioButtonGUI", {6, 18, 85, 13}},       {"RadioButtonConsole", {6, 36, 91, 13}},
        {"CheckBoxHints", {6, 18, 109, 13}},       {"CheckBoxWarnings", {6, 36, 127, 13}},
        {"CheckBoxQuiet", {6, 52, 97, 19}},        {"CheckBoxDOS", {12, 18, 121, 13}},
        {"CheckBoxMapfile", {6, 36, 127, 13}},     {"CheckBoxObject", {6, 52, 97, 19}},
        {"CheckBoxObjectCPP", {6, 73, 133, 13}},   {"CheckBoxAll", {6, 18, 109, 13}},
        {"RadioButtonUnit", {12, 18, 139, 13}},    {"RadioButtonProgram", {12, 36, 115, 13}},
        {"RadioButtonDll", {144, 18, 97, 13}},     {"RadioButtonBPL", {144, 36, 103, 13}},
    };
    for (const auto& [name, geometry] : rows) QTest::newRow(name) << name << geometry;
  }
  void optionControlsKeepTheirDesignedGeometry() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    Fixture f;
    MainWindow& form = f.Shown();
    auto* button = test::Find<QAbstractButton>(form, qPrintable(name));
    QCOMPARE(button->geometry(), geometry);
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    const QStyle* style = button->style();
    const int mark = style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, button);
    const int markHeight = style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight, nullptr, button);
    const int gap = style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, nullptr, button);
    // The "&" marks the keyboard letter and is not drawn, so it is taken out before the text is
    // measured.
    const int caption = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&'));
    // Mark, gap and caption come from the style and font in use, and just the sum is bounded. A
    // control 73 pixels wide with a mark of 13 and a gap of 4, for example, has 56 pixels left for
    // its caption.
    QVERIFY2(mark + gap + caption <= geometry.width(),
             qPrintable(QStringLiteral("%1 needs %2 + %3 + %4 pixels").arg(name).arg(mark).arg(gap).arg(caption)));
    QVERIFY(markHeight <= geometry.height());
    // The caption is drawn where the style puts it, wholly inside the control.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect contents = style->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
    QVERIFY2(contents.width() >= caption, qPrintable(name));
    // QRect::right() is the last column inside the rectangle, x + width - 1, so a caption that
    // ends exactly at the edge has right() equal to the width less one, and "less than" is the
    // right test.
    QVERIFY(contents.right() < geometry.width());
  }

  // The File Exists question leaves the window usable; while it is open a
  // second Export raises it instead of asking again, and the file gets the
  // makefile as it stood when Export was chosen.
  void exportQuestionLeavesTheWindowUsable_data() {
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("written");
    QTest::newRow("Yes") << "yes" << true;
    QTest::newRow("No") << "no" << false;
    QTest::newRow("window closed") << "close" << false;
  }
  void exportQuestionLeavesTheWindowUsable() {
    QFETCH(QString, end);
    QFETCH(bool, written);
    Fixture f;
    MainWindow& form = f.Shown();
    const QString target = f.Path(QStringLiteral("Makefile"));
    WriteFile(target, "old");
    // This is the makefile at the moment Export is chosen. The options are changed further down
    // while the question is open, and the file must still get this text and not the newer one.
    const QByteArray asked = f.Makefile().toLocal8Bit();
    f.platform.fileAnswers << target;
    test::Find<QPushButton>(form, "ButtonMakefile")->click();
    QCOMPARE(f.platform.questions.size(), std::size_t{1});
    // No answer was queued, so the question stays open as a real box. The QPointer turns null when
    // the box is deleted, which is how the test later sees that it is gone.
    QPointer<QWidget> box = f.platform.questions[0];
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->windowModality(), Qt::NonModal);
    QVERIFY(!box->parentWidget());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(f.platform.messages[0].caption, QStringLiteral("File Exists"));
    QCOMPARE(f.platform.messages[0].text, QStringLiteral("The file already exists. Overwrite the file?"));
    QCOMPARE(f.platform.messages[0].buttons, QMessageBox::Yes | QMessageBox::No);

    // The window answers clicks meanwhile.
    auto* tabs = test::Find<QTabBar>(form, "PageControlCompilerTabs");
    // The second page is opened by a real click because the check box clicked next lies on it, and
    // a mouse click needs a control that is shown. If the question blocked the window, neither
    // click would have an effect.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCOMPARE(test::Find<QTabWidget>(form, "PageControlCompiler")->currentIndex(), 1);
    QTest::mouseClick(test::Find<QCheckBox>(form, "CheckBoxAll"), Qt::LeftButton);
    QVERIFY(f.Makefile().toLocal8Bit() != asked);
    // Other commands run; a second Export only raises the open question.
    test::Find<QPushButton>(form, "ButtonCompile")->click();
    // This answer must stay unused: the second Export may not get as far as a file dialog. The
    // list of dialogs still holding one entry, and the questions still being one, show that it
    // stopped before both.
    f.platform.fileAnswers << target;
    test::Find<QAction>(form, "ExportMakefileAction")->trigger();
    QCOMPARE(f.platform.fileDialogsShown, QStringList{"SaveDialogMake"});
    QCOMPARE(f.platform.questions.size(), std::size_t{1});
    QVERIFY(box && box->isVisible());

    if (end == QLatin1String("close")) {
      // Closing the window counts as No: the box goes away with it and the old file stays.
      QVERIFY(form.close());
    } else {
      auto* question = qobject_cast<QMessageBox*>(box.data());
      QVERIFY(question);
      question->button(end == QLatin1String("yes") ? QMessageBox::Yes : QMessageBox::No)->click();
    }
    // A box released with deleteLater is not deleted by an ordinary pass of the event loop at this
    // level, so the deferred deletions are delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!box);
    QByteArray expected = written ? asked : QByteArray("old");
    if (written) expected = expected.replace('\n', "\r\n") + "\r\n";
    QCOMPARE(ReadAll(target), expected);
    QVERIFY(f.platform.messages.size() == 1);  // no error box either

    // Once answered, Export asks again.
    if (end != QLatin1String("close")) {
      // An answered question must also be forgotten, or Export would go on looking for a box that
      // no longer exists. The second message proves that it asks afresh.
      f.platform.fileAnswers << target;
      f.platform.messageAnswers.push_back(QMessageBox::No);
      test::Find<QAction>(form, "ExportMakefileAction")->trigger();
      QCOMPARE(f.platform.messages.size(), std::size_t{2});
    }
  }

  void saveBatchfileWritesTheCommandLine() {
    Fixture f;
    MainWindow& form = f.Open("[APPS]\r\nDCC32=C:\\Bin\\DCC32.EXE\r\n");
    f.OpenSource(QStringLiteral("C:\\Src\\Hello.dpr"));
    const QString batch = f.Path(QStringLiteral("Make.bat"));
    // The old content is longer than the new, so a file written over without being cut would keep
    // its tail. The comparison after it also fixes that the batch file holds the bare command line
    // with no line end.
    WriteFile(batch, "an older, longer batch file\r\n");
    f.platform.fileAnswers << batch;
    test::Find<QAction>(form, "FileSaveAction")->trigger();
    QCOMPARE(ReadAll(batch), QByteArray("C:\\Bin\\DCC32.EXE -CC -H -W -O3  \"C:\\Src\\Hello.dpr\""));
    QVERIFY(f.platform.messages.empty());
  }

  void setCompilerStoresOneKey() {
    Fixture f;
    MainWindow& form = f.Open();
    const QString compiler = f.Path(QStringLiteral("DCC32.EXE"));
    WriteFile(compiler, "");
    // The first name does not exist and must be ignored without creating a configuration file. The
    // second does exist and is taken. Two dialogs are expected in the end, one for each click.
    f.platform.fileAnswers << f.Path(QStringLiteral("absent.exe")) << compiler;
    test::Find<QPushButton>(form, "ButtonDCC32")->click();  // a name that does not exist is ignored
    QVERIFY(!QFile::exists(f.Path(QStringLiteral("velmoran.INI"))));
    test::Find<QPushButton>(form, "ButtonDCC32")->click();
    // The whole file is compared, so storing the compiler may write this one key and none of the
    // other defaults.
    QCOMPARE(ReadAll(f.Path(QStringLiteral("velmoran.INI"))),
             QByteArray("[APPS]\r\nDCC32=") + compiler.toLocal8Bit() + "\r\n");
    QCOMPARE(test::Find<QLineEdit>(form, "EditCompiler")->text(), compiler);
    QVERIFY(f.CommandLine().startsWith(compiler + QStringLiteral(" -CC")));
    QCOMPARE(f.platform.fileDialogsShown, (QStringList{"OpenDialogDCC32", "OpenDialogDCC32"}));
  }

  void addDirectories() {
    Fixture f;
    MainWindow& form = f.Open("");
    test::Find<QAction>(form, "ActionAddUnit")->trigger();  // an empty box adds an empty entry
    QCOMPARE(test::Find<QListWidget>(form, "ListBoxUnits")->count(), 1);
    // Each folder in the switch is followed by a semicolon, so one empty entry gives " -U;". Empty
    // entries are kept and not filtered out.
    QVERIFY(f.CommandLine().contains(QStringLiteral(" -U;  ")));

    f.platform.fileAnswers << QStringLiteral("/inc") << QString();
    test::Find<QPushButton>(form, "ButtonInclude")->click();
    QCOMPARE(test::Find<QLineEdit>(form, "EditInclude")->text(), QStringLiteral("/inc"));
    test::Find<QPushButton>(form, "ButtonInclude")->click();  // cancelled: the box keeps its text
    QCOMPARE(test::Find<QLineEdit>(form, "EditInclude")->text(), QStringLiteral("/inc"));
    test::Find<QPushButton>(form, "ButtonAddIncludes")->click();
    // Adding the same folder twice gives two entries and "/inc;/inc;" in the switch: duplicates
    // are kept as well. The empty unit folder from the start is still there behind them.
    test::Find<QPushButton>(form, "ButtonAddIncludes")->click();
    QCOMPARE(test::Find<QListWidget>(form, "ListBoxInclude")->count(), 2);
    QVERIFY(f.CommandLine().contains(QStringLiteral(" -I/inc;/inc; -U;  ")));
  }

  // Folders added on the Directories page reach the command line, which
  // shows them when its page shows, with what is typed there since.
  void foldersAddedOnTheirPageShowOnTheMainPage() {
    Fixture f;
    MainWindow& form = f.Open("");
    auto* pages = test::Find<QTabWidget>(form, "PageControlCompiler");
    pages->setCurrentWidget(test::Find<QWidget>(form, "TabSheetDir"));
    for (const char* folder : {"/u1", "/u2", "/u3"}) {
      // The box is filled anew for each folder, as the button adds what it holds at that moment.
      // The order of adding must come back in the switch as "/u1;/u2;/u3;".
      test::Find<QLineEdit>(form, "EditUnits")->setText(QString::fromLatin1(folder));
      test::Find<QPushButton>(form, "ButtonUnitsAdd")->click();
    }
    test::RunUntilIdle();
    // This change is made while the main page is hidden and after the folders were already taken
    // in at idle. Both must be in the text when the page shows, so showing it has to bring the
    // latest state and not one stored earlier.
    test::Find<QCheckBox>(form, "CheckBoxQuiet")->click();
    pages->setCurrentWidget(test::Find<QWidget>(form, "TabSheetMain"));
    QVERIFY(f.CommandLine().contains(QStringLiteral(" -U/u1;/u2;/u3;  ")));
    QVERIFY(f.CommandLine().contains(QStringLiteral(" -Q")));
    QVERIFY(f.Makefile().contains(QStringLiteral("/u3;")));
    // On its own page, every change shows at once.
    test::Find<QCheckBox>(form, "CheckBoxQuiet")->click();
    QVERIFY(!f.CommandLine().contains(QStringLiteral(" -Q")));
  }

  void runStartsTheTargetByItsPath_data() {
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("throughWine");
    // The smallest file that passes as a Windows program: "MZ" at the start, the number 64 at
    // offset 60, where the format keeps the position of its second header, and "PE" with two zero
    // bytes at that position. The length 4 is given because a plain literal would end at the first
    // zero.
    QByteArray pe(128, '\0');
    pe.replace(0, 2, "MZ");
    pe[60] = 64;
    pe.replace(64, 4, QByteArray("PE\0\0", 4));
    QTest::newRow("Windows program") << pe << true;
    QTest::newRow("native program") << QByteArray("#!/bin/sh\n") << false;
  }
  void runStartsTheTargetByItsPath() {
    QFETCH(QByteArray, image);
    QFETCH(bool, throughWine);
    if (throughWine && QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty())
      QSKIP("Wine is not installed");
    Fixture f;
    MainWindow& form = f.Open("");
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("my src")));
    // The folder's name has a blank in it, so the path must arrive as one argument and not be
    // split in two. Opening the source beside this target is enough to enable Run; no compile is
    // needed.
    const QString target = f.Path(QStringLiteral("my src/Hello.EXE"));
    WriteFile(target, image);
    f.OpenSource(f.Path(QStringLiteral("my src/Hello.dpr")));
    QVERIFY(test::Find<QAction>(form, "ActionRun")->isEnabled());
    test::Find<QPushButton>(form, "ButtonRun")->click();
    QCOMPARE(f.platform.started.size(), std::size_t{1});
    // A native console program starts inside the terminal; the program
    // inside it is the same.
    const auto started = test::StartedProgram(f.platform.started[0]);
    if (throughWine) {
      QCOMPARE(QFileInfo(started.first).fileName(), QStringLiteral("wine"));
      QCOMPARE(started.second, QStringList{target});
    } else {
      QCOMPARE(f.platform.started[0].first, QStringLiteral("/usr/bin/x-terminal-emulator"));
      QCOMPARE(started.first, target);
      QVERIFY(started.second.isEmpty());
    }
    // Gone since the last refresh: Run greys out and starts nothing.
    QFile::remove(target);
    // The action still counts as enabled here, as nothing has refreshed it since the file was
    // removed. Run therefore has to look at the file again itself before it starts anything.
    test::Find<QAction>(form, "ActionRun")->trigger();
    QVERIFY(!test::Find<QAction>(form, "ActionRun")->isEnabled());
    QCOMPARE(f.platform.started.size(), std::size_t{1});
  }

  void helpAndAbout() {
    Fixture f;
    MainWindow& form = f.Open("");
    qputenv("XDG_DATA_DIRS", f.Path(QStringLiteral("no-data")).toLocal8Bit());
    test::Find<QAction>(form, "MenuItemHelpContents")->trigger();
    QCOMPARE(f.platform.messages.back().text,
             QStringLiteral("The help file %1 does not exist.").arg(f.Path(QStringLiteral("velmoran.CHM"))));
    QVERIFY(f.platform.urls.isEmpty());

    // A fresh box each time, gone once closed.
    std::vector<QString> versions;
    // The handler runs for each dialog shown and overwrites the version after reading it. If the
    // box were kept between the two calls, the second reading would be "changed". The cast to a
    // reference throws if the dialog is not the about box.
    f.platform.onDialog = [&](QDialog& dialog) {
      auto& about = dynamic_cast<AboutBox&>(dialog);
      versions.push_back(test::Find<QLabel>(about, "LabelVersion")->text());
      test::Find<QLabel>(about, "LabelVersion")->setText(QStringLiteral("changed"));
    };
    test::Find<QAction>(form, "MenuItemHelpAbout")->trigger();
    test::Find<QAction>(form, "MenuItemHelpAbout")->trigger();
    QCOMPARE(f.platform.dialogs.size(), std::size_t{2});
    // The platform keeps guarded pointers, so null here means that both boxes have been deleted
    // and not merely closed.
    for (const auto& dialog : f.platform.dialogs) QVERIFY(dialog.isNull());
    QCOMPARE(versions, (std::vector<QString>(2, QStringLiteral("Version 1.9.1.1 (Beta)"))));
  }

  void accelerators_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("dialogs");
    QTest::newRow("Alt+O selects Options, not Open") << int(Qt::Key_O) << "TabSheetOptions" << QStringList{};
    QTest::newRow("Alt+A selects Makefile, not Actions") << int(Qt::Key_A) << "TabSheetMake" << QStringList{};
    // No file answer is queued for this row; what matters is that the dialog was opened. The other
    // rows expect no dialog at all, so Alt+O must not reach the Open command.
    QTest::newRow("Alt+S presses Save Batchfile") << int(Qt::Key_S) << "TabSheetMain" << QStringList{"SaveDialogMain"};
  }
  void accelerators() {
    QFETCH(int, key);
    QFETCH(QString, page);
    QFETCH(QStringList, dialogs);
    Fixture f;
    MainWindow& form = f.Shown();
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), Qt::AltModifier);
    QCOMPARE(test::Find<QTabWidget>(form, "PageControlCompiler")->currentWidget()->objectName(), page);
    QCOMPARE(f.platform.fileDialogsShown, dialogs);
    // A menu whose letter matched would now be the active one in the menu bar, so this makes sure
    // that the key went to the page or the button alone.
    QVERIFY(!form.menuBar()->activeAction());
  }

  void ctrlTabStepsThroughPages() {
    Fixture f;
    MainWindow& form = f.Shown();
    test::Find<QLineEdit>(form, "EditSource")->setFocus();
    QTest::keyClick(test::Find<QLineEdit>(form, "EditSource"), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(test::Find<QTabWidget>(form, "PageControlCompiler")->currentIndex(), 1);
  }

  void tabOrder_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("order");
    // Every page shares this beginning: from the output list over the three buttons to the tabs.
    // The page's own controls follow, and each row ends with the output list again, so the circle
    // is checked to be closed. A group of radio buttons is one stop, at its checked button.
    const QStringList output = {"ListBoxConsole", "ButtonSaveBat", "ButtonCompile",
                                "ButtonMakefile", "PageControlCompilerTabs"};
    QTest::newRow("Main") << 0 << output + QStringList{"EditSource", "ButtonBrowse", "EditRunArguments", "MemoCommandline", "ListBoxConsole"};
    QTest::newRow("Options") << 1 << output + QStringList{"RadioButtonConsole", "EditAdd",
        "CheckBoxHints", "CheckBoxWarnings", "CheckBoxQuiet", "CheckBoxDOS", "CheckBoxMapfile",
        "CheckBoxObject", "CheckBoxObjectCPP", "CheckBoxAll", "RadioButtonO3", "ListBoxConsole"};
    QTest::newRow("Directories") << 2 << output + QStringList{"ListBoxUnits", "EditUnits",
        "ButtonUnitsAdd", "ButtonUnitBrowse", "ListBoxInclude", "EditInclude", "ButtonInclude",
        "ButtonAddIncludes", "ListBoxConsole"};
    // DCC32 has no syntax mode and no library folders: those are no stops.
    QTest::newRow("Build") << 5 << output + QStringList{"ComboBoxDebugInfo", "ComboBoxOptimization",
        "EditDefines", "EditOutputDir", "EditUnitOutputDir", "EditUnitScopes", "ListBoxConsole"};
  }
  void tabOrder() {
    QFETCH(int, page);
    QFETCH(QStringList, order);
    Fixture f;
    MainWindow& form = f.Shown();
    test::Find<QTabWidget>(form, "PageControlCompiler")->setCurrentIndex(page);
    test::Find<OutputList>(form, "ListBoxConsole")->setFocus();
    QStringList seen{QApplication::focusWidget()->objectName()};
    // The starting control is already in `seen`, so there is one Tab fewer than there are names.
    // Each key goes to the control that has the focus at that moment, so the test follows the
    // actual chain and does not jump between known controls.
    for (qsizetype i = 1; i < order.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      seen << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(seen, order);
  }

  void firstFocusIsTheOutputList() {
    Fixture f;
    MainWindow& form = f.Shown();
    QCOMPARE(QApplication::focusWidget(), test::Find<OutputList>(form, "ListBoxConsole"));
  }

  // The Build page's choices are the toolkit's own accessible combo box, as
  // screen readers expect it: the entries a list below it, the current one
  // its value, its label by the "labelled by" relation.
  void buildPageChoicesAreTheToolkitsComboBoxes_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("entries");
    QTest::newRow("syntax mode") << "ComboBoxSyntaxMode" << "LabelSyntaxMode" << 7;
    QTest::newRow("debug information") << "ComboBoxDebugInfo" << "LabelDebugInfo" << 4;
    QTest::newRow("optimization") << "ComboBoxOptimization" << "LabelOptimization" << 6;
  }
  void buildPageChoicesAreTheToolkitsComboBoxes() {
    QFETCH(QString, control);
    QFETCH(QString, label);
    QFETCH(int, entries);
    Fixture f;
    MainWindow& form = f.Open("");
    auto* box = test::Find<QComboBox>(form, qPrintable(control));
    // An entry other than the first is chosen so that the value below cannot be right by chance:
    // it has to follow the current entry.
    box->setCurrentIndex(2);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::ComboBox);
    QCOMPARE(face->text(QAccessible::Value), box->currentText());
    QAccessibleInterface* list = nullptr;
    // The combo box has other accessible children besides its list, and their order is left open,
    // so the list is found by its role. The loop ends at the first one found.
    for (int i = 0; i < face->childCount() && !list; ++i)
      if (face->child(i) && face->child(i)->role() == QAccessible::List) list = face->child(i);
    QVERIFY2(list, "no list of entries");
    QCOMPARE(list->childCount(), entries);
    for (int i = 0; i < entries; ++i) QCOMPARE(list->child(i)->text(QAccessible::Name), box->itemText(i));
    QAccessibleInterface* labelFace = QAccessible::queryAccessibleInterface(test::Find<QLabel>(form, qPrintable(label)));
    bool labelled = false;
    // The relation gives pairs of an interface and its kind. Comparing the pointers works because
    // Qt keeps one accessible interface for each object, so the label reached through the relation
    // and the one asked for directly are the same.
    for (const auto& [other, relation] : face->relations(QAccessible::Label)) labelled |= other == labelFace;
    QVERIFY(labelled);
  }

  void accessibleNames_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    // Most of these names come from what stands on or beside the control: a button or check box
    // gives its own caption without the "&", and a text box gives the caption of its label.
    QTest::newRow("button") << "ButtonSaveBat" << "Save Batchfile...";
    QTest::newRow("check box") << "CheckBoxHints" << "Output Hints (-H)";
    QTest::newRow("memo") << "MemoCommandline" << "The Commandline:";
    QTest::newRow("output") << "ListBoxConsole" << "Output Console:";
    QTest::newRow("edit") << "EditSource" << "Set the source:";
    // The Build page's choices as the toolkit names a combo box on Linux:
    // by its entry (its label is the "labelled by" relation, below).
    QTest::newRow("syntax mode") << "ComboBoxSyntaxMode" << "Compiler default";
    QTest::newRow("debug information") << "ComboBoxDebugInfo" << "Compiler default";
    QTest::newRow("optimization") << "ComboBoxOptimization" << "Compiler default";
  }
  void accessibleNames() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    Fixture f;
    MainWindow& form = f.Open("");
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(form.findChild<QWidget*>(control));
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), name);
    if (control.startsWith(QLatin1String("ComboBox"))) QCOMPARE(face->text(QAccessible::Value), QStringLiteral("Compiler default"));
  }
};

// QTEST_MAIN makes the QApplication that the widgets need before any test runs. The generated file
// is included below it because a class with Q_OBJECT that is declared in a source file needs its
// generated code in that same file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
