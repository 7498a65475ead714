// The File menu's recent sources: the last eight opened, newest first, kept
// in the configuration file. Choosing one opens it as Open does.
#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "shell/recent_sources.h"
#include "ui/application.h"
#include "ui/window/main_window.h"

namespace velmoran::ui {

void MainWindow::CreateRecentMenu(QMenu* fileMenu, QAction* before) {
  // Fixed items, shown as the list fills, so their names stay put.
  for (std::size_t i = 0; i < shell::kRecentSourceCount; ++i) {
    auto* item = new QAction(fileMenu);
    item->setObjectName(QStringLiteral("MenuItemRecent%1").arg(i + 1));
    item->setVisible(false);
    fileMenu->insertAction(before, item);
    connect(item, &QAction::triggered, this, Guarded([this, i] { OpenRecentSource(i); }));
    recentItems_.push_back(item);
  }
  recentSeparator_ = fileMenu->insertSeparator(before);
  recentSeparator_->setObjectName(QStringLiteral("N4"));
  // The separator goes before the items, between them and Export Makefile.
  fileMenu->removeAction(recentSeparator_);
  fileMenu->insertAction(recentItems_.front(), recentSeparator_);
  recentSeparator_->setVisible(false);
}

void MainWindow::ShowRecentSources() {
  for (std::size_t i = 0; i < recentItems_.size(); ++i) {
    QAction* item = recentItems_[i];
    const bool used = i < recentSources_.size();
    item->setVisible(used);
    if (!used) continue;
    QString path = FromBytes(recentSources_[i]);
    path.replace(u'&', QStringLiteral("&&"));
    item->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(path));
  }
  recentSeparator_->setVisible(!recentSources_.empty());
}

void MainWindow::RememberSource(const std::string& path) {
  recentSources_ = shell::WithRecentSource(std::move(recentSources_), path);
  ShowRecentSources();
  shell::StoreRecentSources(iniPath_, recentSources_);
}

void MainWindow::OpenRecentSource(std::size_t index) {
  if (index >= recentSources_.size()) return;
  const std::string path = recentSources_[index];
  if (!QFileInfo(FromBytes(path)).isFile()) {
    recentSources_ = shell::WithoutRecentSource(std::move(recentSources_), path);
    ShowRecentSources();
    Say("Recent source " + path + " no longer exists; it is taken off the list.");
    shell::StoreRecentSources(iniPath_, recentSources_);
    return;
  }
  OpenSourceFile(path);
}

}  // namespace velmoran::ui
