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

#include "ui/text/text_view.h"
#include "ui/window/main_window.h"
#include "ui/platform.h"
#include "ui/bench/window_and_shell.h"

using namespace velmoran::ui;
using namespace velmoran::bench;

namespace {

// The program goes before each build; -B compiles the project's units anew.
void Clear(const QString& folder) { QFile::remove(folder + QStringLiteral("/holyday")); }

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

  AlternateBuilds(form, command, folder, runs, [&] { Clear(folder); });
  SetPlatform(nullptr);
  return 0;
}
