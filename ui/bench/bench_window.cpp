// Speed and memory of the window, under the offscreen platform:
//
//   bench_window startup        start-up to the first idle moment, and the
//                               peak resident memory then (a fresh process)
//   bench_window output N       Compile with a stand-in printing N lines of
//                               80 bytes into the visible output list, beside
//                               the same output captured into a plain list
//
// Not a test: it prints figures and checks nothing.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/run_redirected.h"
#include "ui/output_list.h"
#include "ui/main_window.h"
#include "ui/platform.h"
#include "ui/application.h"

using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// The child: the program's own start-up, stopped at its first idle moment.
int StartupChild(int argc, char** argv, long long startedNs) {
  return velmoran::ui::RunApplication(argc, argv, [startedNs](velmoran::ui::MainWindow&) {
    const double ms = static_cast<double>(NowNs() - startedNs) / 1e6;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("start-up to first idle: %.1f ms, peak RSS: %.1f MB\n", ms,
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::fflush(stdout);
    QApplication::quit();
  });
}

int Startup(const char* self) {
  // A configuration file beside this program, so start-up asks nothing.
  const std::string ini = std::string(self) + ".INI";
  if (access(ini.c_str(), F_OK) != 0) {
    if (FILE* file = std::fopen(ini.c_str(), "w")) {
      std::fputs("[APPS]\r\n", file);
      std::fclose(file);
    }
  }
  for (int run = 0; run < 5; ++run) {
    const std::string started = std::to_string(NowNs());
    const pid_t child = fork();
    if (child == 0) {
      execl(self, self, "startup-child", started.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
  }
  return 0;
}

int Output(int argc, char** argv, long lines) {
  velmoran::ui::Application app(argc, argv);
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("velmoran.INI"));
  QFile iniFile(ini);
  if (!iniFile.open(QIODevice::WriteOnly)) return 1;
  iniFile.write("[APPS]\r\nDCC32=" FAKE_DCC32 "\r\n");
  iniFile.close();
  const QString source = dir.filePath(QStringLiteral("Hello.dpr"));
  QFile sourceFile(source);
  if (!sourceFile.open(QIODevice::WriteOnly)) return 1;
  sourceFile.write(QByteArray("lines ") + QByteArray::number(qlonglong(lines)) + " 80\n");
  sourceFile.close();

  velmoran::ui::MainWindow form(dir.filePath(QStringLiteral("velmoran")).toStdString());
  form.show();
  QApplication::processEvents();
  const std::string sourcePath = source.toStdString();
  const std::string params = "  \"" + sourcePath + "\"";

  // Open the source as the Open command would, through a one-answer platform.
  struct OneAnswer : velmoran::ui::Platform {
    QString answer;
    std::optional<QString> ExecFileDialog(QFileDialog&) override { return answer; }
  } platform;
  platform.answer = source;
  velmoran::ui::SetPlatform(&platform);
  form.findChild<QAction*>(QStringLiteral("FileOpenAction"))->trigger();
  velmoran::ui::SetPlatform(nullptr);
  // The Compile button compiles whether or not ActionCompile is enabled.
  auto* compile = form.findChild<QPushButton*>(QStringLiteral("ButtonCompile"));
  auto* output = form.findChild<velmoran::ui::OutputList*>(QStringLiteral("ListBoxConsole"));

  for (int run = 0; run < 3; ++run) {
    auto start = Clock::now();
    compile->click();
    const double window = Seconds(Clock::now() - start);
    const long shown = output->model()->rowCount();
    const long repaints = output->RepaintCount();

    velmoran::console::VectorLineList plain;
    start = Clock::now();
    velmoran::console::RunRedirected(FAKE_DCC32, params, &plain, nullptr);
    const double capture = Seconds(Clock::now() - start);

    std::printf("visible list: %ld lines in %.3f s = %.0f lines/s (%ld repaints so far); "
                "plain list: %zu lines in %.3f s = %.0f lines/s; ratio %.2f\n",
                shown, window, static_cast<double>(shown) / window, repaints, plain.lines.size(),
                capture, static_cast<double>(plain.lines.size()) / capture,
                (static_cast<double>(shown) / window) /
                    (static_cast<double>(plain.lines.size()) / capture));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "startup") return Startup(argv[0]);
  if (mode == "startup-child" && argc > 2) return StartupChild(argc, argv, std::atoll(argv[2]));
  if (mode == "output") return Output(argc, argv, argc > 2 ? std::atol(argv[2]) : 100000);
  std::fprintf(stderr, "usage: bench_window startup | output [LINES]\n");
  return 2;
}
