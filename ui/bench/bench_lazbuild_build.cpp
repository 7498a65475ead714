// A real Lazarus build through the window against the same lazbuild command
// in a shell: the LCL program easter (holyday.lpi, gtk2) from Debian's
// lazarus-src, built with lazbuild -B so that each build compiles the
// project's units anew.
//
//   bench_lazbuild_build [RUNS]   RUNS pairs (default 5), alternated:
//                                 Compile to the summary shown in an
//                                 offscreen window, then `sh -c` with the
//                                 command line the window shows, in the same
//                                 folder. Prints each pair, the medians and
//                                 their ratio (window / shell).
//
// Not a test: it prints figures and checks nothing.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include "ui/text/text_view.h"
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "ui/window/main_window.h"
#include "ui/platform.h"

using namespace velmoran::ui;
using Clock = std::chrono::steady_clock;

namespace {

// Answers the Open dialog with the compiler's source; shows nothing.
class BenchPlatform final : public Platform {
 public:
  QString answer;
  std::optional<QString> ExecFileDialog(QFileDialog&) override { return answer; }
  QMessageBox::StandardButton ShowMessage(QWidget*, QMessageBox::Icon, const QString&, const QString& text,
                                          QMessageBox::StandardButtons) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
    return QMessageBox::Ok;
  }
};

int Shell(const QString& command, const QString& folder) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setWorkingDirectory(folder);
  process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
  process.waitForFinished(-1);
  process.readAll();
  return process.exitCode();
}

// The program goes before each build; -B compiles the project's units anew.
void Clear(const QString& folder) { QFile::remove(folder + QStringLiteral("/holyday")); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <class W>
W* Find(const QObject& window, const char* name) {
  auto* found = window.findChild<W*>(QLatin1String(name));
  if (!found) qFatal("no control named %s", name);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  QTemporaryDir dir;
  // lazbuild keeps its configuration in the home folder: the benchmark's own.
  qputenv("HOME", dir.path().toLocal8Bit());
  const QString folder = dir.filePath(QStringLiteral("easter"));
  std::filesystem::copy(VELMORAN_LAZARUS_DIR "/examples/easter", folder.toStdString(),
                        std::filesystem::copy_options::recursive);
  QFile ini(dir.filePath(QStringLiteral("velmoran.INI")));
  if (!ini.open(QIODevice::WriteOnly)) return 1;
  ini.write("[APPS]\r\nDCC32=" VELMORAN_FPC "\r\nLAZBUILD=" VELMORAN_LAZBUILD "\r\n");
  ini.close();

  BenchPlatform platform;
  SetPlatform(&platform);
  MainWindow form(dir.filePath(QStringLiteral("velmoran")).toStdString());
  platform.answer = folder + QStringLiteral("/holyday.lpr");
  Find<QAction>(form, "FileOpenAction")->trigger();
  Find<QAbstractButton>(form, "CheckBoxAll")->setChecked(true);
  QCoreApplication::processEvents();
  const QString command = Find<TextView>(form, "MemoCommandline")->Text();
  std::printf("command: %s\n", qPrintable(command));
  // A first build outside the figures: lazbuild may build the LCL's
  // packages once for this compiler.
  Shell(command, folder);

  std::vector<double> window, shell;
  for (int i = 0; i < runs; ++i) {
    Clear(folder);
    const auto started = Clock::now();
    Find<QPushButton>(form, "ButtonCompile")->click();
    if (!QTest::qWaitFor([&] { return !form.Compiling(); }, 3600 * 1000)) qFatal("the compile did not end");
    const double windowSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    const QString summary = Find<QLabel>(form, "LabelSummary")->text();
    Clear(folder);
    const auto shellStarted = Clock::now();
    const int exitCode = Shell(command, folder);
    const double shellSeconds = std::chrono::duration<double>(Clock::now() - shellStarted).count();
    window.push_back(windowSeconds);
    shell.push_back(shellSeconds);
    std::printf("run %d: window %.3f s (%s), shell %.3f s (exit code %d)\n", i + 1, windowSeconds,
                qPrintable(summary), shellSeconds, exitCode);
  }
  const double windowMedian = Median(window), shellMedian = Median(shell);
  std::printf("median: window %.3f s, shell %.3f s, ratio %.3f\n", windowMedian, shellMedian,
              windowMedian / shellMedian);
  SetPlatform(nullptr);
  return 0;
}
