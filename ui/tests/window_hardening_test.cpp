// The window against compilers and files as a hostile or unlucky user gives
// them: a compiler that never answers, a program killed outright, file
// names that are no UTF-8 or lead through a link and "..".
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "shell/fpc_target.h"
#include "test_platform.h"
#include "ui/application.h"
#include "ui/window/file_names.h"
#include "ui/window/main_window.h"
#include "ui/output/output_list.h"

using namespace velmoran::ui;

namespace {

void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << bytes;
  ::chmod(path.c_str(), mode);
}

// The peak resident memory of this process so far, in bytes.
double PeakResidentBytes() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) * 1024;
  }
  return 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}


// A Free Pascal compiler that never answers its target question: it writes
// its process id to "<itself>.pid" and waits. Asked to compile, it prints
// "compiled <its pid>" and waits too when the source says "wait".
std::string WriteHungFpc(const std::string& folder) {
  const std::string fpc = folder + "/fpc";
  WriteFile(fpc,
            "#!/bin/sh\n"
            "if [ \"$1\" = -iTO ]; then echo $$ > \"$0.pid.tmp\"; mv \"$0.pid.tmp\" \"$0.pid\"; exec sleep 600; fi\n"
            "for last; do :; done\n"
            "echo compiled $$\n"
            "if grep -q wait \"$last\"; then exec sleep 600; fi\n",
            0755);
  return fpc;
}

// The process id in `file` once it is there; 0 when it never comes.
long PidFrom(const std::string& file) {
  if (!QTest::qWaitFor([&] { return !ReadFile(file).empty(); }, 15000)) return 0;
  return std::stol(ReadFile(file));
}

// A window over a fresh folder with the stand-in compiler, shown.
struct Fixture {
  QTemporaryDir dir;
  test::ScriptedPlatform platform;
  std::string folder = dir.path().toStdString();
  std::unique_ptr<MainWindow> form;

  explicit Fixture(const std::string& ini = "") {
    WriteFile(folder + "/velmoran.INI", "[APPS]\r\nDCC32=" FAKE_DCC32 "\r\n" + ini);
    form = std::make_unique<MainWindow>(folder + "/velmoran");
    form->show();
  }
  OutputList* Output() const { return test::Find<OutputList>(*form, "ListBoxConsole"); }
  QString Source() const { return test::Find<QLineEdit>(*form, "EditSource")->text(); }
  // The source as Open takes it: `answer` is what the file dialog gives.
  void Open(const QString& answer) {
    platform.fileAnswers << answer;
    test::Find<QAction>(*form, "FileOpenAction")->trigger();
  }
  // The source as a file dropped onto the window.
  bool Drop(const QUrl& url) {
    QMimeData data;
    data.setUrls({url});
    QWidget* edit = test::Find<QLineEdit>(*form, "EditSource");
    // The drop goes where the drag entered.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(edit, &enter);
    QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    event.ignore();
    QApplication::sendEvent(edit, &event);
    return enter.isAccepted() && event.isAccepted();
  }
  bool Compile() {
    test::Find<QPushButton>(*form, "ButtonCompile")->click();
    return QTest::qWaitFor([&] { return !form->Compiling(); }, 20000);
  }
};

}  // namespace

class WindowHardeningTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Bytes through text and back are the same bytes, whatever they hold;
  // the display shows a stray byte escaped.
  void namesTravelAsTextWithoutLoss() {
    const std::pair<std::string, QString> cases[] = {
        {"", QString()},
        {"Hello.dpr", QStringLiteral("Hello.dpr")},
        {"Gr\xC3\xBC\xC3\x9F" "e.pas", QStringLiteral("Gr\u00FC\u00DFe.pas")},
        {"caf\xE9.dpr", QStringLiteral("caf\\xE9.dpr")},
        {"\xE9\xE9", QStringLiteral("\\xE9\\xE9")},
        {"\xED\xA0\x80", QStringLiteral("\\xED\\xA0\\x80")},  // an encoded surrogate is no UTF-8
        // A pair whose low half lies where stray bytes go is a character.
        {"\xF0\x9F\x92\x80", QString::fromUtf8("\xF0\x9F\x92\x80")},
        {"a\x80" "b\xFF", QStringLiteral("a\\x80b\\xFF")},
    };
    for (const auto& [bytes, shown] : cases) {
      QCOMPARE(ToBytes(FromBytes(bytes)), bytes);
      QCOMPARE(ShownText(bytes), shown);
    }
    QCOMPARE(ToBytes(QString::fromUtf8("\xF0\x9F\x92\x80")), std::string("\xF0\x9F\x92\x80"));
    QCOMPARE(FromBytes("caf\xE9").size(), 4);
  }

  // The window comes at once whatever the compiler does with its target
  // question, and Set Compiler returns at once; after the first bound the
  // window takes this machine's target and says so once in the output
  // console (a late answer would still count); after the last one it ends
  // the question's process. Closing the window first ends it too.
  void aHungTargetQuestionHoldsNothingUp() {
    for (const bool closeFirst : {false, true}) {
      QTemporaryDir dir;
      test::ScriptedPlatform platform;
      const std::string folder = dir.path().toStdString();
      const std::string fpc = WriteHungFpc(folder);
      // At start-up, or chosen with Set Compiler.
      WriteFile(folder + "/velmoran.INI", "[APPS]\r\nDCC32=" + (closeFirst ? std::string(FAKE_DCC32) : fpc) + "\r\n");
      auto form = std::make_unique<MainWindow>(folder + "/velmoran");
      form->show();
      if (closeFirst) {
        platform.fileAnswers << QString::fromStdString(fpc);
        test::Find<QPushButton>(*form, "ButtonDCC32")->click();
      }
      auto* output = test::Find<OutputList>(*form, "ListBoxConsole");
      const long question = PidFrom(fpc + ".pid");
      QVERIFY(question > 0);
      QVERIFY(!test::Ended(question));
      QVERIFY(test::Find<QLineEdit>(*form, "EditCompiler")->isEnabled());
      if (closeFirst) {
        form->close();
        QVERIFY(test::Ended(question));
        QCOMPARE(output->LineCount(), std::size_t{0});
        continue;
      }
      QTRY_VERIFY_WITH_TIMEOUT(output->LineCount() > 0, 15000);
      QCOMPARE(output->Lines(), std::vector<std::string>{velmoran::shell::FpcTargetNote(fpc)});
      QVERIFY(!test::Ended(question));
      QTRY_VERIFY_WITH_TIMEOUT(test::Ended(question), 25000);
      QCOMPARE(output->Lines(), std::vector<std::string>{velmoran::shell::FpcTargetNote(fpc)});
      // Said once: the next compile shows only the compiler's lines.
      WriteFile(folder + "/Hello.dpr", "program Hello; begin end.\n");
      platform.fileAnswers << QString::fromStdString(folder + "/Hello.dpr");
      test::Find<QAction>(*form, "FileOpenAction")->trigger();
      test::Find<QPushButton>(*form, "ButtonCompile")->click();
      QVERIFY(QTest::qWaitFor([&] { return !form->Compiling(); }, 20000));
      QVERIFY(output->Line(0).starts_with("compiled "));
      for (const std::string& line : output->Lines()) QVERIFY(!line.starts_with("Velmoran:"));
      QVERIFY(platform.messages.empty());
    }
  }

  // The program as it runs, ended by a signal while the compiler's target
  // question hangs and a compile runs: SIGTERM ends both and the program
  // ends normally; SIGKILL leaves it no chance, yet the compiler (the
  // leader of its process group) ends with it.
  void endingSignalsEndTheQuestionAndTheCompiler_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGKILL") << SIGKILL;
  }
  void endingSignalsEndTheQuestionAndTheCompiler() {
    QFETCH(int, signal);
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const QString program = dir.filePath(QStringLiteral("velmoran"));
    QVERIFY(QFile::copy(QStringLiteral(ENDING_SIGNAL_DRIVER), program));
    const std::string fpc = WriteHungFpc(folder);
    WriteFile(folder + "/velmoran.INI", "[APPS]\r\nDCC32=" + fpc + "\r\n");
    const std::string source = folder + "/Hello.dpr";
    WriteFile(source, "wait\n");
    QProcess velmoran;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    velmoran.setProcessEnvironment(environment);
    velmoran.start(program, {QString::fromStdString(fpc), QString::fromStdString(source)});
    QVERIFY(velmoran.waitForStarted());
    // The window came and compiled while the question still hangs.
    QTRY_VERIFY_WITH_TIMEOUT(velmoran.canReadLine() || velmoran.state() != QProcess::Running, 15000);
    long compiler = 0;
    QCOMPARE(std::sscanf(velmoran.readLine().constData(), "compiled %ld", &compiler), 1);
    const long question = PidFrom(fpc + ".pid");
    QVERIFY(question > 0 && compiler > 0);
    QVERIFY(!test::Ended(question) && !test::Ended(compiler));
    QCOMPARE(::kill(static_cast<pid_t>(velmoran.processId()), signal), 0);
    QVERIFY(velmoran.waitForFinished(15000));
    if (signal == SIGTERM) {
      QCOMPARE(velmoran.exitStatus(), QProcess::NormalExit);
      QCOMPARE(velmoran.readAll().trimmed(), QByteArray("ended 0"));
    } else {
      QCOMPARE(velmoran.exitStatus(), QProcess::CrashExit);
    }
    QTRY_VERIFY(test::Ended(compiler));
    QTRY_VERIFY(test::Ended(question));
  }

  // A message whose file name is no UTF-8 (or holds a byte the code page
  // does not have) is looked up and opened by the line's bytes. The
  // display's escape "\xE9" would read as a folder: "Caf/xE9.pas" is the
  // decoy it would open.
  void aMessageFileThatIsNoUtf8OpensByItsBytes() {
    struct Case {
      int codePage;  // 0: a native compiler's UTF-8
      std::string line;
      std::string file;
      bool editor;
    };
    const Case cases[] = {
        {0, "Caf\xE9.pas(9,3) Error: Identifier not found", "Caf\xE9.pas", false},
        {0, "Caf\xE9.pas(9,3) Error: Identifier not found", "Caf\xE9.pas", true},
        {1252, "Caf\x81.pas(9) Error: E2003 Undeclared identifier", "Caf\x81.pas", false},
    };
    for (const Case& c : cases) {
      Fixture f(c.editor ? "[TOOLS]\r\nEDITOR=my-edit \"%f\"\r\n" : "");
      QVERIFY(QDir().mkpath(QString::fromStdString(f.folder + "/Caf")));
      WriteFile(f.folder + "/Caf/xE9.pas", "decoy");
      WriteFile(f.folder + "/Caf/x81.pas", "decoy");
      WriteFile(f.folder + "/" + c.file, "unit");
      WriteFile(f.folder + "/Hello.dpr", "program Hello;\n");
      f.Open(QString::fromStdString(f.folder + "/Hello.dpr"));
      OutputList* output = f.Output();
      if (c.codePage == 0) {
        output->SetNativeOutput();
      } else {
        output->SetCodePage(c.codePage);
      }
      output->Items()->Append(c.line);
      output->RepaintNow();
      output->setFocus();
      output->setCurrentIndex(output->model()->index(0, 0));
      QTest::keyClick(output, Qt::Key_Return);
      const std::string expected = f.folder + "/" + c.file;
      if (c.editor) {
        QCOMPARE(f.platform.started.size(), std::size_t{1});
        QCOMPARE(ToBytes(f.platform.started[0].second.value(0)), expected);
      } else {
        QCOMPARE(f.platform.urls.size(), 1);
        QCOMPARE(LocalFileBytes(f.platform.urls[0]), expected);
      }
      QVERIFY(f.platform.messages.empty());
    }
  }

  // A source named on the command line is opened as soon as the window is
  // made: what its project file says (a link out of the folder, a FIFO, a
  // damaged file) shows in the output console as it does through Open.
  void aSourceOnTheCommandLineGetsTheNotesOpenGives() {
    struct Case {
      const char* name;
      void (*make)(const std::string& project);
    };
    const Case cases[] = {
        {"a link out of the folder",
         [](const std::string& project) {
           const std::string outside = std::filesystem::path(project).parent_path().parent_path() / "elsewhere";
           WriteFile(outside, "[Options]\r\n");
           QCOMPARE(::symlink(outside.c_str(), project.c_str()), 0);
         }},
        {"a FIFO", [](const std::string& project) { QCOMPARE(::mkfifo(project.c_str(), 0644), 0); }},
        {"a damaged file", [](const std::string& project) { WriteFile(project, std::string("\0\1\2\3binary", 10)); }},
    };
    for (const Case& k : cases) {
      QStringList shown[2];
      for (const bool commandLine : {true, false}) {
        Fixture f;
        const std::string folder = f.folder + "/src";
        QVERIFY(QDir().mkpath(QString::fromStdString(folder)));
        WriteFile(folder + "/Hello.dpr", "program Hello;\n");
        k.make(folder + "/Hello.velmoran");
        if (commandLine) f.form->OpenSourceFile(folder + "/Hello.dpr");
        else f.Open(QString::fromStdString(folder + "/Hello.dpr"));
        OutputList* list = f.Output();
        QTest::qWaitFor([&] { return list->model()->rowCount() > 0; }, 1000);
        for (int row = 0; row < list->model()->rowCount(); ++row)
          shown[commandLine] << list->model()->index(row, 0).data().toString().replace(
                                    QString::fromStdString(f.folder), QStringLiteral("<folder>"));
      }
      QVERIFY2(!shown[false].isEmpty(), k.name);
      QVERIFY2(shown[true] == shown[false], qPrintable(k.name + (u'\n' + shown[true].join(u'\n'))));
    }
  }

  // "a/link/../Hello.dpr", with the link to b/c, is b/Hello.dpr to the
  // kernel; folding it lexically would compile the decoy a/Hello.dpr.
  // Nothing folds it: the command line, Open or a drop.
  void aSourceThroughALinkAndDotDotIsNotFolded() {
    for (const char* way : {"command line", "open", "drop"}) {
      Fixture f;
      QVERIFY(QDir().mkpath(QString::fromStdString(f.folder + "/a")));
      QVERIFY(QDir().mkpath(QString::fromStdString(f.folder + "/b/c")));
      QCOMPARE(::symlink("../b/c", (f.folder + "/a/link").c_str()), 0);
      WriteFile(f.folder + "/a/Hello.dpr", "program Decoy;\n");
      WriteFile(f.folder + "/b/Hello.dpr", "program Hello;\n");
      const std::string given = f.folder + "/a/link/../Hello.dpr";
      const std::string_view how = way;
      if (how == "command line") {
        const QString previous = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(f.folder));
        f.form->OpenSourceFile(std::string("a/link/../Hello.dpr"));
        QDir::setCurrent(previous);
      } else if (how == "open") {
        f.Open(QString::fromStdString(given));
      } else {
        QVERIFY(f.Drop(QUrl::fromLocalFile(QString::fromStdString(given))));
      }
      QCOMPARE(f.Source(), QString::fromStdString(given));
      QVERIFY(f.Compile());
      QVERIFY2(QFile::exists(QString::fromStdString(f.folder + "/b/Hello.exe")), way);
      QVERIFY2(!QFile::exists(QString::fromStdString(f.folder + "/a/Hello.exe")), way);
      QVERIFY(f.platform.messages.empty());
    }
  }

  // A source whose name is no UTF-8 keeps its bytes end to end: shown with
  // the byte escaped, compiled and run by its own name, whether named on
  // the command line, chosen in Open (where the toolkit lists it with
  // U+FFFD) or dropped (its URL percent-encodes the byte).
  void aSourceNameThatIsNoUtf8IsCompiledAndRun() {
    for (const char* way : {"command line", "open", "drop"}) {
      Fixture f;
      const std::string source = f.folder + "/caf\xE9.dpr";
      WriteFile(source, "program caf;\n");
      const std::string_view how = way;
      if (how == "command line") {
        f.form->OpenSourceFile(source);
      } else if (how == "open") {
        f.Open(QString::fromStdString(f.folder) + QStringLiteral("/caf\uFFFD.dpr"));
      } else {
        QVERIFY(f.Drop(QUrl::fromEncoded("file://" + QByteArray::fromStdString(f.folder) + "/caf%E9.dpr")));
      }
      QCOMPARE(f.Source(), QString::fromStdString(f.folder) + QStringLiteral("/caf\\xE9.dpr"));
      QVERIFY(f.Compile());
      QVERIFY2(f.Output()->LineCount() >= 2, way);
      QVERIFY(f.Output()->Line(1).ends_with("caf\xE9.dpr"));
      test::Find<QAction>(*f.form, "ActionRun")->trigger();
      QCOMPARE(f.platform.started.size(), std::size_t{1});
      // A console program starts in the terminal; what it runs is the program.
      QCOMPARE(ToBytes(test::StartedProgram(f.platform.started[0]).first), f.folder + "/caf\xE9.exe");
      QVERIFY(f.platform.messages.empty());
    }
  }

  // A compiler that prints without end is stopped at the output limit,
  // with its lines so far kept and memory held near the limit, and the
  // summary says why it stopped.
  void theOutputLimitStopsACompilerThatPrintsWithoutEnd() {
    Fixture f("[TOOLS]\r\nOUTPUTLIMIT=64\r\n");
    const std::string source = f.folder + "/Hello.dpr";
    // 8 TB of 80-byte lines: without the limit, hours and all memory.
    WriteFile(source, "lines 100000000000 80\n");
    f.form->OpenSourceFile(source);
    const double before = PeakResidentBytes();
    QVERIFY(f.Compile());
    const double added = PeakResidentBytes() - before;
    constexpr std::uint64_t kLimit = std::uint64_t{64} << 20;
    const velmoran::console::LineStore& store = f.Output()->Store();
    // Every byte up to the limit is kept: 80-byte lines (78 shown) and a cut one.
    QCOMPARE(store.Count(), std::size_t{kLimit / 80 + 1});
    QCOMPARE(store.Bytes(), kLimit / 80 * 78 + kLimit % 80);
    QCOMPARE(f.Output()->Line(0), std::string(78, 'x'));
    // The memory the run took: the text, 4 bytes a line and the window's
    // rows, well below twice the limit (without it, gigabytes).
    QVERIFY2(added < 2.0 * static_cast<double>(kLimit), std::to_string(added).c_str());
    const QString summary = test::Find<QLabel>(*f.form, "LabelSummary")->text();
    QVERIFY2(summary.endsWith(QStringLiteral("stopped: the output reached its limit of 64 MiB")),
             qPrintable(summary));
  }
};

QTEST_MAIN(WindowHardeningTest)
#include "window_hardening_test.moc"
