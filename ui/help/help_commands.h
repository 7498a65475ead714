#pragma once
// The help commands: Help > Contents and F1 (the help page of the notebook
// page showing), in the help window of our own.
#include <QObject>
#include <QPointer>
#include <string>

class QTabWidget;
class QWidget;

namespace velmoran::ui {

class HelpWindow;

class HelpCommands final : public QObject {
  Q_OBJECT

 public:
  // `window` owns the help window; `pages` is the notebook F1 looks at.
  HelpCommands(QWidget& window, QTabWidget* pages) : window_(window), pages_(pages) {}

  void SetHelpFile(const std::string& path) { helpFile_ = path; }
  void ShowContents();
  void ShowForPage();

 private:
  // The help window with the help file loaded, or nullptr after saying why not.
  HelpWindow* Open();

  QWidget& window_;
  QTabWidget* pages_;
  std::string helpFile_;
  QPointer<HelpWindow> helpWindow_;
};

}  // namespace velmoran::ui
