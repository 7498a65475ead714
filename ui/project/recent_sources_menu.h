#pragma once
// The File menu's recent sources: the last eight opened, newest first, kept
// in the configuration file. Choosing one opens it as Open does.
#include <QObject>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace velmoran::ui {

class RecentSourcesMenu final : public QObject {
  Q_OBJECT

 public:
  // Fixed items in `fileMenu` before `before`, shown as the list fills.
  RecentSourcesMenu(QMenu* fileMenu, QAction* before);

  // The list is kept in the configuration file at `iniPath`.
  void KeepIn(const std::string& iniPath) { iniPath_ = iniPath; }
  // Reads the list from that file.
  void Load();
  void Remember(const std::string& path);

 Q_SIGNALS:
  void OpenChosen(const std::string& path);
  // A line for the output console.
  void Said(const std::string& line);

 private:
  void Open(std::size_t index);
  void Show();

  std::string iniPath_;
  std::vector<std::string> sources_;
  std::vector<QAction*> items_;
  QAction* separator_ = nullptr;
};

}  // namespace velmoran::ui
