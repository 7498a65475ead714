// The main window: start-up, option state, refresh timing, commands, the
// error box, keyboard and accessibility. Dialogs and questions are answered
// by a scripted platform; Compile runs a stand-in compiler.
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "compose/compose.h"
#include "test_platform.h"
#include "ui/output_list.h"
#include "ui/application.h"
#include "ui/about_box.h"
#include "ui/main_window.h"

using namespace velmoran::ui;
using Lines = std::vector<std::string>;

namespace {

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// A program folder with an optional configuration file, and the window.
struct Fixture {
  QTemporaryDir dir;
  test::ScriptedPlatform platform;
  std::unique_ptr<MainWindow> form;

  QString Path(const QString& name) const { return dir.filePath(name); }
  MainWindow& Open(const char* ini = nullptr, const QString& folder = QString()) {
    if (ini) WriteFile(Path(QStringLiteral("velmoran.INI")), ini);
    const QString base = folder.isEmpty() ? dir.path() : folder;
    form = std::make_unique<MainWindow>((base + QStringLiteral("/velmoran")).toStdString());
    return *form;
  }
  MainWindow& Shown(const char* ini = "") {
    Open(ini);
    form->show();
    if (!QTest::qWaitForWindowActive(form.get())) qWarning("window not active");
    return *form;
  }
  // Chooses `source` through the Open command.
  void OpenSource(const QString& source) {
    platform.fileAnswers << source;
    test::Find<QAction>(*form, "FileOpenAction")->trigger();
  }
  QString CommandLine() const { return test::Find<QPlainTextEdit>(*form, "MemoCommandline")->toPlainText(); }
};

}  // namespace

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
    QCOMPARE(f.CommandLine(), QStringLiteral(" -CC -H -W -O3  \"\""));
    // The configuration and help files lie beside the executable.
    const QString compiler = f.Path(QStringLiteral("DCC32.EXE"));
    WriteFile(compiler, "");
    f.platform.fileAnswers << compiler;
    test::Find<QPushButton>(form, "ButtonDCC32")->click();
    QVERIFY(QFile::exists(f.Path(QStringLiteral("velmoran.INI"))));
    test::Find<QAction>(form, "ActionHelpContents")->trigger();
    QCOMPARE(f.platform.urls,
             QList<QUrl>{QUrl::fromLocalFile(f.Path(QStringLiteral("velmoran.CHM")))});
  }

  void startsWithConfiguration() {
    Fixture f;
    MainWindow& form = f.Open("[APPS]\r\nDCC32=C:\\Bin\\DCC32.EXE\r\n[WINDOW]\r\nLEFT=0x20\r\nTOP=-5\r\n");
    QVERIFY(f.platform.messages.empty());
    QCOMPARE(test::Find<QLineEdit>(form, "EditCompiler")->text(), QStringLiteral("C:\\Bin\\DCC32.EXE"));
    QCOMPARE(test::Find<QLineEdit>(form, "EditMake")->text(), QStringLiteral("MAKE.EXE"));
    QCOMPARE(form.pos(), QPoint(32, -5));
    QVERIFY(f.CommandLine().startsWith(QStringLiteral("C:\\Bin\\DCC32.EXE -CC")));
  }

  void defaultsAndBindings() {
    Fixture f;
    MainWindow& form = f.Open("");
    QCOMPARE(test::Find<QTabWidget>(form, "PageControlCompiler")->currentWidget(), test::Find<QWidget>(form, "TabSheetMain"));
    const QSet<QString> checked = {"RadioButtonConsole", "RadioButtonO3", "RadioButtonUnit",
                                   "CheckBoxHints", "CheckBoxWarnings"};
    for (QAbstractButton* button : form.findChildren<QAbstractButton*>()) {
      if (!button->isCheckable()) continue;
      QVERIFY2(button->isChecked() == checked.contains(button->objectName()),
               qPrintable(button->objectName()));
    }
    QCOMPARE(test::Find<QPushButton>(form, "ButtonUnitsAdd")->text(), QStringLiteral("Add &Unit Directory"));
    QCOMPARE(test::Find<QPushButton>(form, "ButtonUnitBrowse")->text(), QStringLiteral("Get Units"));
    QCOMPARE(form.centralWidget()->size(), QSize(571, 406));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.minimumSize(), form.maximumSize());

    // Run's controls follow ActionRun together; Compile's never grey out.
    QVERIFY(!test::Find<QAction>(form, "ActionRun")->isEnabled());
    QVERIFY(!test::Find<QPushButton>(form, "ButtonRun")->isEnabled());
    QVERIFY(!test::Find<QAction>(form, "MenuItemActionsRun")->isEnabled());
    QVERIFY(!test::Find<QAction>(form, "ActionCompile")->isEnabled());
    QVERIFY(test::Find<QPushButton>(form, "ButtonCompile")->isEnabled());
    QVERIFY(test::Find<QAction>(form, "MenuItemCompile")->isEnabled());
    test::Find<QAction>(form, "ActionRun")->setEnabled(true);
    QVERIFY(test::Find<QPushButton>(form, "ButtonRun")->isEnabled());
    QVERIFY(test::Find<QAction>(form, "MenuItemActionsRun")->isEnabled());
  }

  void radioGroups_data() {
    QTest::addColumn<QString>("click");
    QTest::addColumn<QStringList>("checkedAfter");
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
    checked.sort();
    checkedAfter.sort();
    QCOMPARE(checked, checkedAfter);
  }

  void clicksReachTheTexts_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("refreshesAtOnce");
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
    QCOMPARE(f.CommandLine().contains(flag), refreshesAtOnce);
    QCOMPARE(test::Find<QPlainTextEdit>(form, "MemoMakefile")->toPlainText().contains(flag), refreshesAtOnce);
    test::RunUntilIdle();
    QVERIFY(f.CommandLine().contains(flag));  // every change shows at the next idle moment
    QCOMPARE(test::Find<QPlainTextEdit>(form, "MemoMakefile")->toPlainText().contains(flag), refreshesAtOnce);
    test::Find<QCheckBox>(form, "CheckBoxAll")->click();  // any refresh brings the makefile up to date
    QVERIFY(test::Find<QPlainTextEdit>(form, "MemoMakefile")->toPlainText().contains(flag));
  }

  void idleLeavesAnUnchangedCommandLineAlone() {
    Fixture f;
    MainWindow& form = f.Open("");
    QTextCursor cursor = test::Find<QPlainTextEdit>(form, "MemoCommandline")->textCursor();
    cursor.setPosition(10);
    cursor.setPosition(13, QTextCursor::KeepAnchor);
    test::Find<QPlainTextEdit>(form, "MemoCommandline")->setTextCursor(cursor);
    // Typed text is never read back.
    test::Find<QLineEdit>(form, "EditSource")->setText(QStringLiteral("typed.dpr"));
    test::Find<QLineEdit>(form, "EditCompiler")->setText(QStringLiteral("typed.exe"));
    test::RunUntilIdle();
    QCOMPARE(test::Find<QPlainTextEdit>(form, "MemoCommandline")->textCursor().selectedText(), QStringLiteral("-CC"));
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

    test::Find<OutputList>(form, "ListBoxConsole")->Items()->Append("old run");
    test::Find<QCheckBox>(form, "CheckBoxDOS")->click();  // no refresh, yet Compile passes -P
    test::Find<QPushButton>(form, "ButtonCompile")->click();
    QCOMPARE(test::Find<OutputList>(form, "ListBoxConsole")->Lines(), (Lines{"Hello.dpr(3)", "Done.", ""}));
    QCOMPARE(test::Find<OutputList>(form, "ListBoxConsole")->model()->rowCount(), 3);
    QVERIFY(!test::Find<QAction>(form, "ActionRun")->isEnabled());  // nothing was built

    WriteFile(source, "build\n");
    test::Find<QAction>(form, "MenuItemCompile")->trigger();
    QVERIFY(test::Find<OutputList>(form, "ListBoxConsole")->Lines().at(1).find(" -P ") != std::string::npos);
    QVERIFY(test::Find<QAction>(form, "ActionRun")->isEnabled());  // Hello.exe counts for Hello.EXE
    QVERIFY(f.platform.messages.empty());
  }

  void compileWithoutSourceDoesNothing() {
    Fixture f;
    MainWindow& form = f.Open("");
    test::Find<OutputList>(form, "ListBoxConsole")->Items()->Append("kept");
    f.OpenSource(f.Path(QStringLiteral("missing.dpr")));
    test::Find<QPushButton>(form, "ButtonCompile")->click();
    QCOMPARE(test::Find<OutputList>(form, "ListBoxConsole")->Lines(), (Lines{"kept"}));
    QVERIFY(f.platform.messages.empty());
  }

  void errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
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
    const QByteArray saved[] = {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY")};
    const auto set = [](const char* name, const QByteArray& value) {
      if (value.isEmpty()) qunsetenv(name); else qputenv(name, value);
    };
    set("QT_QPA_PLATFORM", platform.toUtf8());
    set("DISPLAY", display.toUtf8());
    set("WAYLAND_DISPLAY", wayland.toUtf8());
    const std::string got = NoDisplayReason();
    set("QT_QPA_PLATFORM", saved[0]);
    set("DISPLAY", saved[1]);
    set("WAYLAND_DISPLAY", saved[2]);
    QCOMPARE(QString::fromStdString(got), reason);
  }

  void commandErrorsShowInTheBox() {
    Fixture f;
    // The program's folder does not exist, so no configuration can be stored.
    const QString folder = f.Path(QStringLiteral("gone"));
    MainWindow& form = f.Open(nullptr, folder);
    f.platform.messages.clear();
    const QString compiler = f.Path(QStringLiteral("DCC32.EXE"));
    WriteFile(compiler, "");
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
             QStringLiteral("Unable to write to %1/velmoran.INI.").arg(folder));
    QCOMPARE(f.platform.messages[1].text,
             QStringLiteral("Cannot create file \"%1/Make.bat\". No such file or directory.")
                 .arg(folder));
    // The new path is in use although it was not stored; the window goes on.
    QCOMPARE(test::Find<QLineEdit>(form, "EditCompiler")->text(), compiler);
    test::RunUntilIdle();
    QVERIFY(f.CommandLine().startsWith(compiler));
  }

  void exportMakefile_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");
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
    const QByteArray shown = test::Find<QPlainTextEdit>(form, "MemoMakefile")->toPlainText().toLocal8Bit();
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
    if (written) expected = expected.replace('\n', "\r\n") + "\r\n";
    QCOMPARE(ReadAll(target), expected);
  }

  void saveBatchfileWritesTheCommandLine() {
    Fixture f;
    MainWindow& form = f.Open("[APPS]\r\nDCC32=C:\\Bin\\DCC32.EXE\r\n");
    f.OpenSource(QStringLiteral("C:\\Src\\Hello.dpr"));
    const QString batch = f.Path(QStringLiteral("Make.bat"));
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
    f.platform.fileAnswers << f.Path(QStringLiteral("absent.exe")) << compiler;
    test::Find<QPushButton>(form, "ButtonDCC32")->click();  // a name that does not exist is ignored
    QVERIFY(!QFile::exists(f.Path(QStringLiteral("velmoran.INI"))));
    test::Find<QPushButton>(form, "ButtonDCC32")->click();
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
    QVERIFY(f.CommandLine().contains(QStringLiteral(" -U;  ")));

    f.platform.fileAnswers << QStringLiteral("/inc") << QString();
    test::Find<QPushButton>(form, "ButtonInclude")->click();
    QCOMPARE(test::Find<QLineEdit>(form, "EditInclude")->text(), QStringLiteral("/inc"));
    test::Find<QPushButton>(form, "ButtonInclude")->click();  // cancelled: the box keeps its text
    QCOMPARE(test::Find<QLineEdit>(form, "EditInclude")->text(), QStringLiteral("/inc"));
    test::Find<QPushButton>(form, "ButtonAddIncludes")->click();
    test::Find<QPushButton>(form, "ButtonAddIncludes")->click();
    QCOMPARE(test::Find<QListWidget>(form, "ListBoxInclude")->count(), 2);
    QVERIFY(f.CommandLine().contains(QStringLiteral(" -I/inc;/inc; -U;  ")));
  }

  void runStartsTheTargetByItsPath_data() {
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("throughWine");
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
    const QString target = f.Path(QStringLiteral("my src/Hello.EXE"));
    WriteFile(target, image);
    f.OpenSource(f.Path(QStringLiteral("my src/Hello.dpr")));
    QVERIFY(test::Find<QAction>(form, "ActionRun")->isEnabled());
    test::Find<QPushButton>(form, "ButtonRun")->click();
    QCOMPARE(f.platform.started.size(), std::size_t{1});
    if (throughWine) {
      QCOMPARE(QFileInfo(f.platform.started[0].first).fileName(), QStringLiteral("wine"));
      QCOMPARE(f.platform.started[0].second, QStringList{target});
    } else {
      QCOMPARE(f.platform.started[0].first, target);
      QVERIFY(f.platform.started[0].second.isEmpty());
    }
    // Gone since the last refresh: Run greys out and starts nothing.
    QFile::remove(target);
    test::Find<QAction>(form, "ActionRun")->trigger();
    QVERIFY(!test::Find<QAction>(form, "ActionRun")->isEnabled());
    QCOMPARE(f.platform.started.size(), std::size_t{1});
  }

  void helpAndAbout() {
    Fixture f;
    MainWindow& form = f.Open("");
    test::Find<QAction>(form, "MenuItemHelpContents")->trigger();
    QCOMPARE(f.platform.urls, QList<QUrl>{QUrl::fromLocalFile(f.Path(QStringLiteral("velmoran.CHM")))});

    // A fresh box each time, gone once closed.
    std::vector<QString> versions;
    f.platform.onDialog = [&](QDialog& dialog) {
      auto& about = dynamic_cast<AboutBox&>(dialog);
      versions.push_back(test::Find<QLabel>(about, "LabelVersion")->text());
      test::Find<QLabel>(about, "LabelVersion")->setText(QStringLiteral("changed"));
    };
    test::Find<QAction>(form, "MenuItemHelpAbout")->trigger();
    test::Find<QAction>(form, "MenuItemHelpAbout")->trigger();
    QCOMPARE(f.platform.dialogs.size(), std::size_t{2});
    for (const auto& dialog : f.platform.dialogs) QVERIFY(dialog.isNull());
    QCOMPARE(versions, (std::vector<QString>(2, QStringLiteral("Version 1.9.1.1 (Beta)"))));
  }

  void accelerators_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("dialogs");
    QTest::newRow("Alt+O selects Options, not Open") << int(Qt::Key_O) << "TabSheetOptions" << QStringList{};
    QTest::newRow("Alt+A selects Makefile, not Actions") << int(Qt::Key_A) << "TabSheetMake" << QStringList{};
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
    const QStringList output = {"ListBoxConsole", "ButtonSaveBat", "ButtonCompile",
                                "ButtonMakefile", "PageControlCompilerTabs"};
    QTest::newRow("Main") << 0 << output + QStringList{"EditSource", "ButtonBrowse", "MemoCommandline", "ListBoxConsole"};
    QTest::newRow("Options") << 1 << output + QStringList{"RadioButtonConsole", "EditAdd",
        "CheckBoxHints", "CheckBoxWarnings", "CheckBoxQuiet", "CheckBoxDOS", "CheckBoxMapfile",
        "CheckBoxObject", "CheckBoxObjectCPP", "CheckBoxAll", "RadioButtonO3", "ListBoxConsole"};
    QTest::newRow("Directories") << 2 << output + QStringList{"ListBoxUnits", "EditUnits",
        "ButtonUnitsAdd", "ButtonUnitBrowse", "ListBoxInclude", "EditInclude", "ButtonInclude",
        "ButtonAddIncludes", "ListBoxConsole"};
  }
  void tabOrder() {
    QFETCH(int, page);
    QFETCH(QStringList, order);
    Fixture f;
    MainWindow& form = f.Shown();
    test::Find<QTabWidget>(form, "PageControlCompiler")->setCurrentIndex(page);
    test::Find<OutputList>(form, "ListBoxConsole")->setFocus();
    QStringList seen{QApplication::focusWidget()->objectName()};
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

  void accessibleNames_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("button") << "ButtonSaveBat" << "Save Batchfile...";
    QTest::newRow("check box") << "CheckBoxHints" << "Output Hints (-H)";
    QTest::newRow("memo") << "MemoCommandline" << "The Commandline:";
    QTest::newRow("output") << "ListBoxConsole" << "Output Console:";
    QTest::newRow("edit") << "EditSource" << "Set the source:";
  }
  void accessibleNames() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    Fixture f;
    MainWindow& form = f.Open("");
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(form.findChild<QWidget*>(control));
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), name);
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
