#pragma once
// A Delphi project (.dproj) beside the source: read when the source is set,
// its configurations and enabled platforms offered on the Build page, the
// choice kept in the project file, and the settings of the chosen pair
// handed to the composition. A Free Pascal build takes the platform that
// matches its target (Win32's on Linux when the file has no Linux64).
#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "readers/delphi_project.h"

class QComboBox;
class QWidget;

namespace velmoran::ui {

class CompositionKeeper;

class DelphiBuilds final : public QObject {
  Q_OBJECT

 public:
  // Builds its choices on the Build page.
  DelphiBuilds(QWidget* buildPage, CompositionKeeper& composition);

  // APPS/DCC64: the Win64 compiler when set; else dcc64 beside DCC32.
  void UseDcc64(const std::string& configured) { dcc64_ = configured; }
  // The source changed: the .dproj beside it is read and the choices its
  // project file keeps are shown (empty: the file's own).
  void FollowSource(const std::string& configuration, const std::string& platform);
  // The compiler or its target changed: the settings follow.
  void FollowCompiler();
  // The choices as the project file keeps them: empty for the file's own.
  std::string Configuration() const;
  std::string Platform() const;
  // For the head of each compile's output: what was taken and what not.
  std::vector<std::string> CompileNotes() const { return notes_; }

 Q_SIGNALS:
  // A line for the output console.
  void Said(const std::string& line);
  // A choice changed.
  void Changed();

 private:
  // Evaluates the chosen pair and tells the composition; with `say`, the
  // notes go to the output console too.
  void Choose(bool say);

  CompositionKeeper& composition_;
  std::string dcc64_;
  std::string projectPath_;
  std::optional<readers::DprojFile> file_;
  std::optional<readers::DelphiProject> project_;
  std::vector<std::string> notes_;
  // The fpc asked for its version, and its answer.
  std::pair<std::string, std::string> fpcVersion_;
  QComboBox* comboConfiguration_ = nullptr;
  QComboBox* comboPlatform_ = nullptr;
};

// The source a .dproj builds: its MainSource beside it (letter case as on
// disk), else the file's name with ".dpr"; empty when it cannot be read.
std::string DelphiMainSource(const std::string& dprojPath);

}  // namespace velmoran::ui
