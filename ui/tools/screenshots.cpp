// Saves a picture of each page of the main window and of the About box into
// the folder given as the only argument. Run under the offscreen platform.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <fstream>

#include "ui/output/output_list.h"
#include "ui/window/about_box.h"
#include "ui/help/help_window.h"
#include "ui/window/main_window.h"
#include "ui/application.h"
#include "ui/platform.h"

namespace {

// Grabs the About box instead of waiting for a click.
class Grabber final : public velmoran::ui::Platform {
 public:
  explicit Grabber(QString file) : file_(std::move(file)) {}
  std::optional<QString> ExecFileDialog(QFileDialog&) override {
    return QStringLiteral("/home/ann/src/Hello.dpr");
  }
  void ExecDialog(QDialog& dialog) override {
    dialog.show();
    QApplication::processEvents();
    dialog.grab().save(file_);
  }

 private:
  QString file_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: velmoran_screenshots FOLDER [WIDTHxHEIGHT]\n");
    return 2;
  }
  // With a size, the window is also taken at that size (screenshot-WxH.png).
  const QStringList size = argc == 3 ? QString::fromLatin1(argv[2]).split(u'x') : QStringList();
  velmoran::ui::Application app(argc, argv);
  velmoran::ui::InitResources();
  QApplication::setFont(velmoran::ui::WindowFont());
  const QDir out(QString::fromLocal8Bit(argv[1]));
  Grabber grabber(out.filePath(QStringLiteral("screenshot-about.png")));
  velmoran::ui::SetPlatform(&grabber);

  // A configured program with a chosen source and a few directories.
  QTemporaryDir dir;
  const std::string exe = dir.filePath(QStringLiteral("velmoran")).toStdString();
  std::ofstream(dir.filePath(QStringLiteral("velmoran.INI")).toStdString())
      << "[APPS]\r\nDCC32=/opt/delphi/bin/DCC32.EXE\r\nMAKE=/opt/delphi/bin/MAKE.EXE\r\n";
  // The help file the build made, for the help window's picture.
  QFile::copy(QStringLiteral(VELMORAN_CHM), dir.filePath(QStringLiteral("velmoran.CHM")));
  velmoran::ui::MainWindow form(exe);
  const auto action = [&form](const char* name) {
    form.findChild<QAction*>(QLatin1String(name))->trigger();
  };
  const auto edit = [&form](const char* name) {
    return form.findChild<QLineEdit*>(QLatin1String(name));
  };
  edit("EditUnits")->setText(QStringLiteral("/home/ann/lib/units"));
  action("ActionAddUnit");
  edit("EditInclude")->setText(QStringLiteral("/home/ann/lib/include"));
  action("ActionAddInclude");
  action("FileOpenAction");
  auto* output = form.findChild<velmoran::ui::OutputList*>(QStringLiteral("ListBoxConsole"));
  for (const char* line : {"Delphi for Win32 compiler version 35.0",
                           "Hello.dpr(9) Hint: H2164 Variable 'Count' is declared but never used in 'Hello'",
                           "Hello.dpr(12) Warning: W1036 Variable 'Name' might not have been initialized",
                           "Hello.dpr(14) Error: E2003 Undeclared identifier: 'Greet'",
                           "Hello.dpr(21) Fatal: F2063 Could not compile used unit 'Hello.dpr'"})
    output->Items()->Append(line);
  output->RepaintNow();
  form.ShowRunSummary(std::chrono::milliseconds(400), {velmoran::messages::RunEndKind::Exited, 1});
  form.show();
  QApplication::processEvents();

  const char* pageNames[] = {"main", "options", "directories", "makefile", "configure", "build"};
  auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControlCompiler"));
  for (int i = 0; i < static_cast<int>(std::size(pageNames)); ++i) {
    pages->setCurrentIndex(i);
    QApplication::processEvents();
    form.grab().save(out.filePath(QStringLiteral("screenshot-%1.png").arg(QLatin1String(pageNames[i]))));
  }
  // The help window at the Options page's help.
  pages->setCurrentIndex(1);
  action("ActionHelpPage");
  if (auto* help = form.findChild<velmoran::ui::HelpWindow*>(QStringLiteral("HelpWindow"))) {
    QApplication::processEvents();
    help->grab().save(out.filePath(QStringLiteral("screenshot-help.png")));
  }
  if (size.size() == 2) {
    pages->setCurrentIndex(0);
    form.resize(size[0].toInt(), size[1].toInt());
    QApplication::processEvents();
    form.grab().save(out.filePath(QStringLiteral("screenshot-%1.png").arg(QLatin1String(argv[2]))));
  }
  action("ActionHelpAbout");
  return 0;
}
