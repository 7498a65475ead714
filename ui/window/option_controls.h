#pragma once
// The option controls of the Options and Makefile pages: one check box or
// radio button for each option and target button, built from a table, and
// what follows the compiler (enabled controls, captions naming its
// switches) and the source (the target button).
#include <QObject>
#include <string>
#include <variant>
#include <vector>

#include "compose/compose.h"

class QAbstractButton;
class QWidget;

namespace velmoran::ui {

class OptionControls final : public QObject {
  Q_OBJECT

 public:
  // Builds the controls inside the named frames under `window`.
  explicit OptionControls(QWidget& window);

  void Read(compose::OptionState& state) const;
  // Shows `state` without the controls' own signals.
  void Apply(const compose::OptionState& state);
  // Enables the controls that mean something to the compiler.
  void FollowTarget(compose::Dialect dialect, const compose::TargetPlatform& target);
  // Captions that name the dialect's switches; the designed ones otherwise.
  void FollowDialect(compose::Dialect dialect);
  // In the Free Pascal dialect the target button follows the source's own
  // first word (program, library, unit).
  void FollowSourceKind(compose::Dialect dialect, const std::string& sourcePath);

 Q_SIGNALS:
  // A control whose click refreshes at once changed.
  void Clicked();
  // Any control changed, those without a refresh of their own too.
  void Changed();

 private:
  struct Control {
    QAbstractButton* button;
    std::variant<compose::Option, compose::TargetButton> option;
  };
  std::vector<Control> controls_;
};

}  // namespace velmoran::ui
