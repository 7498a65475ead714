#pragma once
// What the real-build benchmarks share: a platform that answers the Open
// dialog, the same command line run by a shell, and builds alternated
// between the window and the shell with their medians.
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

#include "ui/platform.h"
#include "ui/window/main_window.h"

namespace velmoran::bench {

// Answers the Open dialog with `answer`; shows nothing.
class BenchPlatform final : public ui::Platform {
 public:
  QString answer;
  std::optional<QString> ExecFileDialog(QFileDialog&) override { return answer; }
  QMessageBox::StandardButton ShowMessage(QWidget*, QMessageBox::Icon, const QString&, const QString& text,
                                          QMessageBox::StandardButtons) override {
    std::fprintf(stderr, "message: %s\n", qPrintable(text));
    return QMessageBox::Ok;
  }
};

// `command` run by /bin/sh in `folder`; its exit code.
inline int Shell(const QString& command, const QString& folder) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setWorkingDirectory(folder);
  process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
  process.waitForFinished(-1);
  process.readAll();
  return process.exitCode();
}

template <class W>
W* Find(const QObject& window, const char* name) {
  auto* found = window.findChild<W*>(QLatin1String(name));
  if (!found) qFatal("no control named %s", name);
  return found;
}

inline double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// `runs` pairs, alternated: Compile in `form` until the summary shows, then
// `command` by the shell in `folder`, `clear` before each build. Prints each
// pair, the medians and their ratio, and `goal` after it when there is one.
inline void AlternateBuilds(ui::MainWindow& form, const QString& command, const QString& folder, int runs,
                            const std::function<void()>& clear, const char* goal = nullptr) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> window, shell;
  for (int i = 0; i < runs; ++i) {
    clear();
    const auto started = Clock::now();
    Find<QPushButton>(form, "ButtonCompile")->click();
    if (!QTest::qWaitFor([&] { return !form.Compiling(); }, 3600 * 1000)) qFatal("the compile did not end");
    const double windowSeconds = std::chrono::duration<double>(Clock::now() - started).count();
    const QString summary = Find<QLabel>(form, "LabelSummary")->text();
    clear();
    const auto shellStarted = Clock::now();
    const int exitCode = Shell(command, folder);
    const double shellSeconds = std::chrono::duration<double>(Clock::now() - shellStarted).count();
    window.push_back(windowSeconds);
    shell.push_back(shellSeconds);
    std::printf("run %d: window %.3f s (%s), shell %.3f s (exit code %d)\n", i + 1, windowSeconds,
                qPrintable(summary), shellSeconds, exitCode);
  }
  const double windowMedian = MedianOf(window), shellMedian = MedianOf(shell);
  std::printf("median: window %.3f s, shell %.3f s, ratio %.3f%s\n", windowMedian, shellMedian,
              windowMedian / shellMedian, goal ? goal : "");
}

}  // namespace velmoran::bench
