// The window benchmark's list modes: folders added through the Add button
// and the idle tick then, counting messages, and the severity filter.
#include <fcntl.h>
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
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QListView>
#include <QCheckBox>
#include <QFileInfo>
#include <QTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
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

namespace velmoran::bench {

// Adds `count` unit folders through the Add button, one a pass of the event
// loop as clicks come, with the Directories page showing; then the idle tick
// with them all in place. Prints the time for all adds and the tick's cost
// against an idle tick with one folder, in the DCC32 and the Free Pascal
// dialect.
int Adds(int argc, char** argv, long count) {
  velmoran::ui::Application app(argc, argv);
  for (const char* compiler : {FAKE_DCC32, "/usr/bin/fpc"}) {
    QTemporaryDir dir;
    QFile iniFile(dir.filePath(QStringLiteral("velmoran.INI")));
    if (!iniFile.open(QIODevice::WriteOnly)) return 1;
    iniFile.write(QByteArray("[APPS]\r\nDCC32=") + compiler + "\r\n");
    iniFile.close();
    velmoran::ui::MainWindow form(dir.filePath(QStringLiteral("velmoran")).toStdString());
    form.show();
    QApplication::processEvents();
    auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControlCompiler"));
    if (pages != nullptr) pages->setCurrentWidget(form.findChild<QWidget*>(QStringLiteral("TabSheetDir")));
    auto* edit = form.findChild<QLineEdit*>(QStringLiteral("EditUnits"));
    auto* add = form.findChild<QPushButton*>(QStringLiteral("ButtonUnitsAdd"));
    auto* dispatcher = QAbstractEventDispatcher::instance();
    const auto idleTick = [&] {
      constexpr int kTicks = 2000;
      const auto start = Clock::now();
      for (int i = 0; i < kTicks; ++i) emit dispatcher->aboutToBlock();
      return Seconds(Clock::now() - start) / kTicks;
    };
    edit->setText(QStringLiteral("/home/developer/projects/library/units/folder0"));
    add->click();
    QApplication::processEvents();
    const double oneFolder = idleTick();
    const auto start = Clock::now();
    for (long i = 1; i < count; ++i) {
      edit->setText(QStringLiteral("/home/developer/projects/library/units/folder") + QString::number(i));
      add->click();
      QApplication::processEvents();
    }
    const double adds = Seconds(Clock::now() - start);
    const double many = idleTick();
    std::printf("%s: %ld adds through the button in %.3f s; idle tick %.2f us with 1 folder, %.2f us with %ld\n",
                compiler == std::string(FAKE_DCC32) ? "DCC32" : "Free Pascal", count, adds, oneFolder * 1e6,
                many * 1e6, count);
    std::fflush(stdout);
  }
  return 0;
}

// The list as it was before messages were recognised: plain text only.
class PlainModel final : public QAbstractListModel {
 public:
  explicit PlainModel(const std::vector<std::string>& lines) : lines_(lines) {}
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    return velmoran::ui::FromBytes(lines_[static_cast<std::size_t>(index.row())]);
  }

 private:
  const std::vector<std::string>& lines_;
};

// Rows per second shown by scrolling `view` a page at a time and painting each page.
double PaintRate(QListView& view) {
  const int rows = view.model()->rowCount();
  view.scrollToTop();
  QApplication::processEvents();
  const auto start = Clock::now();
  QScrollBar* bar = view.verticalScrollBar();
  for (int value = 0;; value += bar->pageStep()) {
    bar->setValue(value);
    view.viewport()->repaint();
    if (value >= bar->maximum()) break;
  }
  return rows / Seconds(Clock::now() - start);
}

int Messages(int argc, char** argv, long count) {
  velmoran::ui::Application app(argc, argv);
  const char* const kinds[] = {
      "Hello.dpr(#) Error: E2003 Undeclared identifier: 'Greet'",
      "C:\\Src\\Unit#.pas(12) Warning: W1036 Variable 'Name' might not have been initialized",
      "unit1.pas(#,5) Hint: Parameter \"x\" not used",
      "Compiling unit#.pas",
      "[Error] Main.pas(#): Undeclared identifier: 'x'",
      "Hello.dpr(#)",
      "# lines, 0.05 seconds, 20816 bytes code.",
      "unit1.pas(#,3) Note: Local variable \"unused\" not used",
  };
  std::vector<std::string> lines;
  for (long i = 0; i < count; ++i) {
    std::string line = kinds[i % 8];
    line.replace(line.find('#'), 1, std::to_string(i));
    lines.push_back(std::move(line));
  }
  velmoran::ui::OutputList list;
  for (const std::string& line : lines) list.Items()->Append(line);
  list.RepaintNow();
  PlainModel plainModel(lines);
  QListView plain;
  plain.setModel(&plainModel);
  for (QListView* view : {static_cast<QListView*>(&list), &plain}) {
    view->setUniformItemSizes(true);
    view->setFont(velmoran::ui::DisplayFont());
    view->resize(547, 135);
    view->show();
  }
  QApplication::processEvents();
  // Interleaved, so that a busy moment of the machine falls on both.
  constexpr int kRuns = 5;
  std::vector<double> shown, before;
  for (int run = 0; run < kRuns; ++run) {
    shown.push_back(PaintRate(list));
    before.push_back(PaintRate(plain));
  }
  const double a = Median(shown), b = Median(before);
  std::printf("%ld mixed lines painted (median of %d): with messages %.0f lines/s, plain text "
              "%.0f lines/s; ratio %.3f\n", count, kRuns, a, b, a / b);
  return 0;
}

// The severity filter over `count` mixed lines: the time to filter to
// errors only, against the time to parse every line once (the least any
// filter by severity can cost), and the filter's memory against the lines'.
int Filter(int argc, char** argv, long count) {
  velmoran::ui::Application app(argc, argv);
  velmoran::ui::OutputList list;
  const char* const kinds[] = {"Hello.dpr(#) Error: E2003 Undeclared identifier: 'Greet'",
                               "unit1.pas(#,5) Hint: Parameter \"x\" not used", "Compiling unit#.pas",
                               "C:\\Src\\Unit#.pas(12) Warning: W1036 Variable 'Name' might not have been initialized"};
  for (long i = 0; i < count; ++i) {
    std::string line = kinds[i % 4];
    line.replace(line.find('#'), 1, std::to_string(i));
    list.Items()->Append(line);
  }
  list.RepaintNow();
  list.resize(547, 135);
  list.show();
  QApplication::processEvents();
  constexpr int kRuns = 5;
  std::vector<double> filtered, parsed;
  for (int run = 0; run < kRuns; ++run) {
    auto start = Clock::now();
    list.SetSeverityFilter(velmoran::ui::OutputList::SeverityFilter::Errors);
    filtered.push_back(Seconds(Clock::now() - start));
    list.SetSeverityFilter(velmoran::ui::OutputList::SeverityFilter::All);
    start = Clock::now();
    std::size_t errors = 0;
    list.Store().Read(0, list.Store().Count(), [&](std::size_t, std::string_view text) {
      errors += velmoran::messages::ParseMessage(text).kind == velmoran::messages::MessageKind::Error;
    });
    parsed.push_back(Seconds(Clock::now() - start));
    if (errors == 0) return 1;
  }
  const double a = Median(filtered), b = Median(parsed);
  const double mapBytes = static_cast<double>(count / 4) * sizeof(int);
  std::printf("%ld lines filtered to errors (median of %d): %.1f ms, one parse of every line %.1f ms; ratio %.3f; "
              "row map %.0f KiB, %.3f of the lines' %.0f KiB\n",
              count, kRuns, a * 1e3, b * 1e3, a / b, mapBytes / 1024,
              mapBytes / static_cast<double>(list.Store().Bytes()), static_cast<double>(list.Store().Bytes()) / 1024);
  return 0;
}

// A project of 1,000, 3,000 and 10,000 unit folders, in the DCC32 and the
// Free Pascal dialect: an option ticked with the Main page showing and with
// the Makefile page showing (the change until the window is idle and the
// box painted again, median of 9), and the project
// file stored after it (the write from the change until the file holds it,
// and the longest the window did not answer meanwhile, from a 1 ms timer).
int Folders(int argc, char** argv) {
  velmoran::ui::Application app(argc, argv);
  for (const char* compiler : {FAKE_DCC32, "/usr/bin/fpc"}) {
    for (const long count : {1000L, 3000L, 10000L}) {
      QTemporaryDir dir;
      QFile iniFile(dir.filePath(QStringLiteral("velmoran.INI")));
      if (!iniFile.open(QIODevice::WriteOnly)) return 1;
      iniFile.write(QByteArray("[APPS]\r\nDCC32=") + compiler + "\r\n");
      iniFile.close();
      QFile source(dir.filePath(QStringLiteral("Main.dpr")));
      if (!source.open(QIODevice::WriteOnly)) return 1;
      source.write("program Main;\nbegin\nend.\n");
      source.close();
      QByteArray project = "[Directories]\r\n";
      for (long i = 0; i < count; ++i)
        project += "Unit" + QByteArray::number(i + 1) + "=/home/developer/projects/library/units/folder" +
                   QByteArray::number(i) + "\r\n";
      QFile projectFile(dir.filePath(QStringLiteral("Main.velmoran")));
      if (!projectFile.open(QIODevice::WriteOnly)) return 1;
      projectFile.write(project);
      projectFile.close();

      velmoran::ui::MainWindow form(dir.filePath(QStringLiteral("velmoran")).toStdString());
      form.show();
      form.OpenSourceFile(source.fileName());
      QApplication::processEvents();
      auto* memo = form.findChild<velmoran::ui::TextView*>(QStringLiteral("MemoCommandline"));
      auto* makefile = form.findChild<velmoran::ui::TextView*>(QStringLiteral("MemoMakefile"));
      auto* quiet = form.findChild<QCheckBox*>(QStringLiteral("CheckBoxQuiet"));
      auto* buildAll = form.findChild<QCheckBox*>(QStringLiteral("CheckBoxAll"));
      auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControlCompiler"));
      auto* makefilePage = form.findChild<QWidget*>(QStringLiteral("TabSheetMake"));
      if (memo == nullptr || makefile == nullptr || quiet == nullptr || buildAll == nullptr || pages == nullptr ||
          makefilePage == nullptr)
        return 1;
      // The change until the window is idle and its box painted again,
      // median of 9, with the box's page showing.
      const auto tick = [&](QWidget* page, velmoran::ui::TextView* box) {
        pages->setCurrentWidget(page);
        QApplication::processEvents();
        box->viewport()->repaint();
        std::vector<double> ticks;
        for (int i = 0; i < 9; ++i) {
          const auto start = Clock::now();
          quiet->click();
          QApplication::processEvents();
          box->viewport()->repaint();
          ticks.push_back(Seconds(Clock::now() - start));
        }
        return Median(ticks);
      };
      const double onMakefilePage = tick(makefilePage, makefile);
      const double onMainPage = tick(pages->widget(0), memo);

      // The store after a change the file does not hold yet: the window answers a 1 ms timer
      // meanwhile, and the longest gap between its ticks is what a user
      // waits at worst.
      const QString path = projectFile.fileName();
      const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
      }();
      QTimer pulse;
      pulse.setInterval(1);
      auto last = Clock::now();
      double stall = 0;
      QObject::connect(&pulse, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        stall = std::max(stall, Seconds(now - last));
        last = now;
      });
      pulse.start();
      const auto start = Clock::now();
      buildAll->click();
      double stored = -1;
      while (Seconds(Clock::now() - start) < 10) {
        QApplication::processEvents(QEventLoop::AllEvents, 1);
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.readAll() != before) {
          stored = Seconds(Clock::now() - start);
          break;
        }
      }
      pulse.stop();
      std::printf("%s, %ld folders: option ticked on the Main page %.1f ms, on the Makefile page %.1f ms (medians "
                  "of 9); project stored %.0f ms after the change (of it up to 500 ms waiting for more), the window's "
                  "longest stall %.1f ms\n",
                  compiler == std::string(FAKE_DCC32) ? "DCC32" : "Free Pascal", count, onMainPage * 1e3,
                  onMakefilePage * 1e3, stored * 1e3, stall * 1e3);
      std::fflush(stdout);
    }
  }
  return 0;
}

}  // namespace velmoran::bench
