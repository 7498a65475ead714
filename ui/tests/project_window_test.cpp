// The window's per-source settings: editing the folder lists, the project
// file beside each source, the recent sources and the projects of other
// tools. Dialogs are answered by a scripted platform.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <sys/stat.h>
#include <memory>

#include "test_platform.h"
#include "ui/text/text_view.h"
#include "ui/window/main_window.h"
#include "ui/output/output_list.h"

using namespace velmoran::ui;

namespace {

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write %s", qPrintable(path));
  file.write(bytes);
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A configured program folder and its window.
struct Fixture {
  QTemporaryDir dir;
  test::ScriptedPlatform platform;
  std::unique_ptr<MainWindow> form;

  explicit Fixture(const QByteArray& ini = "[APPS]\r\nDCC32=DCC32.EXE\r\n") {
    WriteFile(Path("velmoran.INI"), ini);
    NewWindow();
  }
  void NewWindow() {
    form.reset();
    form = std::make_unique<MainWindow>(Path("velmoran").toStdString());
  }
  QString Path(const QString& name) const { return dir.filePath(name); }
  template <class W = QWidget>
  W* Control(const char* name) const { return test::Find<W>(*form, name); }
  QAction* Action(const char* name) const { return Control<QAction>(name); }
  // The command line as the Main page shows it: a box on a hidden page gets
  // its text when its page shows.
  QString CommandLine() const {
    QCoreApplication::processEvents();
    auto* pages = qobject_cast<QTabWidget*>(Control("PageControlCompiler"));
    const int was = pages->currentIndex();
    pages->setCurrentIndex(0);
    const QString text = Control<TextView>("MemoCommandline")->Text();
    pages->setCurrentIndex(was);
    return text;
  }
  QString Makefile() const {
    QCoreApplication::processEvents();
    auto* pages = qobject_cast<QTabWidget*>(Control("PageControlCompiler"));
    const int was = pages->currentIndex();
    pages->setCurrentWidget(Control("TabSheetMake"));
    const QString text = Control<TextView>("MemoMakefile")->Text();
    pages->setCurrentIndex(was);
    return text;
  }
  QStringList Entries(const char* list) const {
    QStringList entries;
    auto* widget = Control<QListWidget>(list);
    for (int row = 0; row < widget->count(); ++row) entries << widget->item(row)->text();
    return entries;
  }
  void AddUnit(const QString& entry) {
    Control<QLineEdit>("EditUnits")->setText(entry);
    Action("ActionAddUnit")->trigger();
  }
  void AddInclude(const QString& entry) {
    Control<QLineEdit>("EditInclude")->setText(entry);
    Action("ActionAddInclude")->trigger();
  }
  // Makes a source file and opens it through the Open command.
  QString OpenNew(const QString& name) {
    QDir().mkpath(QFileInfo(Path(name)).path());
    if (!QFile::exists(Path(name))) WriteFile(Path(name), "program Hello;\nbegin\nend.\n");
    platform.fileAnswers << Path(name);
    Action("FileOpenAction")->trigger();
    return Path(name);
  }
  QByteArray SavedBatch() {
    const QString file = Path("saved.bat");
    QFile::remove(file);
    platform.fileAnswers << file;
    Control<QPushButton>("ButtonSaveBat")->click();
    return ReadAll(file);
  }
  QStringList Output() const {
    QStringList lines;
    for (const std::string& line : Control<OutputList>("ListBoxConsole")->Lines())
      lines << QString::fromStdString(line);
    return lines;
  }
};

// Sends a key to a control that has the focus, as the user presses it.
void Press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  widget->setFocus();
  QTest::keyClick(widget, key, modifiers);
}

}  // namespace

class ProjectWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Delete, Ctrl+Up, Ctrl+Down and F2 on either list, and the same commands
  // as menu items; the command line and makefile follow every change.
  void editsFolderListsByKeysAndMenu_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("switch_");
    QTest::newRow("units") << "ListBoxUnits" << "Units" << " -U";
    QTest::newRow("include") << "ListBoxInclude" << "Include" << " -I";
  }
  void editsFolderListsByKeysAndMenu() {
    QFETCH(QString, list);
    QFETCH(QString, prefix);
    QFETCH(QString, switch_);
    Fixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    f.Control<QWidget>("PageControlCompiler");
    auto* widget = f.Control<QListWidget>(list.toLatin1().constData());
    qobject_cast<QTabWidget*>(f.Control("PageControlCompiler"))->setCurrentIndex(2);
    const auto add = [&](const QString& entry) {
      if (prefix == u"Units") f.AddUnit(entry); else f.AddInclude(entry);
    };
    for (const char* entry : {"/a", "/b", "/c", "/a"}) add(QString::fromLatin1(entry));
    QVERIFY(f.CommandLine().contains(switch_ + "/a;/b;/c;/a;"));
    const auto action = [&](const char* role) {
      return f.Action(QStringLiteral("Action%1%2").arg(prefix, QLatin1String(role)).toLatin1().constData());
    };

    widget->setCurrentRow(0);
    QVERIFY(!action("Up")->isEnabled());  // nothing above the first entry
    Press(widget, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(f.Entries(list.toLatin1().constData()), (QStringList{"/b", "/a", "/c", "/a"}));
    QCOMPARE(widget->currentRow(), 1);
    QVERIFY(f.CommandLine().contains(switch_ + "/b;/a;/c;/a;"));
    QVERIFY(f.Makefile().contains("/b;/a;/c;/a;"));

    Press(widget, Qt::Key_Delete);  // the duplicate at the end stays
    QCOMPARE(f.Entries(list.toLatin1().constData()), (QStringList{"/b", "/c", "/a"}));
    QCOMPARE(widget->currentRow(), 1);
    QVERIFY(f.CommandLine().contains(switch_ + "/b;/c;/a;"));

    action("Up")->trigger();  // the menu item does what the key does
    QCOMPARE(f.Entries(list.toLatin1().constData()), (QStringList{"/c", "/b", "/a"}));
    widget->setCurrentRow(2);
    QVERIFY(!action("Down")->isEnabled());
    Press(widget, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(f.Entries(list.toLatin1().constData()), (QStringList{"/c", "/a", "/b"}));

    // Edited in place: F2 opens the editor, Enter ends it.
    Press(widget, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "/x y");
    QTest::keyClick(editor, Qt::Key_Return);
    test::RunUntilIdle();  // the edit ends through the event queue
    QCOMPARE(f.Entries(list.toLatin1().constData()), (QStringList{"/c", "/x y", "/b"}));
    QVERIFY2(f.CommandLine().contains(switch_ + "/c;/x y;/b;"), qPrintable(f.CommandLine()));

    // Delete while editing deletes text, not the entry.
    Press(widget, Qt::Key_F2);
    editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    editor->setCursorPosition(0);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClick(editor, Qt::Key_Return);
    test::RunUntilIdle();
    QCOMPARE(f.Entries(list.toLatin1().constData()), (QStringList{"/c", "x y", "/b"}));

    action("Delete")->trigger();
    action("Delete")->trigger();
    action("Delete")->trigger();
    QVERIFY(f.Entries(list.toLatin1().constData()).isEmpty());
    QVERIFY(!action("Delete")->isEnabled());
    QVERIFY2(!f.CommandLine().contains(switch_), qPrintable(f.CommandLine()));
    // The context menu holds the commands.
    QCOMPARE(widget->contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(widget->actions().size(), 4);
  }

  // Every setting changed, the window closed, the source opened in a new
  // window: the same command line, makefile and batch file bytes.
  void projectFileRestoresEverySetting() {
    Fixture f;
    const QString source = f.OpenNew("src/Hello.dpr");
    for (const char* box : {"CheckBoxHints", "CheckBoxWarnings", "CheckBoxQuiet", "CheckBoxDOS", "CheckBoxMapfile",
                            "CheckBoxObject", "CheckBoxObjectCPP", "CheckBoxAll"})
      f.Control<QCheckBox>(box)->click();
    for (const char* radio : {"RadioButtonGUI", "RadioButtonO5", "RadioButtonDll"})
      f.Control<QRadioButton>(radio)->click();
    f.Control<QLineEdit>("EditAdd")->setText(QStringLiteral(" -$D- \"x\" "));
    f.Control<QLineEdit>("EditRunArguments")->setText(QStringLiteral("--verbose 'a b'"));
    f.AddUnit(f.Path("src/units"));
    f.AddUnit(QStringLiteral("/elsewhere/lib"));
    f.AddUnit(QString());
    f.AddInclude(QStringLiteral("  rel/inc "));
    f.AddInclude(f.Path("src"));
    const QString project = f.Path("src/Hello.velmoran");
    QVERIFY(!QFile::exists(project));  // written soon, not at every click
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(project); }, 3000));
    QVERIFY2(ReadAll(project).contains("Unit1=$(SourceDir)/units\r\n"), ReadAll(project).constData());
    f.Control<QCheckBox>("CheckBoxDOS")->click();  // off again: written at the latest at closing
    test::RunUntilIdle();  // this box shows in the command line at the next idle moment
    const QByteArray batch = f.SavedBatch();  // refreshes the makefile too
    const QString commandLine = f.CommandLine();
    const QString makefile = f.Makefile();
    QVERIFY(f.form->close());
    QVERIFY(ReadAll(project).contains("DosFileNames=0\r\n"));

    f.NewWindow();
    QCOMPARE(f.CommandLine(), QStringLiteral("DCC32.EXE -CC -H -W -O3  \"\""));  // no source: the defaults
    f.platform.fileAnswers << source;
    f.Action("FileOpenAction")->trigger();
    QCOMPARE(f.SavedBatch(), batch);
    QCOMPARE(f.CommandLine(), commandLine);
    QCOMPARE(f.Makefile(), makefile);
    QCOMPARE(f.Control<QLineEdit>("EditAdd")->text(), QStringLiteral(" -$D- \"x\" "));
    QCOMPARE(f.Control<QLineEdit>("EditRunArguments")->text(), QStringLiteral("--verbose 'a b'"));
    QCOMPARE(f.Entries("ListBoxInclude"), (QStringList{"  rel/inc ", f.Path("src")}));
    QVERIFY(f.Output().isEmpty());

    // Another source without a project file starts from the defaults, and
    // coming back restores this one's settings.
    const QByteArray written = ReadAll(project);
    f.OpenNew("other/Second.dpr");
    QCOMPARE(f.CommandLine(), QStringLiteral("DCC32.EXE -CC -H -W -O3  \"%1\"").arg(f.Path("other/Second.dpr")));
    QVERIFY(f.Entries("ListBoxUnits").isEmpty());
    QVERIFY(!QFile::exists(f.Path("other/Second.velmoran")));  // nothing changed: no file
    f.platform.fileAnswers << source;
    f.Action("FileOpenAction")->trigger();
    QCOMPARE(f.CommandLine(), commandLine);
    QCOMPARE(ReadAll(project), written);  // unchanged settings are not written again
  }

  // Settings made before the first source is chosen become that source's.
  void firstSourceTakesTheSettingsMadeBeforeIt() {
    Fixture f;
    f.AddUnit(QStringLiteral("/lib"));
    f.OpenNew("Hello.dpr");
    QCOMPARE(f.Entries("ListBoxUnits"), QStringList{"/lib"});
    f.Control<QPushButton>("ButtonCompile")->click();  // Compile writes at once
    QVERIFY(ReadAll(f.Path("Hello.velmoran")).contains("Unit1=/lib\r\n"));
  }

  void handWrittenProjectKeepsUnknownKeys() {
    Fixture f;
    const QByteArray hand =
        "; by hand\n[Options]\nHints=0\nColour=blue\n[Directories]\nUnit1=$(SourceDir)/u\nUnit2=/x\n[Team]\nOwner=ann\n";
    QDir().mkpath(f.Path("p"));
    WriteFile(f.Path("p/Hello.velmoran"), hand);
    f.OpenNew("p/Hello.dpr");
    QVERIFY(!f.Control<QCheckBox>("CheckBoxHints")->isChecked());
    QCOMPARE(f.Entries("ListBoxUnits"), (QStringList{f.Path("p/u"), "/x"}));
    f.Control<QCheckBox>("CheckBoxQuiet")->click();
    f.form->close();
    const QByteArray rewritten = ReadAll(f.Path("p/Hello.velmoran"));
    for (const char* kept : {"; by hand\n", "Colour=blue\n", "[Team]\nOwner=ann\n", "Unit1=$(SourceDir)/u\n", "Unit2=/x\n"})
      QVERIFY2(rewritten.contains(kept), rewritten.constData());
    QVERIFY2(rewritten.contains("Quiet=1\r\n"), rewritten.constData());
  }

  // A damaged project file gives the defaults and one line in the console.
  void damagedProjectFileGivesDefaultsAndANote() {
    Fixture f;
    QByteArray junk("\x7f" "ELF\x02\x01\x01");
    for (int i = 0; i < 3000; ++i) junk += char(i * 37 % 256);
    junk += "\n[Directories]\nUnit1=/junk\n";
    WriteFile(f.Path("Hello.velmoran"), junk);
    f.OpenNew("Hello.dpr");
    QVERIFY(f.Entries("ListBoxUnits").isEmpty());
    QCOMPARE(f.CommandLine(), QStringLiteral("DCC32.EXE -CC -H -W -O3  \"%1\"").arg(f.Path("Hello.dpr")));
    QCOMPARE(f.Output(), QStringList{QStringLiteral("Project file %1 holds binary data, not settings: the default "
                                                    "settings are used.").arg(f.Path("Hello.velmoran"))});
    // A change replaces the junk with a whole project file.
    f.Control<QCheckBox>("CheckBoxQuiet")->click();
    f.form->close();
    QVERIFY(ReadAll(f.Path("Hello.velmoran")).startsWith("[Velmoran]\r\nFormat=1\r\n"));
  }

  // Opening a source writes nothing by itself, not even what an import
  // found (a cloned repository stays clean, no lock file is left); the
  // import is stored once the user changes a setting.
  void openingASourceWritesNothing() {
    Fixture f;
    QDir().mkpath(f.Path("repo"));
    WriteFile(f.Path("repo/Hello.lpr"), "program Hello;\nbegin\nend.\n");
    WriteFile(f.Path("repo/Hello.lpi"),
              "<?xml version=\"1.0\"?><CONFIG><CompilerOptions><SearchPaths>"
              "<OtherUnitFiles Value=\"units;lib\"/></SearchPaths></CompilerOptions></CONFIG>");
    const QString git = QStandardPaths::findExecutable(QStringLiteral("git"));
    const auto gitIn = [&](const QStringList& arguments) {
      QProcess process;
      process.setWorkingDirectory(f.Path("repo"));
      process.start(git, QStringList{"-c", "user.name=t", "-c", "user.email=t@t"} + arguments);
      process.waitForFinished();
      return process.readAllStandardOutput();
    };
    if (!git.isEmpty()) {
      gitIn({"init", "-q"});
      gitIn({"add", "."});
      gitIn({"commit", "-q", "-m", "x"});
    }
    const auto folder = [&] {
      return QDir(f.Path("repo")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList before = folder();
    f.OpenNew("repo/Hello.lpr");
    QCOMPARE(f.Entries("ListBoxUnits"), (QStringList{f.Path("repo/units"), f.Path("repo/lib")}));
    QCOMPARE(f.Output().value(0), "Settings taken from " + f.Path("repo/Hello.lpi") + ".");
    QTest::qWait(900);  // past the write delay
    QVERIFY(f.form->close());
    QCOMPARE(folder(), before);
    if (!git.isEmpty()) QCOMPARE(gitIn({"status", "--porcelain", "--ignored"}), QByteArray());

    f.NewWindow();
    f.OpenNew("repo/Hello.lpr");
    f.Control<QCheckBox>("CheckBoxQuiet")->click();
    const QString project = f.Path("repo/Hello.velmoran");
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(project); }, 3000));
    QVERIFY2(ReadAll(project).contains("Unit1=$(SourceDir)/units\r\n"), ReadAll(project).constData());
    QVERIFY(ReadAll(project).contains("Quiet=1\r\n"));
  }

  // A project file that cannot be written holds nothing up: one line says
  // why, however many changes follow, no box is shown, and Compile runs
  // and says it again in its output.
  void aProjectFileThatCannotBeWrittenHoldsNoCompileUp_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("a FIFO") << "fifo" << "it is not a regular file";
    QTest::newRow("a folder") << "folder" << "it is a folder";
  }
  void aProjectFileThatCannotBeWrittenHoldsNoCompileUp() {
    QFETCH(QString, kind);
    QFETCH(QString, why);
    Fixture f("[APPS]\r\nDCC32=" FAKE_DCC32 "\r\n");
    const QString project = f.Path("Hello.velmoran");
    if (kind == u"fifo") QCOMPARE(::mkfifo(QFile::encodeName(project).constData(), 0644), 0);
    else QVERIFY(QDir().mkpath(project));
    f.OpenNew("Hello.dpr");
    const QString unstored = QStringLiteral("The settings could not be stored in %1 (%2): they are kept for this "
                                            "session only.").arg(project, why);
    for (const char* box : {"CheckBoxQuiet", "CheckBoxHints", "CheckBoxWarnings"}) {
      f.Control<QCheckBox>(box)->click();
      QTest::qWait(700);
    }
    QCOMPARE(f.Output().count(unstored), 1);
    f.Control<QPushButton>("ButtonCompile")->click();
    QVERIFY(QTest::qWaitFor([&] { return !f.form->Compiling(); }, 20000));
    const QStringList output = f.Output();
    QCOMPARE(output.value(0), unstored);
    QCOMPARE(output.count(unstored), 1);
    QVERIFY2(output.size() > 1, qPrintable(output.join('\n')));  // the compiler ran
    QVERIFY(f.platform.messages.empty());
    QFileInfo kept(project);
    QVERIFY(kind == u"fifo" ? !kept.isFile() && kept.exists() : kept.isDir());
    QVERIFY(f.form->close());
    QVERIFY(f.platform.messages.empty());
  }

  // A project file that is a symbolic link is never written through: one
  // that leads out of the folder (here nowhere, to a file a shell would
  // read) is ignored and a good .lpi beside it is imported; one that leads
  // to a file of the folder is read. The settings stay for the session,
  // with one line saying so.
  void aLinkedProjectFileKeepsTheSettingsForTheSession_data() {
    QTest::addColumn<bool>("inside");
    QTest::newRow("out of the folder") << false;
    QTest::newRow("to a file of the folder") << true;
  }
  void aLinkedProjectFileKeepsTheSettingsForTheSession() {
    QFETCH(bool, inside);
    Fixture f("[APPS]\r\nDCC32=" FAKE_DCC32 "\r\n");
    QTemporaryDir elsewhere;
    QDir().mkpath(elsewhere.filePath("profile.d"));
    const QString target = inside ? f.Path("shared.velmoran") : elsewhere.filePath("profile.d/velmoran.sh");
    if (inside) WriteFile(target, "[Options]\r\nHints=0\r\n");
    WriteFile(f.Path("Hello.lpi"), "<?xml version=\"1.0\"?><CONFIG><CompilerOptions><Other>"
                                   "<CustomOptions Value=\"-dA;touch PWNED;#\"/></Other></CompilerOptions></CONFIG>");
    const QString project = f.Path("Hello.velmoran");
    QVERIFY(QFile::link(target, project));
    f.OpenNew("Hello.dpr");
    QVERIFY(f.Output().value(0).contains("is a symbolic link"));
    QVERIFY(f.Output().value(0).contains("for this session only"));
    QCOMPARE(f.Control<QCheckBox>("CheckBoxHints")->isChecked(), !inside);
    QCOMPARE(f.Control<QLineEdit>("EditAdd")->text().isEmpty(), inside);  // the .lpi only when not read
    f.Control<QCheckBox>("CheckBoxQuiet")->click();
    QTest::qWait(700);
    f.Control<QPushButton>("ButtonCompile")->click();
    QVERIFY(QTest::qWaitFor([&] { return !f.form->Compiling(); }, 20000));
    QVERIFY(f.form->close());
    QVERIFY(QFileInfo(project).isSymLink());
    QCOMPARE(QFileInfo::exists(target), inside);
    if (inside) QCOMPARE(ReadAll(target), QByteArray("[Options]\r\nHints=0\r\n"));
    QVERIFY(f.platform.messages.empty());
    QVERIFY(QDir(elsewhere.filePath("profile.d")).isEmpty());
  }

  // A recent source that is there but no file (a device, a FIFO) is taken
  // off with that reason.
  void aRecentSourceThatIsNoRegularFileSaysSo() {
    const QString fifo = QDir::temp().filePath(QStringLiteral("velmoran-recent-%1.dpr").arg(QCoreApplication::applicationPid()));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    Fixture f(("[APPS]\r\nDCC32=DCC32.EXE\r\n[RECENT]\r\nFILE1=/dev/zero\r\nFILE2=" + fifo + "\r\n").toLocal8Bit());
    f.Action("MenuItemRecent1")->trigger();
    f.Action("MenuItemRecent1")->trigger();
    QFile::remove(fifo);
    QCOMPARE(f.Output(), (QStringList{"Recent source /dev/zero is not a regular file; it is taken off the list.",
                                      "Recent source " + fifo + " is not a regular file; it is taken off the list."}));
    QVERIFY(f.Control<QLineEdit>("EditSource")->text().isEmpty());
  }

  // The File menu lists the last eight sources, newest first, kept across
  // windows; a vanished one is taken off with a note.
  void recentSourcesInTheFileMenu() {
    Fixture f;
    for (int i = 1; i <= 9; ++i) f.OpenNew(QStringLiteral("s%1.dpr").arg(i));
    f.OpenNew("s3.dpr");
    const auto items = [&] {
      QStringList shown;
      for (QAction* item : f.Control<QMenu>("FileMenu")->actions())
        if (item->objectName().startsWith(u"MenuItemRecent") && item->isVisible()) shown << item->text();
      return shown;
    };
    QCOMPARE(items(), (QStringList{"&1 " + f.Path("s3.dpr"), "&2 " + f.Path("s9.dpr"), "&3 " + f.Path("s8.dpr"),
                                   "&4 " + f.Path("s7.dpr"), "&5 " + f.Path("s6.dpr"), "&6 " + f.Path("s5.dpr"),
                                   "&7 " + f.Path("s4.dpr"), "&8 " + f.Path("s2.dpr")}));
    QVERIFY(f.Control<QAction>("N4")->isVisible());
    QVERIFY(ReadAll(f.Path("velmoran.INI")).startsWith("[APPS]\r\nDCC32=DCC32.EXE\r\n[RECENT]\r\nFILE1="));

    f.NewWindow();
    QCOMPARE(items().size(), 8);
    f.Action("MenuItemRecent3")->trigger();  // opens as Open does
    QCOMPARE(f.Control<QLineEdit>("EditSource")->text(), f.Path("s8.dpr"));
    QCOMPARE(items().first(), "&1 " + f.Path("s8.dpr"));

    QVERIFY(QFile::remove(f.Path("s9.dpr")));
    f.Action("MenuItemRecent3")->trigger();
    QCOMPARE(f.Control<QLineEdit>("EditSource")->text(), f.Path("s8.dpr"));  // nothing opened
    QCOMPARE(f.Output(), QStringList{"Recent source " + f.Path("s9.dpr") + " no longer exists; it is taken off the list."});
    QCOMPARE(items().size(), 7);
    QVERIFY(!ReadAll(f.Path("velmoran.INI")).contains("s9.dpr"));
  }

  // Without a configuration file the list lives only in the window: creating
  // the file would hide that the program needs configuring.
  void recentSourcesLeaveAMissingConfigurationAlone() {
    Fixture f;
    QFile::remove(f.Path("velmoran.INI"));
    f.platform.messageAnswers.push_back(QMessageBox::Ok);
    f.NewWindow();
    f.OpenNew("Hello.dpr");
    QVERIFY(f.Action("MenuItemRecent1")->isVisible());
    QVERIFY(!QFile::exists(f.Path("velmoran.INI")));
  }

  // A Delphi 7 style .dof and .cfg pair beside the source fills the settings.
  void delphiProjectFillsTheSettings() {
    Fixture f;
    WriteFile(f.Path("Hello.dof"), "[Compiler]\r\nShowHints=0\r\nO=1\r\n[Linker]\r\nConsoleApp=0\r\n"
                                   "[Directories]\r\nSearchPath=lib;C:\\Lib\r\nOutputDir=bin\r\n");
    WriteFile(f.Path("Hello.cfg"), "-$O+\r\n-U\"units\"\r\n-I\"inc\"\r\n-W-\r\n");
    f.OpenNew("Hello.dpr");
    QCOMPARE(f.Entries("ListBoxUnits"), (QStringList{f.Path("lib"), "C:\\Lib", f.Path("units")}));
    QCOMPARE(f.Entries("ListBoxInclude"), (QStringList{f.Path("lib"), "C:\\Lib", f.Path("inc")}));
    QVERIFY(f.Control<QRadioButton>("RadioButtonGUI")->isChecked());
    QVERIFY(!f.Control<QCheckBox>("CheckBoxHints")->isChecked());
    QVERIFY(!f.Control<QCheckBox>("CheckBoxWarnings")->isChecked());
    const QString from = f.Path("Hello.dof") + " and " + f.Path("Hello.cfg");
    // The output folder and optimisation have their places on the Build page.
    QCOMPARE(f.Output(), (QStringList{"Settings taken from " + from + "."}));
    QCOMPARE(f.Control<QLineEdit>("EditOutputDir")->text(), f.Path("bin"));
    QCOMPARE(f.Control<QComboBox>("ComboBoxOptimization")->currentIndex(), 3);  // on: Level 2
    // What the .dof and .cfg still hold without a place is listed once.
    WriteFile(f.Path("Two.dof"), "[Compiler]\r\nO=1\r\nD=1\r\nL=0\r\n[Directories]\r\nUnitOutputDir=$(DCU)\r\n"
                                 "Conditionals=DEBUG\r\n");
    WriteFile(f.Path("Two.cfg"), "-$A8\r\n-$L-\r\n-DDEBUG;TRACE\r\n-NUdcu\r\n");
    f.OpenNew("Two.dpr");
    const QString two = f.Path("Two.dof") + " and " + f.Path("Two.cfg");
    QCOMPARE(f.Output().mid(f.Output().indexOf("Settings taken from " + two + ".")),
             (QStringList{"Settings taken from " + two + ".",
                          "Not mapped from " + two + ": Directories/UnitOutputDir=$(DCU); -$A8; -$L-"}));
    QCOMPARE(f.Control<QLineEdit>("EditDefines")->text(), QStringLiteral("DEBUG;TRACE"));
    QCOMPARE(f.Control<QLineEdit>("EditUnitOutputDir")->text(), f.Path("dcu"));
    QCOMPARE(f.Control<QComboBox>("ComboBoxDebugInfo")->currentIndex(), 2);  // symbols
  }

  // Today's Delphi project: opening the .dproj opens its main source; the
  // Build page offers its configurations and enabled platforms, the choice
  // brings that pair's settings (Win64 with dcc64) and the project file
  // keeps it.
  void todaysDelphiProjectOffersItsConfigurationsAndPlatforms() {
    Fixture f("[APPS]\r\nDCC32=C:\\Delphi\\bin\\dcc32.exe\r\n");
    WriteFile(f.Path("Hello.dpr"), "program Hello;\nbegin\nend.\n");
    WriteFile(f.Path("Hello.dproj"),
              "\xEF\xBB\xBF<Project xmlns=\"http://schemas.microsoft.com/developer/msbuild/2003\">\r\n"
              "<PropertyGroup><MainSource>Hello.dpr</MainSource>"
              "<Config Condition=\"'$(Config)'==''\">Release</Config>"
              "<Platform Condition=\"'$(Platform)'==''\">Win32</Platform></PropertyGroup>\r\n"
              "<PropertyGroup Condition=\"'$(Config)'=='Debug' or '$(Cfg_1)'!=''\"><Cfg_1>true</Cfg_1></PropertyGroup>\r\n"
              "<PropertyGroup Condition=\"'$(Config)'=='Release' or '$(Cfg_2)'!=''\"><Cfg_2>true</Cfg_2></PropertyGroup>\r\n"
              "<PropertyGroup><DCC_Namespace>System;Winapi</DCC_Namespace>"
              "<DCC_UnitSearchPath>..\\src</DCC_UnitSearchPath></PropertyGroup>\r\n"
              "<PropertyGroup Condition=\"'$(Cfg_1)'!=''\"><DCC_Define>DEBUG</DCC_Define></PropertyGroup>\r\n"
              "<PropertyGroup Condition=\"'$(Cfg_2)'!=''\"><DCC_Define>RELEASE</DCC_Define>"
              "<VerInfo_Locale>1033</VerInfo_Locale></PropertyGroup>\r\n"
              "<ItemGroup><BuildConfiguration Include=\"Base\"><Key>Base</Key></BuildConfiguration>"
              "<BuildConfiguration Include=\"Debug\"><Key>Cfg_1</Key></BuildConfiguration>"
              "<BuildConfiguration Include=\"Release\"><Key>Cfg_2</Key></BuildConfiguration></ItemGroup>\r\n"
              "<ProjectExtensions><BorlandProject><Platforms><Platform value=\"Win32\">True</Platform>"
              "<Platform value=\"Win64\">True</Platform><Platform value=\"OSX64\">False</Platform>"
              "</Platforms></BorlandProject></ProjectExtensions></Project>\r\n");
    f.platform.fileAnswers << f.Path("Hello.dproj");
    f.Action("FileOpenAction")->trigger();
    QCOMPARE(f.Control<QLineEdit>("EditSource")->text(), f.Path("Hello.dpr"));
    auto* configuration = f.Control<QComboBox>("ComboBoxConfiguration");
    auto* platform = f.Control<QComboBox>("ComboBoxPlatform");
    QCOMPARE(configuration->count(), 2);
    QCOMPARE(configuration->itemText(0), QStringLiteral("Debug"));
    QCOMPARE(configuration->currentText(), QStringLiteral("Release"));  // the file's own default
    QCOMPARE(platform->count(), 2);  // OSX64 is not enabled
    QCOMPARE(platform->currentText(), QStringLiteral("Win32"));
    QVERIFY(configuration->isEnabled() && platform->isEnabled());
    // They take the Lazarus project's row.
    QVERIFY(!configuration->isHidden() && f.Control("ComboBoxBuilder")->isHidden());
    const QString source = "  \"" + f.Path("Hello.dpr") + "\"";
    QCOMPARE(f.CommandLine(), "C:\\Delphi\\bin\\dcc32.exe -CC -H -W -O3 --no-config -DRELEASE -NSSystem;Winapi "
                              "-O..\\src -R..\\src -I..\\src; -U..\\src;" + source);
    QCOMPARE(f.Output(), (QStringList{"Settings taken from " + f.Path("Hello.dproj") +
                                          ", configuration Release, platform Win32.",
                                      "Not mapped from " + f.Path("Hello.dproj") + ": VerInfo_Locale"}));

    configuration->setCurrentIndex(0);
    platform->setCurrentIndex(1);
    QCOMPARE(f.CommandLine(), "C:\\Delphi\\bin\\dcc64.exe -CC -H -W -O3 --no-config -DDEBUG -NSSystem;Winapi "
                              "-O..\\src -R..\\src -I..\\src; -U..\\src;" + source);
    QVERIFY(f.Output().contains("Settings taken from " + f.Path("Hello.dproj") + ", configuration Debug, platform Win64."));

    // The choice is kept with the source; a source without a .dproj has
    // none, and its own unit scope names.
    f.OpenNew("Other.dpr");
    QVERIFY(!configuration->isEnabled());
    QCOMPARE(configuration->count(), 0);
    QVERIFY(configuration->isHidden() && !f.Control("ComboBoxBuilder")->isHidden());
    f.Control<QLineEdit>("EditUnitScopes")->setText(QStringLiteral("System;Vcl"));
    QCOMPARE(f.CommandLine(), "C:\\Delphi\\bin\\dcc32.exe -CC -H -W -O3 -NSSystem;Vcl  \"" + f.Path("Other.dpr") + "\"");
    f.OpenNew("Hello.dpr");
    QCOMPARE(configuration->currentText(), QStringLiteral("Debug"));
    QCOMPARE(platform->currentText(), QStringLiteral("Win64"));
    QVERIFY(ReadAll(f.Path("Hello.velmoran")).contains("[Delphi]\r\nConfiguration=Debug\r\nPlatform=Win64\r\n"));
  }
};

QTEST_MAIN(ProjectWindowTest)
#include "project_window_test.moc"
