// Help > Contents and F1.
#include "ui/help/help_commands.h"

#include <QMessageBox>
#include <QTabWidget>
#include <utility>

#include "ui/help/help_window.h"
#include "ui/platform.h"

namespace velmoran::ui {

// Loads on each call, which returns at once when the path is already open. A failed load keeps the
// window object for the next try, and the null result makes both callers show nothing.
HelpWindow* HelpCommands::Open() {
  // The QPointer turns null once the window is deleted, so a new one is made then.
  if (!helpWindow_) helpWindow_ = new HelpWindow(&window_);
  QString error;
  if (helpWindow_->Load(helpFile_, error)) return helpWindow_;
  CurrentPlatform().ShowMessage(&window_, QMessageBox::Warning, QStringLiteral("Velmoran Help"), error,
                                QMessageBox::Ok);
  return nullptr;
}

void HelpCommands::ShowContents() {
  if (HelpWindow* help = Open()) help->ShowContents();
}

void HelpCommands::ShowForPage() {
  static const std::pair<const char*, const char*> kPages[] = {
      {"TabSheetMain", "page-main.html"},           {"TabSheetOptions", "page-options.html"},
      {"TabSheetDir", "page-directories.html"},     {"TabSheetMake", "page-makefile.html"},
      {"TabSheetConfigure", "page-configure.html"}, {"TabSheetBuild", "page-build.html"}};
  const QWidget* sheet = pages_->currentWidget();
  // Stays window.html when no sheet is current or its name is not in the table; TabSheetMake gives
  // page-makefile.html.
  QString page = QStringLiteral("window.html");
  for (const auto& [name, file] : kPages)
    if (sheet && sheet->objectName() == QLatin1String(name)) page = QLatin1String(file);
  if (HelpWindow* help = Open()) help->ShowPage(page);
}

}  // namespace velmoran::ui
