#pragma once
// A main window started with a velmoran.INI of the test's own in a
// temporary folder, its dialogs answered by a script: what the tests with
// real build tools start from.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

#include "test_platform.h"
#include "ui/output/output_list.h"
#include "ui/window/main_window.h"

namespace velmoran::ui::test {

struct ConfiguredWindow {
  QTemporaryDir dir;
  ScriptedPlatform platform;
  std::unique_ptr<MainWindow> form;

  // Writes `ini` as the configuration and starts the window on it.
  void StartWindow(const QByteArray& ini) {
    QFile file(dir.filePath(QStringLiteral("velmoran.INI")));
    if (!file.open(QIODevice::WriteOnly) || file.write(ini) != ini.size()) qFatal("cannot write the configuration");
    file.close();
    form = std::make_unique<MainWindow>(dir.filePath(QStringLiteral("velmoran")).toStdString());
  }
  template <class W = QWidget>
  W* Control(const char* name) const { return Find<W>(*form, name); }
  QAction* Action(const char* name) const { return Control<QAction>(name); }
  // A folder typed into `edit` and added by `action` (a Directories page list).
  void Add(const char* edit, const char* action, const QString& folder) {
    Control<QLineEdit>(edit)->setText(folder);
    Action(action)->trigger();
  }
  // Opens `path` through the Open dialog.
  void OpenFile(const QString& path) {
    platform.fileAnswers << path;
    Action("FileOpenAction")->trigger();
  }
  QStringList OutputLines() const {
    QStringList lines;
    for (const std::string& line : Control<OutputList>("ListBoxConsole")->Lines()) lines << QString::fromStdString(line);
    return lines;
  }
  QString SummaryText() const { return Control<QLabel>("LabelSummary")->text(); }
};

}  // namespace velmoran::ui::test
