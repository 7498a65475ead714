// A large real build through the window against the same command in a
// shell: Free Pascal's compiler (compiler/pp.pas for x86_64, its unit and
// include folders, a unit output folder, -O2) from Debian's fpc-source.
//
//   bench_fpc_build [RUNS]   RUNS pairs (default 5), alternated: Compile to
//                            the summary shown in an offscreen window, then
//                            `sh -c` with the command line the window shows,
//                            in the same folder; every build starts from
//                            nothing. Prints each pair, the medians and
//                            their ratio (window / shell; the goal: 1.05 at
//                            most).
//
// Not a test: it prints figures and checks nothing.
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

// Everything a build wrote goes, so each build compiles every unit.
void Clear(const QString& folder) {
  QDir units(folder + QStringLiteral("/units"));
  units.removeRecursively();
  QDir(folder).mkdir(QStringLiteral("units"));
  QFile::remove(folder + QStringLiteral("/pp"));
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("compiler"));
  std::filesystem::copy(VELMORAN_FPC_SOURCES "/compiler", folder.toStdString(),
                        std::filesystem::copy_options::recursive);
  if (Shell(QStringLiteral("msg=msg/errore.msg; [ -f \"$msg\" ] || "
                           "msg=$(ls /usr/lib/*/fpc/\"$(" VELMORAN_FPC " -iV)\"/msg/errore.msg | head -n 1); "
                           VELMORAN_FPC " -FE. utils/msg2inc.pp && ./msg2inc \"$msg\" msg msg"),
            folder) != 0) {
    std::fprintf(stderr, "msgtxt.inc could not be made\n");
    return 1;
  }
  QFile ini(dir.filePath(QStringLiteral("velmoran.INI")));
  if (!ini.open(QIODevice::WriteOnly)) return 1;
  ini.write("[APPS]\r\nDCC32=" VELMORAN_FPC "\r\n");
  ini.close();

  BenchPlatform platform;
  SetPlatform(&platform);
  MainWindow form(dir.filePath(QStringLiteral("velmoran")).toStdString());
  Find<QLineEdit>(form, "EditAdd")->setText(QStringLiteral("-dx86_64"));
  for (const char* unit : {"x86_64", "x86", "systems"}) {
    Find<QLineEdit>(form, "EditUnits")->setText(QLatin1String(unit));
    Find<QAction>(form, "ActionAddUnit")->trigger();
  }
  Find<QLineEdit>(form, "EditInclude")->setText(QStringLiteral("x86_64"));
  Find<QAction>(form, "ActionAddInclude")->trigger();
  Find<QLineEdit>(form, "EditUnitOutputDir")->setText(QStringLiteral("units"));
  Find<QComboBox>(form, "ComboBoxOptimization")->setCurrentIndex(3);
  platform.answer = folder + QStringLiteral("/pp.pas");
  Find<QAction>(form, "FileOpenAction")->trigger();
  const QString command = Find<TextView>(form, "MemoCommandline")->Text();
  std::printf("command: %s\n", qPrintable(command));

  AlternateBuilds(form, command, folder, runs, [&] { Clear(folder); }, " (goal: 1.05 at most)");
  SetPlatform(nullptr);
  return 0;
}
