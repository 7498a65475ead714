#pragma once
// The window's file and folder dialogs, built at their first use so that
// start-up does not pay for them; each then lives as long as the window and
// keeps its last file, filter and folder.
#include <QString>
#include <array>
#include <cstddef>
#include <optional>

class QFileDialog;
class QWidget;

namespace velmoran::ui {

class FileDialogs final {
 public:
  enum class Kind { OpenMain, SaveMain, SaveMake, OpenDcc32, OpenMake, DirUnits, DirInclude, SaveScript, OpenLazbuild };

  explicit FileDialogs(QWidget& owner) : owner_(owner) {}

  QFileDialog& Dialog(Kind kind);
  // Shows the dialog; on a confirmed choice it keeps that choice, so the
  // next opening holds the file it produced, or shows the chosen folder
  // selected inside its parent.
  std::optional<QString> Choose(Kind kind);

 private:
  static constexpr std::size_t kCount = 9;
  QWidget& owner_;
  std::array<QFileDialog*, kCount> dialogs_{};
};

}  // namespace velmoran::ui
