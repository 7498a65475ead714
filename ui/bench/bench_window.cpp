// Speed and memory of the window, under the offscreen platform:
//
//   bench_window startup        start-up to the mapped main window, and the
//                               peak resident memory then (fresh processes),
//                               beside two hello-world QMainWindows built
//                               into this same program and measured in the
//                               same run, one empty and one showing its
//                               greeting; prints the medians and the ratios
//   bench_window output N       Compile with a stand-in printing N lines of
//                               80 bytes into the visible output list, beside
//                               the same output captured into a plain list
//   bench_window live [MB]      Compile with 10 MB, 100 MB and 1 GB (up to MB
//                               when given) of 80-byte lines and of empty
//                               CR LF lines from a stand-in that streams in
//                               1 MiB writes: a window's first compile and a
//                               later one (each window in a fresh process),
//                               the time to the last line painted against
//                               "rawkeep", a read loop that keeps every byte
//                               in fresh memory, measured in the same run;
//                               five runs, the three in rotated order; the
//                               time from the last line stored to the last
//                               line painted; the memory the first compile
//                               added at its peak against the output's
//                               bytes plus 4 bytes a line; prints the table
//   bench_window adds [N]       N unit folders through the Add button, one
//                               a pass of the event loop, and the idle tick
//                               then against one with a single folder, for
//                               DCC32 and for Free Pascal
//   bench_window long           Compile with a native compiler printing a
//                               message and 20 MB on one line, and four
//                               lines of 1 MB, each in a fresh process: the
//                               time to the run's end painted, Ctrl+Home and
//                               End in the list, the peak memory; prints them
//   bench_window folders        a project of 1,000, 3,000 and 10,000 unit
//                               folders: an option ticked with the Main page
//                               and with the Makefile page showing, and the
//                               project file stored after a change
//
// Not a test: it prints figures and checks nothing.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QMainWindow>
#include <QWindow>
#include <QApplication>
#include <QPushButton>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "console/run_redirected.h"
#include "messages/message.h"
#include "ui/output/output_list.h"
#include "ui/text/text_view.h"
#include "ui/window/main_window.h"
#include "ui/platform.h"
#include "ui/application.h"

#include "ui/bench/bench_window.h"

using velmoran::bench::Clock;
using velmoran::bench::Median;
using velmoran::bench::Seconds;
using velmoran::bench::Adds;
using velmoran::bench::Filter;
using velmoran::bench::Messages;

namespace {


long long NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// Prints the time since `startedNs` and the peak resident memory once
// `window` is mapped (exposed), then quits.
void MeasureWhenMapped(QWidget& window, long long startedNs) {
  auto* dispatcher = QAbstractEventDispatcher::instance();
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &window,
                   [&window, startedNs] {
                     const QWindow* handle = window.windowHandle();
                     if (!handle || !handle->isExposed()) return;
                     const double ms = static_cast<double>(NowNs() - startedNs) / 1e6;
                     rusage usage{};
                     getrusage(RUSAGE_SELF, &usage);
                     std::printf("%.3f %.3f\n", ms, static_cast<double>(usage.ru_maxrss) / 1024.0);
                     std::fflush(stdout);
                     QObject::disconnect(QAbstractEventDispatcher::instance(), nullptr, &window,
                                         nullptr);
                     QApplication::quit();
                   });
}

// The child: the program's own start-up, stopped once its window is mapped.
int StartupChild(char** argv, long long startedNs) {
  // The program as a user starts it from the menu: no source file. The
  // benchmark's own words are no file name to open.
  int argc = 1;
  return velmoran::ui::RunApplication(argc, argv, [startedNs](velmoran::ui::MainWindow& window) {
    MeasureWhenMapped(window, startedNs);
  });
}

// The baseline children: the smallest Qt Widgets program with a main
// window, empty or showing its greeting. A window without text never starts
// the font system, which any window with a word in it pays for.
int HelloChild(int argc, char** argv, long long startedNs, bool greeting) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Hello"));
  if (greeting) window.setCentralWidget(new QLabel(QStringLiteral("Hello, world!")));
  window.resize(571, 427);
  window.show();
  MeasureWhenMapped(window, startedNs);
  return QApplication::exec();
}

struct Sample {
  double ms = 0;
  double mb = 0;
};

// Runs this program in `mode` as a fresh process and reads its figures.
std::optional<Sample> RunChild(const char* self, const char* mode) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const std::string started = std::to_string(NowNs());
  const pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], STDOUT_FILENO);
    // The offscreen platform's notes about size hints are no figures.
    if (const int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    execl(self, self, mode, started.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  Sample sample;
  if (std::sscanf(text.c_str(), "%lf %lf", &sample.ms, &sample.mb) != 2) return std::nullopt;
  return sample;
}


int Startup(const char* self) {
  // A configuration file beside this program, so start-up asks nothing.
  const std::string ini = std::string(self) + ".INI";
  // Written afresh each time: no recent sources or settings left from a run before.
  if (FILE* file = std::fopen(ini.c_str(), "w")) {
    std::fputs("[APPS]\r\n", file);
    std::fclose(file);
  }
  constexpr int kRuns = 9;
  std::vector<double> appMs, appMb, helloMs, helloMb, greetingMs, greetingMb;
  // Interleaved, so that a busy moment of the machine falls on all three.
  for (int run = 0; run < kRuns; ++run) {
    const auto app = RunChild(self, "startup-child");
    const auto hello = RunChild(self, "hello-child");
    const auto greeting = RunChild(self, "greeting-child");
    if (!app || !hello || !greeting) {
      std::fprintf(stderr, "bench_window: a start-up child gave no figures\n");
      return 1;
    }
    appMs.push_back(app->ms);
    appMb.push_back(app->mb);
    helloMs.push_back(hello->ms);
    helloMb.push_back(hello->mb);
    greetingMs.push_back(greeting->ms);
    greetingMb.push_back(greeting->mb);
  }
  const double a = Median(appMs), am = Median(appMb);
  std::printf("start-up to mapped window, peak RSS then (medians of %d): Velmoran %.1f ms, %.1f MB\n", kRuns, a, am);
  for (const auto& [name, ms, mb] : {std::tuple{"empty hello world", Median(helloMs), Median(helloMb)},
                                     std::tuple{"hello world with its greeting", Median(greetingMs),
                                                Median(greetingMb)}}) {
    std::printf("  against the %s (%.1f ms, %.1f MB): time ratio %.2f, memory ratio %.2f\n", name, ms, mb,
                a / ms, am / mb);
  }
  return 0;
}

// A window whose compiler is the stand-in, with a source that makes it print
// `lines` lines of `width` bytes opened as the Open command would.
struct CompileWindow {
  QTemporaryDir dir;
  QString source;
  std::unique_ptr<velmoran::ui::MainWindow> form;

  bool Open(long lines, long width) {
    QFile iniFile(dir.filePath(QStringLiteral("velmoran.INI")));
    if (!iniFile.open(QIODevice::WriteOnly)) return false;
    iniFile.write("[APPS]\r\nDCC32=" FAKE_DCC32 "\r\n");
    iniFile.close();
    source = dir.filePath(QStringLiteral("Hello.dpr"));
    QFile sourceFile(source);
    if (!sourceFile.open(QIODevice::WriteOnly)) return false;
    sourceFile.write("lines " + QByteArray::number(qlonglong(lines)) + " " + QByteArray::number(qlonglong(width)) + "\n");
    sourceFile.close();
    form = std::make_unique<velmoran::ui::MainWindow>(dir.filePath(QStringLiteral("velmoran")).toStdString());
    form->show();
    QApplication::processEvents();
    // Through a one-answer platform.
    struct OneAnswer : velmoran::ui::Platform {
      QString answer;
      std::optional<QString> ExecFileDialog(QFileDialog&) override { return answer; }
    } platform;
    platform.answer = source;
    velmoran::ui::SetPlatform(&platform);
    form->findChild<QAction*>(QStringLiteral("FileOpenAction"))->trigger();
    velmoran::ui::SetPlatform(nullptr);
    return true;
  }
};

int Output(int argc, char** argv, long lines) {
  velmoran::ui::Application app(argc, argv);
  CompileWindow opened;
  if (!opened.Open(lines, 80)) return 1;
  velmoran::ui::MainWindow& form = *opened.form;
  const std::string params = "  \"" + opened.source.toStdString() + "\"";
  // The Compile button compiles whether or not ActionCompile is enabled.
  auto* compile = form.findChild<QPushButton*>(QStringLiteral("ButtonCompile"));
  auto* output = form.findChild<velmoran::ui::OutputList*>(QStringLiteral("ListBoxConsole"));

  for (int run = 0; run < 3; ++run) {
    auto start = Clock::now();
    compile->click();
    while (form.Compiling()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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

// Resident memory now, in bytes.
double ResidentBytes() {
  long pages = 0;
  long resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// A line of /proc/self/status in bytes ("VmHWM": the peak since the last
// reset through clear_refs).
double StatusBytes(const std::string& key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(key + ":")) return std::stod(line.substr(key.size() + 1)) * 1024;
  }
  return 0;
}

// "rawkeep": the stand-in's output read through a pipe of the runner's size
// straight into fresh memory (2 MiB chunks, advised into huge pages as the
// store's are) that is kept to the end: the least any program that keeps
// the output can do. Returns the seconds taken.
double RawKeepSeconds(const std::string& source) {
  constexpr std::size_t kChunk = std::size_t{2} << 20;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return 0;
  ::fcntl(fds[0], F_SETPIPE_SZ, 1024 * 1024);
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(fds[1], 1);
    execl(FAKE_DCC32, FAKE_DCC32, source.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::vector<void*> kept;
  std::size_t room = 0;
  char* at = nullptr;
  for (;;) {
    if (room == 0) {
      void* chunk = std::aligned_alloc(kChunk, kChunk);
      if (chunk == nullptr) break;
      ::madvise(chunk, kChunk, MADV_HUGEPAGE);
      kept.push_back(chunk);
      at = static_cast<char*>(chunk);
      room = kChunk;
    }
    const ssize_t n = read(fds[0], at, room);
    if (n <= 0) break;
    at += n;
    room -= static_cast<std::size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  const double seconds = Seconds(Clock::now() - start);
  for (void* chunk : kept) std::free(chunk);
  return seconds;
}

// A compile of `lines` lines of `width` bytes in this fresh process; with
// `later` after one compile of the same output in the same window. Prints
// "seconds after-end added-bytes store-bytes": the time from the click to
// the last line painted, from the last line stored to the last line
// painted, and the memory added at the peak.
int LiveChild(int argc, char** argv, long lines, long width, bool later) {
  velmoran::ui::Application app(argc, argv);
  CompileWindow window;
  if (!window.Open(lines, width)) return 1;
  velmoran::ui::MainWindow& form = *window.form;
  auto* compile = form.findChild<QPushButton*>(QStringLiteral("ButtonCompile"));
  const auto* output = form.findChild<velmoran::ui::OutputList*>(QStringLiteral("ListBoxConsole"));
  const auto compileOnce = [&] {
    compile->click();
    // The run ends with its last repaint done.
    while (form.Compiling()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  };
  if (later) compileOnce();
  const double before = ResidentBytes();
  {
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak
  }
  // Watches the store from a thread of its own for the last line stored:
  // the stand-in's output plus the empty line after its final CR LF.
  const std::size_t all = static_cast<std::size_t>(lines) + 1;
  std::atomic<bool> watching{true};
  std::atomic<long long> storedNs{0};
  std::thread watch([&] {
    // A later compile's store holds the last compile's lines until the
    // click empties it.
    while (watching.load() && output->Store().Count() >= all) std::this_thread::sleep_for(std::chrono::microseconds(200));
    while (watching.load() && output->Store().Count() < all) std::this_thread::sleep_for(std::chrono::microseconds(200));
    storedNs = NowNs();
  });
  const auto start = Clock::now();
  compileOnce();
  const long long paintedNs = NowNs();
  const double seconds = Seconds(Clock::now() - start);
  watching = false;
  watch.join();
  const double peak = StatusBytes("VmHWM");
  std::printf("%f %f %f %f\n", seconds, static_cast<double>(paintedNs - storedNs.load()) / 1e9, peak - before,
              static_cast<double>(output->Store().MemoryUsed()));
  return output->LineCount() == all ? 0 : 1;
}

struct LiveSample {
  double seconds = 0, afterEnd = 0, added = 0, store = 0;
};

std::optional<LiveSample> RunLiveChild(const char* self, long lines, long width, bool later) {
  const std::string command = std::string(self) + " live-child " + std::to_string(lines) + " " +
                              std::to_string(width) + (later ? " later" : "") + " 2>/dev/null";
  FILE* child = popen(command.c_str(), "r");
  if (!child) return std::nullopt;
  LiveSample sample;
  const int got = std::fscanf(child, "%lf %lf %lf %lf", &sample.seconds, &sample.afterEnd, &sample.added, &sample.store);
  if (pclose(child) != 0 || got != 4) return std::nullopt;
  return sample;
}

// The child of `long`: `count` lines of `bytes` each, a message first.
int LongChild(int argc, char** argv, long count, long bytes) {
  velmoran::ui::Application app(argc, argv);
  QTemporaryDir dir;
  // Named fpc: a native compiler's line is one entry however long. It
  // answers the window's target question as fpc does.
  const QString compiler = dir.filePath(QStringLiteral("fpc"));
  QFile script(compiler);
  if (!script.open(QIODevice::WriteOnly)) return 1;
  script.write("#!/bin/sh\nif [ \"$1\" = -iTO ]; then echo linux; echo x86_64; exit 0; fi\nfor i in $(seq " +
               QByteArray::number(qlonglong(count)) +
               "); do printf 'Hello.pas(1,1) Error: '; head -c " + QByteArray::number(qlonglong(bytes)) +
               " /dev/zero | tr '\\0' x; printf '\\n'; done\n");
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QFile ini(dir.filePath(QStringLiteral("velmoran.INI")));
  if (!ini.open(QIODevice::WriteOnly)) return 1;
  ini.write("[APPS]\r\nDCC32=" + compiler.toLocal8Bit() + "\r\n");
  ini.close();
  const QString source = dir.filePath(QStringLiteral("Hello.pas"));
  QFile(source).open(QIODevice::WriteOnly);
  velmoran::ui::MainWindow form(dir.filePath(QStringLiteral("velmoran")).toStdString());
  form.show();
  form.OpenSourceFile(source.toStdString());
  QApplication::processEvents();
  auto* output = form.findChild<velmoran::ui::OutputList*>(QStringLiteral("ListBoxConsole"));
  const auto settle = [] {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  };
  auto start = Clock::now();
  form.findChild<QPushButton*>(QStringLiteral("ButtonCompile"))->click();
  while (form.Compiling()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  output->grab();
  settle();
  const double compile = Seconds(Clock::now() - start);
  output->setFocus();
  double keys[2] = {};
  int k = 0;
  for (const Qt::Key key : {Qt::Key_Home, Qt::Key_End}) {
    start = Clock::now();
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
    QApplication::sendEvent(output, &press);
    output->grab();
    settle();
    keys[k++] = Seconds(Clock::now() - start);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.3f %.3f %.3f %.1f\n", compile, keys[0], keys[1], static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}

// The child of `long` for the text box: a makefile of 100,000 unit folders,
// unwrapped as the Makefile page shows it, End on its UNITS line, then
// Ctrl+End, Up and End.
int LongTextChild(int argc, char** argv) {
  velmoran::ui::Application app(argc, argv);
  QString text = QStringLiteral("CC=fpc\nUNITS=");
  for (int i = 0; i < 100000; ++i) text += QStringLiteral(" -Fu/home/developer/projects/library/units/folder%1").arg(i);
  text += QStringLiteral("\n\nall:\n\t$(CC) $(UNITS) Main.dpr\n");
  velmoran::ui::TextView view;
  view.SetWrap(velmoran::ui::TextView::Wrap::None);
  view.setFont(velmoran::ui::DisplayFont());
  view.resize(531, 100);
  view.SetText(text);
  view.show();
  QApplication::processEvents();
  view.setFocus();
  const auto press = [&](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys) {
    const auto start = Clock::now();
    for (const auto& [key, modifiers] : keys) {
      QKeyEvent event(QEvent::KeyPress, key, modifiers);
      QApplication::sendEvent(&view, &event);
      view.grab();
    }
    return Seconds(Clock::now() - start);
  };
  const double end = press({{Qt::Key_Down, Qt::NoModifier}, {Qt::Key_End, Qt::NoModifier}});
  const double back = press({{Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Up, Qt::NoModifier},
                             {Qt::Key_Up, Qt::NoModifier}, {Qt::Key_Up, Qt::NoModifier}, {Qt::Key_End, Qt::NoModifier}});
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.3f %.3f %.1f\n", end, back, static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}

int Long(const char* self) {
  const struct {
    const char* name;
    long count, bytes;
  } cases[] = {{"one line of 20 MB", 1, 20L * 1000 * 1000}, {"four lines of 1 MB", 4, 1000L * 1000}};
  for (const auto& c : cases) {
    const std::string command =
        std::string(self) + " long-child " + std::to_string(c.count) + " " + std::to_string(c.bytes) + " 2>/dev/null";
    FILE* child = popen(command.c_str(), "r");
    if (!child) return 1;
    double compile = 0, home = 0, end = 0, peak = 0;
    const int got = std::fscanf(child, "%lf %lf %lf %lf", &compile, &home, &end, &peak);
    pclose(child);
    if (got != 4) return 1;
    std::printf("%s: compile to painted %.3f s, Ctrl+Home %.3f s, Ctrl+End %.3f s, peak memory %.0f MB\n", c.name,
                compile, home, end, peak);
  }
  FILE* child = popen((std::string(self) + " long-text-child 2>/dev/null").c_str(), "r");
  if (!child) return 1;
  double end = 0, back = 0, peak = 0;
  const int got = std::fscanf(child, "%lf %lf %lf", &end, &back, &peak);
  pclose(child);
  if (got != 3) return 1;
  std::printf("makefile box, 100,000 folders: Down, End %.3f s; Ctrl+End, Up x3, End %.3f s; peak memory %.0f MB\n",
              end, back, peak);
  return 0;
}

int Live(const char* self, long maxMb) {
  struct Case {
    const char* name;
    long width;
  };
  constexpr int kRuns = 5;
  std::string table =
      "| output | rawkeep | first compile / rawkeep | later compile / rawkeep | last line shown after the last "
      "stored (first, later) | first compile's memory / (bytes + 4 a line) |\n|---|---|---|---|---|---|\n";
  for (const Case& c : {Case{"80-byte lines", 80}, Case{"empty CR LF lines", 2}}) {
    for (const long mb : {10L, 100L, 1000L}) {
      if (mb > maxMb) continue;
      const long lines = mb * 1000 * 1000 / c.width;
      // The source the stand-in reads, for the raw loop.
      QTemporaryDir dir;
      const std::string source = dir.filePath(QStringLiteral("Hello.dpr")).toStdString();
      if (FILE* file = std::fopen(source.c_str(), "w")) {
        std::fprintf(file, "lines %ld %ld\n", lines, c.width);
        std::fclose(file);
      }
      std::vector<double> raw, first, later, firstAfter, laterAfter, memory;
      for (int run = 0; run < kRuns; ++run) {
        // Rotated, so that each comes first, second and third in turn.
        for (int k = 0; k < 3; ++k) {
          const int which = (run + k) % 3;
          if (which == 0) {
            raw.push_back(RawKeepSeconds(source));
            continue;
          }
          const std::optional<LiveSample> sample = RunLiveChild(self, lines, c.width, which == 2);
          if (!sample) {
            std::fprintf(stderr, "bench_window: a live child failed\n");
            return 1;
          }
          (which == 1 ? first : later).push_back(sample->seconds);
          (which == 1 ? firstAfter : laterAfter).push_back(sample->afterEnd);
          if (which == 1) memory.push_back(sample->added / (static_cast<double>(lines) * (static_cast<double>(c.width) + 4.0)));
        }
        std::printf("  %s, %ld MB, run %d: rawkeep %.3f s, first compile %.3f s, later compile %.3f s\n", c.name, mb,
                    run + 1, raw.back(), first.back(), later.back());
        std::fflush(stdout);
      }
      const double r = Median(raw);
      char row[320];
      std::snprintf(row, sizeof row, "| %s, %ld MB | %.3f s | %.2f | %.2f | %.0f ms, %.0f ms | %.2f |\n", c.name, mb, r,
                    Median(first) / r, Median(later) / r, 1000 * Median(firstAfter), 1000 * Median(laterAfter),
                    Median(memory));
      table += row;
    }
  }
  std::printf("\nA window's compile against rawkeep of the same stream (medians of %d, rotated order):\n\n%s", kRuns,
              table.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "startup") return Startup(argv[0]);
  if (mode == "startup-child" && argc > 2) return StartupChild(argv, std::atoll(argv[2]));
  if (mode == "hello-child" && argc > 2) return HelloChild(argc, argv, std::atoll(argv[2]), false);
  if (mode == "greeting-child" && argc > 2) return HelloChild(argc, argv, std::atoll(argv[2]), true);
  if (mode == "output") return Output(argc, argv, argc > 2 ? std::atol(argv[2]) : 100000);
  if (mode == "live") return Live(argv[0], argc > 2 ? std::atol(argv[2]) : 1000);
  if (mode == "live-child" && argc > 3)
    return LiveChild(argc, argv, std::atol(argv[2]), std::atol(argv[3]), argc > 4 && std::string(argv[4]) == "later");
  if (mode == "folders") return velmoran::bench::Folders(argc, argv);
  if (mode == "long") return Long(argv[0]);
  if (mode == "long-text-child") return LongTextChild(argc, argv);
  if (mode == "long-child" && argc > 3) return LongChild(argc, argv, std::atol(argv[2]), std::atol(argv[3]));
  if (mode == "adds") return Adds(argc, argv, argc > 2 ? std::atol(argv[2]) : 10000);
  if (mode == "messages") return Messages(argc, argv, argc > 2 ? std::atol(argv[2]) : 100000);
  if (mode == "filter") return Filter(argc, argv, argc > 2 ? std::atol(argv[2]) : 1000000);
  std::fprintf(stderr, "usage: bench_window startup | output [LINES] | live [MB] | long | adds [N] | messages [LINES] | filter [LINES]\n");
  return 2;
}
