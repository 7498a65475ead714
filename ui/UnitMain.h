#pragma once
// The main window: a notebook of five pages above the output group, the
// actions, the menu bar and the dialogs, and the commands behind them.
#include <QAction>
#include <QFileDialog>
#include <QMainWindow>
#include <QString>
#include <array>
#include <string>
#include <vector>

#include "compose/compose.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace velmoran::ui {

class TExecListBox;

class TFormMain final : public QMainWindow {
  Q_OBJECT

 public:
  // Builds every control, then runs FormCreate with the configuration file
  // and help file beside `executablePath`.
  explicit TFormMain(const std::string& executablePath, QWidget* parent = nullptr);
  ~TFormMain() override;

  // Composition and refresh.
  compose::CommandLineComposition BuildCommandLine();
  void BuildMakefile();
  void RefreshState();
  void AppIdle();

  // Commands.
  void FileOpenActionExecute();
  void FileSaveActionExecute();
  void ExportMakefileActionExecute();
  void CompileActionExecute();
  void ConsoleLineAdded(pid_t process, const std::string& line);
  void ActionRunExecute();
  void ButtonDCC32Click();
  void ButtonSetMakeClick();
  void ActionGetUnitsExecute();
  void ActionAddUnitExecute();
  void ActionGetIncludesExecute();
  void ActionAddIncludeExecute();
  void ActionHelpContentsExecute();
  void ActionHelpAboutExecute();
  // Option clicks: each refreshes and does nothing else. CheckBoxDOS has no
  // handler; its state shows at the next idle moment or refresh.
  void UpdateActionExecute() { RefreshState(); }
  void CheckBoxHintsClick() { RefreshState(); }
  void CheckBoxWarningsClick() { RefreshState(); }
  void CheckBoxQuietClick() { RefreshState(); }
  void CheckBoxMapfileClick() { RefreshState(); }
  void CheckBoxObjectClick() { RefreshState(); }
  void CheckBoxObjectCPPClick() { RefreshState(); }
  void CheckBoxAllClick() { RefreshState(); }
  void RadioButtonO3Click() { RefreshState(); }
  void RadioButtonO4Click() { RefreshState(); }
  void RadioButtonO5Click() { RefreshState(); }
  void RadioButtonO6Click() { RefreshState(); }
  void RadioButtonUnitClick() { RefreshState(); }
  void RadioButtonProgramClick() { RefreshState(); }
  void RadioButtonDllClick() { RefreshState(); }
  void RadioButtonBPLClick() { RefreshState(); }

  // State, read by tests.
  const std::string& FIniPath() const noexcept { return fIniPath_; }
  const std::string& HelpFile() const noexcept { return helpFile_; }
  const std::string& FMakePath() const noexcept { return fMakePath_; }
  const std::string& FTargetExe() const noexcept { return fTargetExe_; }
  const compose::CompositionInput& CompositionState() const noexcept { return input_; }
  const std::string& ShownCommandLine() const noexcept { return commandLine_; }

  // Controls, named as their objectNames.
  QGroupBox* GroupBoxConsole;
  TExecListBox* ListBoxConsole;
  QPushButton* ButtonSaveBat;
  QPushButton* ButtonRun;
  QPushButton* ButtonCompile;
  QPushButton* ButtonMakefile;
  QTabWidget* PageControlCompiler;
  QWidget* TabSheetMain;
  QWidget* TabSheetOptions;
  QWidget* TabSheetDir;
  QWidget* TabSheetMake;
  QWidget* TabSheetConfigure;
  QGroupBox* GroupBoxSource;
  QLabel* LabelSource;
  QLineEdit* EditSource;
  QPushButton* ButtonBrowse;
  QGroupBox* GroupBoxCommandline;
  QPlainTextEdit* MemoCommandline;
  QGroupBox* GroupBoxTarget;
  QRadioButton* RadioButtonGUI;
  QRadioButton* RadioButtonConsole;
  QGroupBox* GroupBoxAdd;
  QLineEdit* EditAdd;
  QGroupBox* GroupBoxFeedback;
  QCheckBox* CheckBoxHints;
  QCheckBox* CheckBoxWarnings;
  QCheckBox* CheckBoxQuiet;
  QGroupBox* GroupBoxMisc;
  QCheckBox* CheckBoxDOS;
  QGroupBox* GroupBoxOtherTypes;
  QCheckBox* CheckBoxMapfile;
  QCheckBox* CheckBoxObject;
  QCheckBox* CheckBoxObjectCPP;
  QCheckBox* CheckBoxAll;
  QGroupBox* RadioGroupOptimize;
  QRadioButton* RadioButtonO3;
  QRadioButton* RadioButtonO4;
  QRadioButton* RadioButtonO5;
  QRadioButton* RadioButtonO6;
  QGroupBox* GroupBoxUnits;
  QListWidget* ListBoxUnits;
  QLineEdit* EditUnits;
  QPushButton* ButtonUnitsAdd;
  QPushButton* ButtonUnitBrowse;
  QGroupBox* GroupBoxInclude;
  QListWidget* ListBoxInclude;
  QLineEdit* EditInclude;
  QPushButton* ButtonInclude;
  QPushButton* ButtonAddIncludes;
  QGroupBox* GroupBoxMakefile;
  QPlainTextEdit* MemoMakefile;
  QGroupBox* GroupBoxTargetType;
  QRadioButton* RadioButtonUnit;
  QRadioButton* RadioButtonProgram;
  QRadioButton* RadioButtonDll;
  QRadioButton* RadioButtonBPL;
  QGroupBox* GroupBoxPrograms;
  QLabel* LabelDCC32;
  QLabel* LabelMake;
  QLineEdit* EditCompiler;
  QPushButton* ButtonDCC32;
  QLineEdit* EditMake;
  QPushButton* ButtonSetMake;

  // Actions.
  QAction* ActionHelpContents;
  QAction* ActionHelpAbout;
  QAction* FileOpenAction;
  QAction* FileSaveAction;
  QAction* FileExitAction;
  QAction* ExportMakefileAction;
  QAction* ActionCompile;
  QAction* ActionRun;
  QAction* ActionGetUnits;
  QAction* ActionAddUnit;
  QAction* ActionGetIncludes;
  QAction* ActionAddInclude;

  // Menu bar.
  QMenu* FileMenu;
  QAction* MenuItemSave;
  QAction* ExportMakefile1;
  QAction* MenuItemFileExit;
  QMenu* MenuAction;
  QAction* MenuItemCompile;
  QAction* MenuItemActionsRun;
  QMenu* HelpMenu;
  QAction* MenuItemHelpContents;
  QAction* MenuItemHelpAbout;

  // The twelve pictures of the menu and the actions.
  std::array<QIcon, 12> ImageListMain;

  // Dialogs, each kept for the window's life so it remembers its last choice.
  QFileDialog* OpenDialogMain;
  QFileDialog* SaveDialogMain;
  QFileDialog* SaveDialogMake;
  QFileDialog* OpenDialogDCC32;
  QFileDialog* OpenDialogMake;
  QFileDialog* DirDialogUnits;
  QFileDialog* DirDialogInclude;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  void CreateActions();
  void CreateMenu();
  void CreateDialogs();
  void SetTabOrder();
  void FormCreate(const std::string& executablePath);

  void ReadOptionState();
  void ShowCommandLine(const std::string& line);
  void ShowMakefile(const std::vector<std::string>& lines);
  void PickFolder(QFileDialog* dialog, QLineEdit* edit);
  void AddDirectory(QListWidget* list, QLineEdit* edit, compose::DirectoryList& entries);
  bool SetToolPath(QFileDialog* dialog, std::string& field, QLineEdit* edit, const char* key);
  // Accelerators: the first enabled, visible control whose caption has the
  // letter, looked for in a fixed order; the menu bar comes last.
  // With `run` false it only tells whether a control would take the key.
  bool HandleAccelerator(QChar letter, bool run);

  compose::CompositionInput input_;
  std::string fIniPath_;
  std::string helpFile_;
  std::string fMakePath_;
  std::string fTargetExe_;
  std::string commandLine_;                 // as shown in MemoCommandline
  std::vector<std::string> makefileLines_;  // as shown in MemoMakefile
  bool firstShow_ = true;
};

// The fixed-pitch font of the three text displays.
QFont DisplayFont();

}  // namespace velmoran::ui
