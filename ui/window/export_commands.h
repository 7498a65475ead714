#pragma once
// Save Batchfile and Export Makefile: the composition written to a file,
// and the File Exists question of Export while it is open.
#include <QObject>
#include <QPointer>

class QWidget;

namespace velmoran::ui {

class CompositionKeeper;
class FileDialogs;
class ProjectKeeper;

class ExportCommands final : public QObject {
  Q_OBJECT

 public:
  ExportCommands(CompositionKeeper& composition, ProjectKeeper& project, FileDialogs& dialogs)
      : composition_(composition), project_(project), dialogs_(dialogs) {}

  void SaveBatchFile();
  void ExportMakefile();
  // Takes back an open File Exists question without an answer.
  void WithdrawQuestion();

 private:
  CompositionKeeper& composition_;
  ProjectKeeper& project_;
  FileDialogs& dialogs_;
  QPointer<QWidget> question_;  // while it is open
};

}  // namespace velmoran::ui
