#pragma once
// Editing one folder list of the Directories page in place: Delete removes
// the selected entry, Ctrl+Up and Ctrl+Down move it, F2 or a double-click
// edits its text. The same commands are the list's context menu. Every
// change is reported at once, so the command line and makefile follow.
#include <QObject>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QListWidget;

namespace velmoran::ui {

class FolderListEditor final : public QObject {
 public:
  // `name` prefixes the objectNames of the commands ("Units" gives
  // ActionUnitsDelete, ActionUnitsUp, ActionUnitsDown, ActionUnitsEdit).
  FolderListEditor(QListWidget* list, const char* name, std::function<void()> onChange);

  // Adds an entry at the end, the text as it is; reports no change, since
  // the caller composes anyway.
  void Append(const QString& entry);
  // Shows these entries instead of the present ones; reports no change.
  void SetEntries(const std::vector<std::string>& entries);
  // The entries as the compiler gets them.
  std::vector<std::string> Entries() const;

  void RemoveCurrent();
  // Moves the selected entry `step` places (-1 up, 1 down), keeping it selected.
  void MoveCurrent(int step);
  void EditCurrent();

 private:
  void Changed();
  void FollowCurrent();

  QListWidget* list_;
  std::function<void()> onChange_;
  QAction* remove_;
  QAction* up_;
  QAction* down_;
  QAction* edit_;
};

}  // namespace velmoran::ui
