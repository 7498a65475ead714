// The program's start-up as app/main.cpp drives it: the command line is
// sorted first, the toolkit gets only its own options, and a file named
// like an option, given after "--", is still the source. A test of its
// own, since the application object can be made only once per process.
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStyle>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/command_line.h"
#include "test_platform.h"
#include "ui/application.h"
#include "ui/window/main_window.h"

using namespace velmoran::ui;

int main(int, char** argv) {
  test::ScriptedPlatform platform;
  const char* words[] = {argv[0], "-style", "windows", "--", "-reverse"};
  const velmoran::shell::CommandLine parsed = velmoran::shell::ParseCommandLine(5, words);
  std::vector<std::string> toolkitWords = parsed.toolkitArguments;
  std::vector<char*> toolkit;
  for (std::string& word : toolkitWords) toolkit.push_back(word.data());
  toolkit.push_back(nullptr);
  int count = static_cast<int>(toolkitWords.size());
  int failures = 0;
  const auto check = [&](bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "FAIL: %s\n", what);
    ++failures;
  };
  bool probed = false;
  const int code = RunApplication(count, toolkit.data(), parsed.source, [&](MainWindow& window) {
    probed = true;
    check(QApplication::style()->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0,
          "-style before -- chooses the style");
    check(QGuiApplication::layoutDirection() == Qt::LeftToRight, "-reverse after -- is no option");
    const auto* edit = window.findChild<QLineEdit*>(QStringLiteral("EditSource"));
    check(edit && edit->text() == QDir::current().absoluteFilePath(QStringLiteral("-reverse")),
          "the file after -- is the source");
    QApplication::quit();
  });
  check(code == 0, "the event loop ends normally");
  check(probed, "start-up reached its first idle moment");
  if (failures == 0) std::printf("PASS: application with a source after --\n");
  return failures == 0 ? 0 : 1;
}
