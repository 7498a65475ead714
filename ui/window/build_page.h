#pragma once
// The Build page (syntax mode, debug information, optimisation, defines,
// output folders, library folders) and Additional Flags: the settings the
// composition takes beside the options.
#include <QObject>

#include "compose/compose.h"

class QComboBox;
class QLineEdit;
class QWidget;

namespace velmoran::ui {

class BuildPage final : public QObject {
  Q_OBJECT

 public:
  // Builds the page's controls on `page`; `additionalFlags` is the Options
  // page's edit, which joins the settings.
  BuildPage(QWidget* page, QLineEdit* additionalFlags);

  // Copies the controls, Additional Flags included, into `settings`.
  void Read(compose::ProjectSettings& settings) const;
  // Shows `settings` without the controls' signals (Additional Flags
  // aside, which the project keeps beside the options).
  void Apply(const compose::ProjectSettings& settings);
  std::string AdditionalFlags() const;
  // As typed: the edit's signal goes out, so the composition follows.
  void SetAdditionalFlags(const std::string& flags);
  // The controls that mean nothing to the compiler disabled.
  void FollowDialect(compose::Dialect dialect);

 Q_SIGNALS:
  // A setting changed.
  void Changed();

 private:
  QComboBox* comboSyntaxMode_ = nullptr;
  QComboBox* comboDebugInfo_ = nullptr;
  QComboBox* comboOptimization_ = nullptr;
  QLineEdit* editDefines_ = nullptr;
  QLineEdit* editOutputDir_ = nullptr;
  QLineEdit* editUnitOutputDir_ = nullptr;
  QLineEdit* editLibraryDirs_ = nullptr;
  QLineEdit* editUnitScopes_ = nullptr;
  QLineEdit* editAdd_ = nullptr;
};

}  // namespace velmoran::ui
