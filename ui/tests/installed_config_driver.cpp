// Drives the window of an installed program, as the install check runs it:
//   installed_config_driver <prefix>/bin/velmoran <compiler>
// Set Compiler picks <compiler>, and F1 opens the installed help file.
// Prints what went wrong and exits non-zero; where the configuration went is
// for the caller to look at.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <cstdio>

#include "ui/application.h"
#include "ui/help/help_window.h"
#include "ui/window/main_window.h"
#include "test_platform.h"

namespace test = velmoran::ui::test;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <installed program> <compiler>\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  velmoran::ui::InitResources();
  test::ScriptedPlatform platform;
  velmoran::ui::MainWindow form(argv[1]);
  form.show();
  if (!QTest::qWaitForWindowActive(&form)) std::fprintf(stderr, "window not active\n");
  int failures = 0;
  const auto report = [&](const char* what) {
    for (const test::ShownMessage& box : platform.messages)
      std::fprintf(stderr, "%s: box \"%s\": %s\n", what, qPrintable(box.caption), qPrintable(box.text));
    failures += platform.messages.empty() ? 0 : 1;
    platform.messages.clear();
  };
  // Not configured yet: the one box at start.
  if (platform.messages.size() != 1 || platform.messages[0].caption != QStringLiteral("Needs Configured")) {
    std::fprintf(stderr, "expected the Needs Configured box at start\n");
    ++failures;
  }
  platform.messages.clear();
  platform.fileAnswers << QString::fromLocal8Bit(argv[2]);
  test::Find<QPushButton>(form, "ButtonDCC32")->click();
  report("Set Compiler");
  QTest::keyClick(&form, Qt::Key_F1);
  report("F1");
  auto* help = form.findChild<velmoran::ui::HelpWindow*>(QStringLiteral("HelpWindow"));
  if (!help || !help->isVisible() || help->CurrentPage() != QStringLiteral("page-main.html")) {
    std::fprintf(stderr, "F1 did not show the Main page's help\n");
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
