// The program as its entry point runs it, for the tests of ending signals:
// it chooses the compiler and the source given on its command line, presses
// Compile and writes the compiler's first line to its standard output; the
// test then sends it a signal. It writes "ended N" when its event loop ends
// with N.
#include <QAction>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "test_platform.h"
#include "ui/application.h"
#include "ui/window/main_window.h"
#include "ui/output/output_list.h"

using namespace velmoran::ui;

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  // Answers the missing-configuration notice and the two file dialogs.
  test::ScriptedPlatform platform;
  platform.fileAnswers << QString::fromLocal8Bit(argv[1]) << QString::fromLocal8Bit(argv[2]);
  int count = 1;
  char* arguments[] = {argv[0], nullptr};
  const int code = RunApplication(count, arguments, [](MainWindow& window) {
    test::Find<QPushButton>(window, "ButtonDCC32")->click();
    test::Find<QAction>(window, "FileOpenAction")->trigger();
    test::Find<QPushButton>(window, "ButtonCompile")->click();
    auto* output = test::Find<OutputList>(window, "ListBoxConsole");
    auto* watch = new QTimer(&window);
    QObject::connect(watch, &QTimer::timeout, [output, watch] {
      if (output->LineCount() == 0) return;
      std::printf("%s\n", output->Line(0).c_str());
      std::fflush(stdout);
      watch->stop();
    });
    watch->start(10);
  });
  std::printf("ended %d\n", code);
  return code;
}
