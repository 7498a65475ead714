#pragma once
// The Directories page: the unit and include folder lists, their edits and
// buttons, and the editing in place of each list. The lists it shows are
// the composition's own.
#include <QObject>
#include <array>

#include "compose/compose.h"

class QAction;
class QLineEdit;
class QListWidget;
class QWidget;

namespace velmoran::ui {

class FileDialogs;
class FolderListEditor;

class DirectoriesPage final : public QObject {
  Q_OBJECT

 public:
  // Builds the page's controls on `page`; `units` and `includes` are the
  // lists the composition reads.
  DirectoriesPage(QWidget* page, FileDialogs& dialogs, compose::DirectoryList& units,
                  compose::DirectoryList& includes);
  // An edit in place still open ends before the lists it writes to go.
  ~DirectoriesPage() override;

  // Shows `units` and `includes` and makes them the composition's.
  void Apply(const std::vector<std::string>& units, const std::vector<std::string>& includes);

  // The lists, and the commands that add to them, are disabled where the
  // compiler takes none (lazbuild: the project says its own).
  void FollowDialect(compose::Dialect dialect);

  void PickUnitDirectory();
  void AddUnitDirectory();
  // This one opens centred on the screen rather than over the window.
  void PickIncludeDirectory();
  void AddIncludeDirectory();

 Q_SIGNALS:
  // A list changed.
  void Changed();

 private:
  void Add(FolderListEditor* editor, QLineEdit* edit, compose::DirectoryList& entries);
  // A list was edited in place: the composition follows it.
  void Edited(FolderListEditor* editor, compose::DirectoryList& entries);

  FileDialogs& dialogs_;
  compose::DirectoryList& units_;
  compose::DirectoryList& includes_;
  QListWidget* listBoxUnits_ = nullptr;
  QLineEdit* editUnits_ = nullptr;
  QListWidget* listBoxInclude_ = nullptr;
  QLineEdit* editInclude_ = nullptr;
  FolderListEditor* unitsEditor_ = nullptr;
  FolderListEditor* includeEditor_ = nullptr;
  // Get Units, Add Unit Directory, Get Includes, Add Include Directory.
  std::array<QAction*, 4> actions_{};
};

}  // namespace velmoran::ui
