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
  // Choose for a file that belongs to the source `sourcePath` (a script or
  // makefile beside it): the dialog keeps its last file and filter while
  // the source stays the one it was chosen for; for another source it
  // starts in that source's folder with its first file name.
  std::optional<QString> ChooseFor(Kind kind, const QString& sourcePath);

 private:
  static constexpr std::size_t kCount = 9;
  QWidget& owner_;
  std::array<QFileDialog*, kCount> dialogs_{};
  // The source each dialog's last choice was made for (ChooseFor).
  std::array<QString, kCount> chosenFor_{};
};

}  // namespace velmoran::ui
