#pragma once
// The Configure page: the compiler and make paths, set through their
// dialogs and kept in the configuration file.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "shell/compiler_search.h"
#include "ui/window/file_dialogs.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace velmoran::ui {

class FoundCompilers;

class ConfigurePage final : public QObject {
  Q_OBJECT

 public:
  ConfigurePage(QWidget* page, FileDialogs& dialogs);
  ~ConfigurePage() override;

  // The paths are stored in the configuration file at `iniPath`.
  void KeepIn(const std::string& iniPath) { iniPath_ = iniPath; }
  // Shows the paths read from the configuration file.
  void Show(const std::string& compilerPath, const std::string& makePath);
  // The compiler in use: the label of its box says its kind, and Set
  // Compiler starts with that kind's filter.
  void FollowCompiler(const std::string& compilerPath);
  // lazbuild as APPS/LAZBUILD has it; empty for the one on the PATH.
  void ShowLazbuild(const std::string& lazbuildPath);
  // Set Compiler and Set Make: a chosen file that exists is in use even
  // when storing it fails.
  // The editor command that opens messages, as TOOLS/EDITOR has it.
  void ShowEditor(const std::string& command);
  // Set Editor: the typed command is stored and used, and tried on a file.
  void SetEditor();
  void SetCompiler();
  void SetMake();
  void SetLazbuild();
  // Lists the compilers of this machine (FoundCompilers); Use takes one as
  // Set Compiler or Set Lazbuild would take it.
  void SearchCompilers(shell::CompilerSearchPlaces places);
  void TakeFound(const std::string& path, bool lazbuild);

 Q_SIGNALS:
  void CompilerChosen(const std::string& path);
  void LazbuildChosen(const std::string& path);
  // Set Editor: the command to use from now on (empty: the desktop's default).
  void EditorChosen(const std::string& command);
  // A command of the page ended (chosen or not).
  void Done();

 private:
  // A chosen file that exists is shown in `edit`, handed to `use`, then
  // stored under `key`.
  void SetTool(FileDialogs::Kind kind, QLineEdit* edit, const char* key,
               const std::function<void(const std::string&)>& use);
  void UseTool(const std::string& path, QLineEdit* edit, const char* key,
               const std::function<void(const std::string&)>& use);

  FileDialogs& dialogs_;
  std::string iniPath_;
  std::string makePath_;
  std::string compilerPath_;
  int filterShown_ = -1;  // the filter Set Compiler was last given for the compiler
  QLabel* labelCompiler_ = nullptr;
  QLineEdit* editCompiler_ = nullptr;
  QLineEdit* editMake_ = nullptr;
  QLineEdit* editLazbuild_ = nullptr;
  QLineEdit* editEditor_ = nullptr;
  std::unique_ptr<FoundCompilers> found_;
};

}  // namespace velmoran::ui
