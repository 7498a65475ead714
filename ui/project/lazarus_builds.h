#pragma once
// A Lazarus project beside the source: lazbuild found (APPS/LAZBUILD, else
// the PATH), the .lpi read when the source is set, and the Build page's
// choices for it (lazbuild or the plain compiler, the build mode), which the
// project file keeps. From these it gives the composition what lazbuild
// builds, or nothing, and the dialect follows.
#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "shell/lazarus_build.h"

class QComboBox;
class QWidget;

namespace velmoran::ui {

class CompositionKeeper;

class LazarusBuilds final : public QObject {
  Q_OBJECT

 public:
  // Builds its choices on the Build page.
  LazarusBuilds(QWidget* buildPage, CompositionKeeper& composition);

  // lazbuild as set (empty: the PATH's) is looked for now.
  void UseLazbuild(const std::string& configured);
  // Where the answers to the question below are kept.
  void KeepIn(const std::string& iniPath) { iniPath_ = iniPath; }
  // Before a compile: when lazbuild is to build a project that runs
  // commands of its own (or names its own compiler) and the user was never
  // asked about them, asks once whether lazbuild should build it; No builds
  // with the configured compiler. The answer is kept in velmoran.INI, never
  // in the project's folder, which a repository brings along.
  void ConfirmBuild(QWidget* owner);
  // The source changed: the project beside it is read and the choices its
  // project file keeps are shown (empty: lazbuild, the .lpi's marked mode).
  void FollowSource(const std::string& builder, const std::string& buildMode);
  // The choices as the project file keeps them.
  std::string Builder() const;
  std::string BuildMode() const;
  // When the plain compiler builds the project: what its settings could not
  // take from the .lpi and the packages it cannot have, for the head of
  // each compile's output.
  std::vector<std::string> CompileNotes() const;
  // Whether lazbuild builds the source now.
  bool LazbuildBuilds() const;

 Q_SIGNALS:
  // A line for the output console.
  void Said(const std::string& line);
  // A choice changed.
  void Changed();
  // The dialect changed: what follows it follows.
  void DialectChanged();

 private:
  // Tells the composition what builds now.
  void Choose();
  // The kept answer for the current build mode's own commands: "Yes", "No",
  // or empty when it runs none or was never asked; `commands` gets them.
  std::string Answer(std::string& commands) const;

  CompositionKeeper& composition_;
  std::string configured_;
  std::string iniPath_;
  std::optional<std::string> lazbuild_;
  std::string projectPath_;
  std::optional<shell::LazarusProject> project_;
  std::vector<std::string> importNotes_;
  QComboBox* comboBuilder_ = nullptr;
  QComboBox* comboBuildMode_ = nullptr;
};

}  // namespace velmoran::ui
