// The recent sources' menu items and the list behind them.
#include "ui/project/recent_sources_menu.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "shell/recent_sources.h"
#include "ui/application.h"

namespace velmoran::ui {

// Creates one hidden menu item per slot up front; later calls change only text and visibility.
// Position is the link: item i stands for `sources_[i]`, both when `Show` labels it and when a
// click reaches `Open`. Whatever changes `sources_` must therefore call `Show` afterwards.
// `KeepIn` has to come before `Load` or `Remember`, since both use `iniPath_`.
RecentSourcesMenu::RecentSourcesMenu(QMenu* fileMenu, QAction* before) {
  // Fixed items, shown as the list fills, so their names stay put.
  for (std::size_t i = 0; i < shell::kRecentSourceCount; ++i) {
    auto* item = new QAction(fileMenu);
    item->setObjectName(QStringLiteral("MenuItemRecent%1").arg(i + 1));
    item->setVisible(false);
    fileMenu->insertAction(before, item);
    connect(item, &QAction::triggered, this, Guarded([this, i] { Open(i); }));
    items_.push_back(item);
  }
  separator_ = fileMenu->insertSeparator(before);
  separator_->setObjectName(QStringLiteral("N4"));
  // The separator goes before the items, between them and Export Makefile.
  fileMenu->removeAction(separator_);
  fileMenu->insertAction(items_.front(), separator_);
  separator_->setVisible(false);
}

void RecentSourcesMenu::Load() {
  sources_ = shell::LoadRecentSources(iniPath_);
  Show();
}

void RecentSourcesMenu::Show() {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    QAction* item = items_[i];
    const bool used = i < sources_.size();
    item->setVisible(used);
    if (!used) continue;
    QString path = FromBytes(sources_[i]);
    // Qt takes a single & as a shortcut mark: R&D.dpr becomes R&&D.dpr and shows as R&D.dpr.
    path.replace(u'&', QStringLiteral("&&"));
    // The path goes in last, so a %1 inside it is not replaced. Slot 0 gives "&1 path", with 1 as
    // its shortcut key.
    item->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(path));
  }
  separator_->setVisible(!sources_.empty());
}

void RecentSourcesMenu::Remember(const std::string& path) {
  sources_ = shell::WithRecentSource(std::move(sources_), path);
  Show();
  shell::StoreRecentSources(iniPath_, sources_);
}

void RecentSourcesMenu::Open(std::size_t index) {
  if (index >= sources_.size()) return;
  // A copy, because `sources_` is moved from and reassigned below while the path is still needed.
  const std::string path = sources_[index];
  if (!QFileInfo(FromBytes(path)).isFile()) {
    sources_ = shell::WithoutRecentSource(std::move(sources_), path);
    Show();
    Q_EMIT Said("Recent source " + path + " no longer exists; it is taken off the list.");
    shell::StoreRecentSources(iniPath_, sources_);
    return;
  }
  Q_EMIT OpenChosen(path);
}

}  // namespace velmoran::ui
