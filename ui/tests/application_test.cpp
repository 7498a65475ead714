// The program's start-up as the entry point runs it: Qt's own command-line
// options reach the application and are taken out of the arguments, and the
// desktop gets the program's names; the file left on the command line
// becomes the source. A test of its own, since the
// application object can be made only once per process.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QGuiApplication>
#include <QStyle>
#include <QWindow>
#include <cstdio>

#include "test_platform.h"
#include "ui/application.h"
#include "ui/text/text_view.h"
#include "ui/window/main_window.h"

using namespace velmoran::ui;

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "FAIL: %s\n", what);
  ++failures;
}

}  // namespace

int main(int, char** argv) {
  // Answers the start-up notice of the missing configuration file.
  test::ScriptedPlatform platform;
  char reverse[] = "-reverse";
  char style[] = "-style";
  char windows[] = "windows";
  // A relative name, as typed in a terminal.
  char source[] = "Hello World.dpr";
  char* arguments[] = {argv[0], reverse, style, windows, source, nullptr};
  int count = 5;
  bool probed = false;
  const int code = RunApplication(count, arguments, [&](MainWindow& window) {
    probed = true;
    Check(QGuiApplication::layoutDirection() == Qt::RightToLeft, "-reverse turns the layout");
    Check(window.layoutDirection() == Qt::RightToLeft, "the window follows -reverse");
    Check(QApplication::style()->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0,
          "-style chooses the style");
    Check(QCoreApplication::arguments() ==
              QStringList({QString::fromLocal8Bit(argv[0]), QString::fromLatin1(source)}),
          "Qt's options are taken out of the arguments");
    const QString expected = QDir::current().absoluteFilePath(QString::fromLatin1(source));
    const auto* edit = window.findChild<QLineEdit*>(QStringLiteral("EditSource"));
    Check(edit && edit->text() == expected, "the file on the command line is the source");
    const auto* memo = window.findChild<TextView*>(QStringLiteral("MemoCommandline"));
    Check(memo && memo->Text().endsWith(QLatin1Char('"') + expected + QLatin1Char('"')),
          "the command line names the source");
    Check(QCoreApplication::applicationName() == QLatin1String("Velmoran"), "application name");
    Check(QGuiApplication::applicationDisplayName() == QLatin1String("Velmoran"),
          "the desktop shows Velmoran");
    Check(QGuiApplication::desktopFileName() == QLatin1String("org.velmoran.Velmoran"),
          "desktop file name: the desktop entry's reverse-DNS id");
    // The title stays the window's own; no display name is appended to it.
    Check(window.windowHandle() &&
              window.windowHandle()->title() == QLatin1String("Velmoran Version: 1.9.1.2 (BETA)"),
          "window title");
    QApplication::quit();
  });
  Check(code == 0, "the event loop ends normally");
  Check(probed, "start-up reached its first idle moment");
  Check(count == 2, "argc counts only the program and the source file");
  if (failures == 0) std::printf("PASS: application\n");
  return failures == 0 ? 0 : 1;
}
