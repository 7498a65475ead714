// The main window's help commands: Help > Contents and F1, in the help
// window of our own.
#include <QMessageBox>
#include <QTabWidget>
#include <utility>

#include "ui/help/help_window.h"
#include "ui/window/main_window.h"
#include "ui/platform.h"

namespace velmoran::ui {

// Both commands get their window here: it is made on first use and kept, and the help file must
// load before a page is shown. A failed load is reported here and gives null, so the callers then
// do nothing more.
HelpWindow* MainWindow::OpenHelpWindow() {
  if (!helpWindow_) helpWindow_ = new HelpWindow(this);
  QString error;
  // Asked on every call, so after a failure the next command tries again with the same window.
  if (helpWindow_->Load(helpFile_, error)) return helpWindow_;
  CurrentPlatform().ShowMessage(this, QMessageBox::Warning, QStringLiteral("Velmoran Help"), error,
                                QMessageBox::Ok);
  return nullptr;
}

void MainWindow::ShowHelp() {
  if (HelpWindow* help = OpenHelpWindow()) help->ShowContents();
}

void MainWindow::ShowHelpForPage() {
  static const std::pair<const char*, const char*> kPages[] = {
      {"TabSheetMain", "page-main.html"},           {"TabSheetOptions", "page-options.html"},
      {"TabSheetDir", "page-directories.html"},     {"TabSheetMake", "page-makefile.html"},
      {"TabSheetConfigure", "page-configure.html"}, {"TabSheetBuild", "page-build.html"}};
  const QWidget* sheet = pageControlCompiler_->currentWidget();
  // Stays the choice when no sheet is current or its name is not in the table.
  QString page = QStringLiteral("window.html");
  // Object names are compared, not tab captions: with TabSheetDir current, page becomes
  // page-directories.html.
  for (const auto& [name, file] : kPages)
    if (sheet && sheet->objectName() == QLatin1String(name)) page = QLatin1String(file);
  if (HelpWindow* help = OpenHelpWindow()) help->ShowPage(page);
}

}  // namespace velmoran::ui
