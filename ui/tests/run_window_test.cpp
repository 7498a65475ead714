// The window's run-time aids: Run of a console program (in a terminal, or
// live in the output list) and its arguments box, and the IDE keys. Dialogs and the terminal
// are answered by a scripted platform.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <map>
#include <memory>

#include "test_platform.h"
#include "ui/platform.h"
#include "ui/window/main_window.h"
#include "ui/output/output_list.h"

using namespace velmoran::ui;
using Lines = std::vector<std::string>;

namespace {

// Aborts the whole test run through qFatal when the file cannot be opened, so callers need no
// check. QFile makes no folders, so the parent folder must exist already. `executable` adds the
// owner's execute bit to the permissions the file has, which the shell scripts written here need
// before they can be started.
void WriteFile(const QString& path, const QByteArray& bytes, bool executable = false) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
  file.write(bytes);
  file.close();
  if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner);
}

// A Windows image of `subsystem` (2 GUI, 3 console), as the probe reads it.
QByteArray PeImage(char subsystem) {
  // The sizes are the DOS header (64), the PE signature with the file header (4 + 20) and a 32-bit
  // optional header (224), 312 bytes in all. Everything not set below stays zero.
  QByteArray pe(64 + 24 + 224, '\0');
  pe.replace(0, 2, "MZ");
  // Offset 60 holds the little-endian offset of the PE signature; 64 fits in its low byte and the
  // other three stay zero.
  pe[60] = 64;
  // The length is given because the text holds zero bytes; without it the array would end after
  // "PE".
  pe.replace(64, 4, QByteArray("PE\0\0", 4));
  pe[64 + 4 + 18] = 0x02;  // executable
  // The subsystem field lies 68 bytes into the optional header, so at 64 + 24 + 68 = 156; only its
  // low byte is needed for 2 or 3.
  pe[64 + 24 + 68] = subsystem;
  return pe;
}

// Members are destroyed in reverse order, so the window goes first, while the scripted platform
// and the folder with its files still exist. Shown() must run before Target() or Control(), since
// both dereference `form`.
struct Fixture {
  QTemporaryDir dir;
  test::ScriptedPlatform platform;
  std::unique_ptr<MainWindow> form;

  QString Path(const QString& name) const { return dir.filePath(name); }
  // The settings file is written before the window is constructed, because the constructor reads
  // it. Even an empty `ini` creates the file: with no file at all the window puts up its "Needs
  // Configured" message, which would add to the messages a test counts.
  MainWindow& Shown(const QByteArray& ini = "") {
    WriteFile(Path(QStringLiteral("velmoran.INI")), ini);
    form = std::make_unique<MainWindow>(Path(QStringLiteral("velmoran")).toStdString());
    form->show();
    // A window that is not exposed in time only brings a warning, and the test goes on.
    if (!QTest::qWaitForWindowExposed(form.get())) qWarning("window not exposed");
    return *form;
  }
  // A source whose target `image` is there already.
  QString Target(const QByteArray& image) {
    // The target is written before the source is opened, so it is there when the window first
    // looks for it. The queued answer is what the open dialog returns; Hello.dpr itself is not
    // created here, so a test that compiles writes it too.
    const QString target = Path(QStringLiteral("Hello.EXE"));
    WriteFile(target, image, true);
    platform.fileAnswers << Path(QStringLiteral("Hello.dpr"));
    test::Find<QAction>(*form, "FileOpenAction")->trigger();
    return target;
  }
  // Looks the widget or action up by its object name, so renaming one in the window breaks the
  // tests that use it.
  template <class W>
  W* Control(const char* name) const { return test::Find<W>(*form, name); }
};

// The angle brackets show where each argument begins and ends, so "two three" as one word differs
// from two words. Exit code 3 is neither success nor the usual 1, which makes it recognisable in
// the summary.
const QByteArray kPrintArguments = "#!/bin/sh\nfor a; do printf '<%s>\\n' \"$a\"; done\nexit 3\n";

}  // namespace

// Qt Test runs the private slots as test functions; the one ending in _data only supplies rows to
// the slot of the same name.
class RunWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void runArgumentsBoxKeepsItsText() {
    Fixture f;
    MainWindow& form = f.Shown();
    auto* edit = f.Control<QLineEdit>("EditRunArguments");
    // The edit sits in a container of its own, and that container lies directly on the page. The
    // overlap check below relies on this nesting.
    QCOMPARE(edit->parentWidget()->parentWidget(), f.Control<QWidget>("TabSheetMain"));
    QCOMPARE(edit->accessibleName(), QStringLiteral("Run Arguments:"));
    QVERIFY(form.RunArguments().empty());
    edit->setFocus();
    // Typed text and text set from code must both come back unchanged, quotes included: splitting
    // into words is left to Run.
    QTest::keyClicks(edit, QStringLiteral("-v \"a b\""));
    QCOMPARE(form.RunArguments(), std::string("-v \"a b\""));
    // The non-ASCII letter shows that the std::string is taken and given back as UTF-8.
    form.SetRunArguments("x ü");
    QCOMPARE(edit->text(), QStringLiteral("x ü"));
    QCOMPARE(form.RunArguments(), std::string("x ü"));
    // It comes after the source in the tab order and stays on the page.
    QCOMPARE(f.Control<QWidget>("ButtonBrowse")->nextInFocusChain(), edit);
    // Geometries are relative to the parent, so only direct children of the page can be compared
    // with the edit's container.
    for (QWidget* other : edit->window()->findChildren<QWidget*>()) {
      if (other->parentWidget() == f.Control<QWidget>("TabSheetMain") && other != edit->parentWidget())
        QVERIFY2(!other->geometry().intersects(edit->parentWidget()->geometry()), qPrintable(other->objectName()));
    }
  }

  // A native program follows the GUI radio button, while a Windows image follows its own
  // subsystem. The two Windows rows therefore set the button against the image: a console image
  // with GUI chosen still gets a terminal, and a GUI image without it gets none.
  void runChoosesTheTerminalByTheProgramKind_data() {
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("guiTarget");
    QTest::addColumn<bool>("inTerminal");
    QTest::newRow("native console target") << kPrintArguments << false << true;
    QTest::newRow("native GUI target") << kPrintArguments << true << false;
    QTest::newRow("Windows console image") << PeImage(3) << true << true;
    QTest::newRow("Windows GUI image") << PeImage(2) << false << false;
  }
  void runChoosesTheTerminalByTheProgramKind() {
    QFETCH(QByteArray, image);
    QFETCH(bool, guiTarget);
    QFETCH(bool, inTerminal);
    const bool windows = image.startsWith("MZ");
    // Only the Windows rows need Wine; the native ones run on any machine with a shell.
    if (windows && QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty()) QSKIP("Wine is not installed");
    Fixture f;
    MainWindow& form = f.Shown();
    const QString target = f.Target(image);
    if (guiTarget) f.Control<QRadioButton>("RadioButtonGUI")->click();
    form.SetRunArguments("one \"two three\"");
    f.Control<QPushButton>("ButtonRun")->click();
    QCOMPARE(f.platform.started.size(), std::size_t{1});
    const auto& [program, arguments] = f.platform.started[0];
    // Compares two truth values: the started program is the terminal exactly when the row expects
    // one.
    QCOMPARE(program == QStringLiteral("/usr/bin/x-terminal-emulator"), inTerminal);
    // Gives the program and its own words in both cases, with the terminal's part taken off if
    // there is one, so the checks below serve either row.
    const auto started = test::StartedProgram(f.platform.started[0]);
    if (!windows) {
      QCOMPARE(started.first, target);
      QCOMPARE(started.second, QStringList({QStringLiteral("one"), QStringLiteral("two three")}));
    } else {
      QCOMPARE(QFileInfo(started.first).fileName(), QStringLiteral("wine"));
      // Through the exact launcher, the command line travels in the
      // environment; without it, the path and the words follow wine.
      if (!inTerminal || !arguments.contains(QStringLiteral("env")))
        QCOMPARE(started.second, QStringList({target, QStringLiteral("one"), QStringLiteral("two three")}));
    }
    // A program started in a terminal or detached leaves no lines in the output list.
    QVERIFY(f.Control<OutputList>("ListBoxConsole")->Lines().empty());
  }

  // $TERMINAL's own words go before ours; one that is not used says why,
  // whether another terminal or the output list takes the program.
  void theTerminalIsUsedAsTheUserWroteIt() {
    for (const bool terminalThere : {true, false}) {
      Fixture f;
      // With no terminal to be found, Run falls back to the output list, and the platform's
      // `started` stays empty.
      if (!terminalThere) f.platform.terminal.reset();
      f.platform.terminalWords = {QStringLiteral("-fa"), QStringLiteral("Mono")};
      f.platform.terminalNote = QStringLiteral("$TERMINAL names gone, which is not found: x.");
      MainWindow& form = f.Shown();
      const QString target = f.Target(kPrintArguments);
      f.Control<QPushButton>("ButtonRun")->click();
      // In the output list the program runs on after the click, and Compiling() covers such a run
      // too. The lines are complete only when it turns false.
      QVERIFY(QTest::qWaitFor([&] { return !form.Compiling(); }, 20000));
      const Lines lines = f.Control<OutputList>("ListBoxConsole")->Lines();
      QVERIFY(!lines.empty());
      // The note must be the first line, ahead of what the program prints.
      QCOMPARE(lines.front(), std::string("$TERMINAL names gone, which is not found: x."));
      QCOMPARE(f.platform.started.size(), std::size_t{terminalThere ? 1U : 0U});
      if (!terminalThere) continue;
      const QStringList arguments = f.platform.started[0].second;
      QCOMPARE(arguments.mid(0, 3), (QStringList{"-fa", "Mono", "-e"}));
      // Dropping the user's two words leaves a command that begins at "-e", the form
      // StartedProgram is given elsewhere.
      QCOMPARE(test::StartedProgram({f.platform.started[0].first, arguments.mid(2)}).first, target);
    }
  }

  // The desktop's own answer: $TERMINAL split into words, its program found
  // in PATH; a missing one is reported.
  void theDesktopsTerminalFollowsTerminal() {
    QTemporaryDir bin;
    WriteFile(bin.filePath(QStringLiteral("myterm")), "#!/bin/sh\n", true);
    WriteFile(bin.filePath(QStringLiteral("x-terminal-emulator")), "#!/bin/sh\n", true);
    // PATH and TERMINAL belong to the whole process, so both are saved here and put back at the
    // end for the tests that follow.
    const QByteArray path = qgetenv("PATH");
    const QByteArray terminal = qgetenv("TERMINAL");
    // With only this folder in PATH, a terminal installed on the machine cannot be found and
    // change the result.
    qputenv("PATH", bin.path().toLocal8Bit());
    // The first case keeps the quoted "a b" as one word. An empty value falls back to
    // x-terminal-emulator silently; a program that is not found falls back to it as well, but with
    // a note.
    const std::pair<const char*, QStringList> cases[] = {
        {"myterm -x 'a b'", {bin.filePath(QStringLiteral("myterm")), "-x", "a b"}},
        {"", {bin.filePath(QStringLiteral("x-terminal-emulator"))}},
        {"missing -x", {bin.filePath(QStringLiteral("x-terminal-emulator"))}},
    };
    for (const auto& [value, command] : cases) {
      qputenv("TERMINAL", value);
      QString note;
      // The real platform is asked here, not the scripted one.
      QCOMPARE(Platform().FindTerminal(note), command);
      QCOMPARE(note.isEmpty(), QByteArray(value) != "missing -x");
    }
    qputenv("PATH", path);
    // qgetenv returns a null array for an unset variable and an empty one for a variable set to
    // nothing, so the two are restored differently.
    if (terminal.isNull()) qunsetenv("TERMINAL");
    else qputenv("TERMINAL", terminal);
  }

  void withoutTerminalTheOutputListShowsTheProgram() {
    Fixture f;
    f.platform.terminal.reset();
    MainWindow& form = f.Shown();
    f.Target(kPrintArguments);
    form.SetRunArguments("one \"two three\"");
    f.Control<QPushButton>("ButtonRun")->click();
    QVERIFY(f.platform.started.empty());
    QVERIFY(QTest::qWaitFor([&] { return !form.Compiling(); }, 20000));
    // The empty last entry is the line that begins after the program's final newline.
    QCOMPARE(f.Control<OutputList>("ListBoxConsole")->Lines(), (Lines{"<one>", "<two three>", ""}));
    const QString summary = f.Control<QLabel>("LabelSummary")->text();
    // The seconds in the middle depend on the machine, so only the text around them is checked.
    QVERIFY2(summary.startsWith(QStringLiteral("Hello.EXE ran ")) && summary.endsWith(QStringLiteral(" s — exit code 3")),
             qPrintable(summary));
    QVERIFY(f.Control<QPushButton>("ButtonCompile")->isEnabled());
  }

  void stopEndsAProgramInTheOutputList() {
    Fixture f;
    f.platform.terminal.reset();
    MainWindow& form = f.Shown();
    // exec puts sleep in the shell's place, so stopping the program ends sleep itself and leaves
    // no child behind. Its 60 seconds outlast the 20-second waits below, so the run cannot pass by
    // ending on its own.
    f.Target("#!/bin/sh\necho started\nexec sleep 60\n");
    f.Control<QAction>("ActionRun")->trigger();
    auto* list = f.Control<OutputList>("ListBoxConsole");
    QVERIFY(form.Compiling());
    // While it runs, nothing but Stop starts anything.
    QVERIFY(!f.Control<QPushButton>("ButtonRun")->isEnabled());
    QVERIFY(!f.Control<QLineEdit>("EditRunArguments")->isEnabled());
    // Escape is sent only after the first line has arrived; otherwise the program might be stopped
    // before it printed anything and the check of the lines would fail.
    QVERIFY(QTest::qWaitFor([&] { return list->LineCount() >= 1; }, 20000));
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([&] { return !form.Compiling(); }, 20000));
    QCOMPARE(list->Lines(), (Lines{"started", ""}));
    QVERIFY(f.Control<QLabel>("LabelSummary")->text().endsWith(QStringLiteral(" — stopped")));
    QVERIFY(f.Control<QLineEdit>("EditRunArguments")->isEnabled());
  }

  void idKeysShowInTheMenusAndWork() {
    Fixture f;
    // FAKE_DCC32 is a string literal supplied by the build, joined to its neighbours at compile
    // time.
    MainWindow& form = f.Shown("[APPS]\r\nDCC32=" FAKE_DCC32 "\r\n");
    const std::pair<const char*, QKeySequence> shown[] = {
        {"MenuItemCompile", QKeySequence(Qt::CTRL | Qt::Key_F9)},
        {"MenuItemActionsRun", QKeySequence(Qt::Key_F9)},
        {"MenuItemOpen", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"ActionStop", QKeySequence(Qt::Key_Escape)},
    };
    for (const auto& [name, key] : shown) {
      auto* item = f.Control<QAction>(name);
      QCOMPARE(item->shortcut(), key);
      QVERIFY2(!item->associatedObjects().isEmpty(), name);  // in a menu, where the key shows
    }
    QCOMPARE(f.Control<QMenu>("FileMenu")->actions().value(0), f.Control<QAction>("MenuItemOpen"));

    // Ctrl+O opens from wherever the focus is, here the source box.
    auto* source = f.Control<QLineEdit>("EditSource");
    source->setFocus();
    // The answer must be queued before the key is sent, because the dialog is answered while the
    // key is being handled.
    f.platform.fileAnswers << f.Path(QStringLiteral("Hello.dpr"));
    QTest::keyClick(source, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(f.platform.fileDialogsShown, QStringList{QStringLiteral("OpenDialogMain")});
    QCOMPARE(source->text(), f.Path(QStringLiteral("Hello.dpr")));

    // Ctrl+F9 compiles; the stand-in writes the target, which F9 runs.
    WriteFile(f.Path(QStringLiteral("Hello.dpr")), "progress\n");
    QTest::keyClick(source, Qt::Key_F9, Qt::ControlModifier);
    QVERIFY(form.Compiling());
    QVERIFY(QTest::qWaitFor([&] { return !form.Compiling(); }, 20000));
    QVERIFY(f.platform.started.empty());
    // Puts a script the system can start in the target's place, whatever the compile left there.
    WriteFile(f.Path(QStringLiteral("Hello.EXE")), "#!/bin/sh\n", true);
    // A GUI target starts without a terminal, so started[0] names the program itself.
    f.Control<QRadioButton>("RadioButtonGUI")->click();
    // A disabled action does not react to its shortcut, so it is enabled by hand before F9 is
    // sent.
    f.Control<QAction>("ActionRun")->setEnabled(true);
    QTest::keyClick(f.Control<OutputList>("ListBoxConsole"), Qt::Key_F9);
    QCOMPARE(f.platform.started.size(), std::size_t{1});
    QCOMPARE(f.platform.started[0].first, f.Path(QStringLiteral("Hello.EXE")));

    // The accelerators keep their order: Alt+O is still the Options tab.
    QTest::keyClick(source, Qt::Key_O, Qt::AltModifier);
    QCOMPARE(f.Control<QTabWidget>("PageControlCompiler")->currentWidget(), f.Control<QWidget>("TabSheetOptions"));
  }

  void summaryPlaceCountsTheSecondsOfARun() {
    Fixture f;
    MainWindow& form = f.Shown("[APPS]\r\nDCC32=" FAKE_DCC32 "\r\n");
    WriteFile(f.Path(QStringLiteral("Hello.dpr")), "never\n");
    f.platform.fileAnswers << f.Path(QStringLiteral("Hello.dpr"));
    f.Control<QAction>("FileOpenAction")->trigger();
    auto* summary = f.Control<QLabel>("LabelSummary");
    // Started before the click, so the time measured here is never shorter than the run's own.
    // That makes it a sound upper limit for the seconds shown.
    QElapsedTimer sinceClick;
    sinceClick.start();
    f.Control<QPushButton>("ButtonCompile")->click();
    QCOMPARE(summary->text(), QStringLiteral("Compiling... 0 s"));
    // The accessible name leaves out the count, so it does not change with every tick.
    QCOMPARE(summary->accessibleName(), QStringLiteral("Compiling..."));
    // The seconds grow while the window stays live, and never run ahead of
    // the time that has passed. A busy machine may tick late and skip one.
    const QString prefix = QStringLiteral("Compiling... ");
    int seconds = 0;
    QString wrong;
    // The wait ends on success or on the first wrong text, and `wrong` tells the two apart
    // afterwards.
    QVERIFY(QTest::qWaitFor(
        [&] {
          const QString text = summary->text();
          const qint64 passedMs = sinceClick.elapsed();  // after the text was shown
          bool number = false;
          // "Compiling... 2 s" has 16 characters and the prefix 13, so 16 - 13 - 2 = 1 character,
          // "2", is converted. Text of another shape leaves `number` false.
          const int shown = text.startsWith(prefix) && text.endsWith(QStringLiteral(" s"))
                                ? text.mid(prefix.size(), text.size() - prefix.size() - 2).toInt(&number)
                                : -1;
          // The count may stay the same or jump, but not go back. Showing 2 after 1900 ms is
          // wrong, as 2000 > 1900.
          if (!number || shown < seconds || shown * qint64{1000} > passedMs) {
            wrong = QStringLiteral("\"%1\" after \"%2 s\", %3 ms after the click").arg(text).arg(seconds).arg(passedMs);
            return true;
          }
          seconds = shown;
          return seconds >= 2;
        },
        20000));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    f.Control<QAction>("ActionStop")->trigger();
    QVERIFY(QTest::qWaitFor([&] { return !form.Compiling(); }, 20000));
    // The end's summary replaces it, and the clock stands still.
    const QString end = summary->text();
    QVERIFY2(end.endsWith(QStringLiteral(" s — stopped")) && !end.startsWith(QStringLiteral("Compiling")), qPrintable(end));
    // Longer than one second, so a clock still running would have changed the text.
    QTest::qWait(1100);
    QCOMPARE(summary->text(), end);

    // A program running in the output list says so too.
    f.platform.terminal.reset();
    f.Target("#!/bin/sh\nexec sleep 60\n");
    f.Control<QAction>("ActionRun")->trigger();
    QCOMPARE(summary->text(), QStringLiteral("Running Hello.EXE... 0 s"));
    f.Control<QAction>("ActionStop")->trigger();
    QVERIFY(QTest::qWaitFor([&] { return !form.Compiling(); }, 20000));
    QVERIFY(summary->text().startsWith(QStringLiteral("Hello.EXE ran ")));
  }

  void aMissingFileIsNamedNotOpened() {
    Fixture f;
    MainWindow& form = f.Shown();
    f.Target("#!/bin/sh\n");
    WriteFile(f.Path(QStringLiteral("Unit1.pas")), "unit");
    auto* output = f.Control<OutputList>("ListBoxConsole");
    // The first and last lines name files that do not exist; only Unit1.pas was written. The names
    // are relative and are looked for in the folder of the opened source.
    for (const char* line : {"Missing.pas(3) Error: E2003 Undeclared identifier", "Unit1.pas(1) Error: E1 here",
                             "Gone.inc(2) Warning: W1 there"})
      output->Items()->Append(line);
    output->RepaintNow();
    auto* summary = f.Control<QLabel>("LabelSummary");
    // A marker text, to show that the notice only covers the summary for a time and that the
    // earlier text comes back.
    summary->setText(QStringLiteral("last run"));
    output->setFocus();
    output->setCurrentIndex(output->model()->index(0, 0));
    QTest::keyClick(output, Qt::Key_Return);
    QVERIFY(f.platform.urls.isEmpty());
    // The missing file must not be created by the attempt to open it either.
    QVERIFY(!QFileInfo::exists(f.Path(QStringLiteral("Missing.pas"))));
    QCOMPARE(summary->text(), QStringLiteral("File not found: Missing.pas"));
    QCOMPARE(summary->accessibleName(), summary->text());
    // F8 to a file that is there opens it, and the notice gives way.
    QTest::keyClick(output, Qt::Key_F8);
    QCOMPARE(f.platform.urls, QList<QUrl>{QUrl::fromLocalFile(f.Path(QStringLiteral("Unit1.pas")))});
    QCOMPARE(summary->text(), QStringLiteral("last run"));
    QTest::keyClick(output, Qt::Key_F8);
    QCOMPARE(summary->text(), QStringLiteral("File not found: Gone.inc"));
    // The count is still 1: the missing Gone.inc was not handed to the desktop.
    QCOMPARE(f.platform.urls.size(), 1);
    // It stays until the next action: a click, here.
    QTest::qWait(50);
    QCOMPARE(summary->text(), QStringLiteral("File not found: Gone.inc"));
    QTest::mouseClick(f.Control<QWidget>("EditSource"), Qt::LeftButton);
    QCOMPARE(summary->text(), QStringLiteral("last run"));
    (void)form;
  }

  void theOutputTakesWhatTheWindowGains() {
    Fixture f;
    MainWindow& form = f.Shown();
    QCOMPARE(form.centralWidget()->size(), QSize(571, 406));
    QCOMPARE(form.minimumSize(), form.size());
    QVERIFY(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    // Every control's place at the designed size.
    std::map<QString, QRect> designed;
    // Widgets without a name, and those Qt names itself with "qt_", are left out, since the
    // comparison below finds each widget by its name.
    for (QWidget* widget : form.centralWidget()->findChildren<QWidget*>())
      if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_")))
        designed[widget->objectName()] = widget->geometry();
    form.resize(1600, 1000);
    QVERIFY(QTest::qWaitFor([&] { return form.centralWidget()->width() == 1600; }, 5000));
    // The width gained is 1600 - 571 = 1029. The height is measured, because the menu bar takes
    // its share of the 1000.
    const QSize added = form.centralWidget()->size() - QSize(571, 406);
    QVERIFY(added.height() > 500);
    // Only these three may grow, the summary in width alone; any other named widget must keep both
    // place and size.
    const std::map<QString, QSize> grown = {{QStringLiteral("GroupBoxConsole"), added},
                                            {QStringLiteral("ListBoxConsole"), added},
                                            {QStringLiteral("LabelSummary"), QSize(added.width(), 0)}};
    for (const auto& [name, rect] : designed) {
      QWidget* widget = f.Control<QWidget>(qPrintable(name));
      const auto it = grown.find(name);
      // Moves only the right and bottom edges, so the top left corner must stay put. The list, 547
      // wide, becomes 547 + 1029 = 1576.
      const QRect expected = it == grown.end() ? rect : rect.adjusted(0, 0, it->second.width(), it->second.height());
      QVERIFY2(widget->geometry() == expected, qPrintable(name));
    }
    // Never below the designed size; back at it, everything is where it was.
    form.resize(300, 200);
    QCOMPARE(form.size(), form.minimumSize());
    // The layout may follow the resize a little later, so the geometry is polled.
    QTRY_COMPARE(f.Control<QWidget>("ListBoxConsole")->geometry(), QRect(6, 46, 547, 135));
    form.showMaximized();
    QTest::qWait(50);
    QVERIFY(form.isMaximized());
  }

  void placeAndSizeAreKeptOnlyInAFileThatExists() {
    Fixture f;
    {
      MainWindow& form = f.Shown("[APPS]\r\nDCC32=x\r\n");
      form.move(40, 30);
      form.resize(900, 700);
      // Closing the window is what writes its place and size; the file is read right after.
      form.close();
    }
    QFile ini(f.Path(QStringLiteral("velmoran.INI")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    ini.close();
    QVERIFY2(text.contains("[WINDOW]\r\nLEFT=40\r\nTOP=30\r\nWIDTH=900\r\nHEIGHT=700\r\n"), text.constData());
    // The new window is constructed before the assignment destroys the old one, so it can only
    // restore what close() has already written.
    f.form = std::make_unique<MainWindow>(f.Path(QStringLiteral("velmoran")).toStdString());
    QCOMPARE(f.form->size(), QSize(900, 700));
    QCOMPARE(f.form->pos(), QPoint(40, 30));
    f.form->show();
    // The list takes up all the extra width: 547 + 900 - 571 = 876.
    QTRY_COMPARE(f.Control<QWidget>("ListBoxConsole")->width(), 547 + 900 - 571);
    // Maximised, it keeps the size it returns to.
    f.form->showMaximized();
    QTRY_VERIFY(f.form->isMaximized());
    QTRY_VERIFY(f.form->size() != QSize(900, 700));  // the offscreen screen is smaller
    f.form->close();
    QVERIFY(ini.open(QIODevice::ReadOnly));
    QVERIFY2(ini.readAll().contains("WIDTH=900\r\nHEIGHT=700\r\n"), "the normal size is kept");
    ini.close();
    // Without the file nothing is written, so the next start still asks to
    // be configured.
    QVERIFY(QFile::remove(f.Path(QStringLiteral("velmoran.INI"))));
    f.form->close();
    QVERIFY(!QFile::exists(f.Path(QStringLiteral("velmoran.INI"))));
    // Messages from the earlier windows are dropped, so the count of 1 below belongs to this start
    // alone.
    f.platform.messages.clear();
    f.form = std::make_unique<MainWindow>(f.Path(QStringLiteral("velmoran")).toStdString());
    QCOMPARE(f.platform.messages.size(), std::size_t{1});
    QCOMPARE(f.platform.messages[0].caption, QStringLiteral("Needs Configured"));
    QCOMPARE(f.form->size(), f.form->minimumSize());
  }

  void aFailedCompileShowsItsFirstError() {
    Fixture f;
    // A compiler with a long banner, then a warning and two errors.
    const QString compiler = f.Path(QStringLiteral("dcc32"));
    // The 900 banner lines push the errors far below the first screenful, so the list must scroll
    // to show one. Exit code 1 marks the compile as failed.
    WriteFile(compiler,
              "#!/bin/sh\ni=0\nwhile [ $i -lt 900 ]; do printf 'Compiling unit %d\\r\\n' $i; i=$((i+1)); done\n"
              "printf 'Hello.dpr(3) Warning: W1000 first warning\\r\\nHello.dpr(5) Error: E2003 first error\\r\\n'\n"
              "printf 'Hello.dpr(6) Error: E2003 second error\\r\\n'\nexit 1\n",
              true);
    MainWindow& form = f.Shown("[APPS]\r\nDCC32=" + compiler.toUtf8() + "\r\n");
    WriteFile(f.Path(QStringLiteral("Hello.dpr")), "program Hello;\n");
    f.platform.fileAnswers << f.Path(QStringLiteral("Hello.dpr"));
    f.Control<QAction>("FileOpenAction")->trigger();
    f.Control<QPushButton>("ButtonCompile")->click();
    QVERIFY(QTest::qWaitFor([&] { return !form.Compiling(); }, 20000));
    auto* list = f.Control<OutputList>("ListBoxConsole");
    // 900 banner lines, one warning, two errors and the empty line after the last newline make
    // 904. Counted from 0, the warning is row 900 and the errors are rows 901 and 902.
    QCOMPARE(list->LineCount(), std::size_t{904});
    QCOMPARE(list->LineText(901), QStringLiteral("Hello.dpr(5) Error: E2003 first error"));
    // The warning in row 900 comes earlier but is passed over: the first error becomes current.
    QCOMPARE(list->currentIndex().row(), 901);
    QVERIFY(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));
    // The first F8 opens the error the compile made current, each later one
    // moves on and opens the next.
    const QUrl source = QUrl::fromLocalFile(f.Path(QStringLiteral("Hello.dpr")));
    QTest::keyClick(list, Qt::Key_F8);
    QCOMPARE(list->currentIndex().row(), 901);
    QCOMPARE(f.platform.urls, QList<QUrl>{source});
    QTest::keyClick(list, Qt::Key_F8);
    QCOMPARE(list->currentIndex().row(), 902);
    // Both errors are in the same source, so the same address is opened twice.
    QCOMPARE(f.platform.urls, (QList<QUrl>{source, source}));
    // Errors only, on its key: Shift+F8 skips the warning it hides.
    QTest::keyClick(list, Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(list->Filter(), OutputList::SeverityFilter::Errors);
    QTest::keyClick(list, Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(list->currentIndex().row(), 901);
    // The only message before row 901 is the warning, which the filter hides, so the current row
    // stays where it is.
    QTest::keyClick(list, Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(list->currentIndex().row(), 901);
    // The compiler's lines and, once, that the desktop's application opens
    // without the line.
    QCOMPARE(list->LineCount(), std::size_t{905});
    // Sideways: the window's list scrolls long lines.
    QVERIFY(list->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
  }

  // Run starts the program in its own folder (the Build page's program
  // folder here), with a native program's arguments split as a shell
  // splits words: in a terminal, and in the output list without one.
  void runStartsInTheProgramsFolderWithShellWords() {
    for (const bool terminal : {true, false}) {
      Fixture f;
      if (!terminal) f.platform.terminal.reset();
      MainWindow& form = f.Shown();
      // The folder must be made first, because WriteFile cannot create it.
      QVERIFY(QDir(f.Path(QString())).mkpath(QStringLiteral("bin")));
      // pwd prints the folder the program was started in, ahead of its arguments.
      WriteFile(f.Path(QStringLiteral("bin/Hello.EXE")),
                "#!/bin/sh\npwd\nfor a; do printf '<%s>\\n' \"$a\"; done\n", true);
      f.platform.fileAnswers << f.Path(QStringLiteral("Hello.dpr"));
      f.Control<QAction>("FileOpenAction")->trigger();
      f.Control<QLineEdit>("EditOutputDir")->setText(QStringLiteral("bin"));
      // The program should get four words: single quotes, double quotes with escaped quotes
      // inside, and a backslash before a space each hold a word together.
      form.SetRunArguments("one 'two words' \"three \\\"four\\\"\" a\\ b");
      // Run follows the program folder at the refresh the edit brings.
      QTRY_VERIFY(f.Control<QPushButton>("ButtonRun")->isEnabled());
      f.Control<QPushButton>("ButtonRun")->click();
      const QString folder = f.Path(QStringLiteral("bin"));
      const QStringList words = {QStringLiteral("one"), QStringLiteral("two words"), QStringLiteral("three \"four\""),
                                 QStringLiteral("a b")};
      if (terminal) {
        QCOMPARE(f.platform.started.size(), std::size_t{1});
        QCOMPARE(f.platform.startedIn, QStringList{folder});
        // Checks the program and its words apart from the folder, which the platform records in
        // `startedIn`.
        QCOMPARE(test::StartedProgram(f.platform.started[0]), (std::pair{f.Path(QStringLiteral("bin/Hello.EXE")), words}));
        // The terminal's script goes to the folder itself too.
        QCOMPARE(f.platform.started[0].second.value(4), folder);
      } else {
        QVERIFY(QTest::qWaitFor([&] { return !form.Compiling(); }, 20000));
        // The folder printed by pwd comes first, then one bracketed line per word, then the empty
        // line after the last newline.
        Lines expected{folder.toStdString()};
        for (const QString& word : words) expected.push_back("<" + word.toStdString() + ">");
        expected.push_back("");
        QCOMPARE(f.Control<OutputList>("ListBoxConsole")->Lines(), expected);
      }
    }
  }

  // Run after a failed compile asks first, naming the program of the last
  // good build; before any compile and after a good one it does not.
  void runAfterAFailedCompileAsksFirst() {
    Fixture f;
    const QString compiler = f.Path(QStringLiteral("dcc32"));
    // The script looks for `fail` and writes Hello.EXE by relative names, so it counts on being
    // run in the source's folder. Creating or removing `fail` there switches between a broken and
    // a good compile.
    WriteFile(compiler,
              "#!/bin/sh\nif [ -e fail ]; then printf 'Hello.dpr(2) Error: E2003 broken\\r\\n'; exit 1; fi\n"
              "printf '#!/bin/sh\\n' > Hello.EXE; chmod +x Hello.EXE\n",
              true);
    MainWindow& form = f.Shown("[APPS]\r\nDCC32=" + compiler.toUtf8() + "\r\n");
    WriteFile(f.Path(QStringLiteral("Hello.dpr")), "program Hello;\n");
    f.platform.fileAnswers << f.Path(QStringLiteral("Hello.dpr"));
    f.Control<QAction>("FileOpenAction")->trigger();
    f.Control<QRadioButton>("RadioButtonGUI")->click();  // started detached, seen in `started`
    // Returns only when the compile is over, so the Run that follows sees its outcome.
    const auto compile = [&] {
      f.Control<QPushButton>("ButtonCompile")->click();
      QVERIFY(QTest::qWaitFor([&] { return !form.Compiling(); }, 20000));
    };
    auto* run = f.Control<QPushButton>("ButtonRun");
    compile();
    run->click();
    QCOMPARE(f.platform.started.size(), std::size_t{1});
    QVERIFY(f.platform.messages.empty());

    WriteFile(f.Path(QStringLiteral("fail")), "");
    compile();
    QVERIFY(run->isEnabled());  // the old program is still there
    // Set before the click, because the question is answered while the click is being handled.
    f.platform.messageAnswers = {QMessageBox::No};
    run->click();
    // Still 1: after No, nothing is started.
    QCOMPARE(f.platform.started.size(), std::size_t{1});
    QCOMPARE(f.platform.messages.size(), std::size_t{1});
    // A reference into the platform's list, so it is read before the next question is added and
    // the list is cleared.
    const test::ShownMessage& asked = f.platform.messages[0];
    QCOMPARE(asked.caption, QStringLiteral("Run"));
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    // Only the beginning is compared; what follows the opening bracket is left free.
    QVERIFY2(asked.text.startsWith(QStringLiteral("The last compile failed, so ") + f.Path(QStringLiteral("Hello.EXE")) +
                                   QStringLiteral(" is the program of the last good build (")),
             qPrintable(asked.text));
    f.platform.messageAnswers = {QMessageBox::Yes};
    run->click();
    QCOMPARE(f.platform.started.size(), std::size_t{2});

    QFile::remove(f.Path(QStringLiteral("fail")));
    compile();
    // Both questions from the failed compile are removed, so an empty list afterwards proves that
    // this Run asked nothing.
    f.platform.messages.clear();
    run->click();
    QCOMPARE(f.platform.started.size(), std::size_t{3});
    QVERIFY(f.platform.messages.empty());
  }
};

// Supplies main() with a QApplication. The moc output is included after it because the Q_OBJECT
// class is declared in this source and not in a header.
QTEST_MAIN(RunWindowTest)
#include "run_window_test.moc"
