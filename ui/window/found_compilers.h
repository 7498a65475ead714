#pragma once
// The compilers found on this machine, on the Configure page: searched at a
// first start (and by Search), listed with their versions, and taken by one
// click on Use. Nothing is configured without that click.
#include <QObject>
#include <future>
#include <string>
#include <vector>

#include "shell/compiler_search.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace velmoran::ui {

class FoundCompilers final : public QObject {
  Q_OBJECT

 public:
  explicit FoundCompilers(QWidget* configurePage);
  // A search on its way ends first.
  ~FoundCompilers() override;

  // Looks in `places` on a thread of its own; the list fills when it ends.
  void Search(shell::CompilerSearchPlaces places);
  bool Searching() const { return searching_.valid(); }
  const std::vector<shell::FoundCompiler>& Found() const noexcept { return found_; }

 Q_SIGNALS:
  // Use: the compiler (or lazbuild) to configure.
  void Chosen(const std::string& path, bool lazbuild);

 private:
  void Finish(bool wait);

  QComboBox* combo_ = nullptr;
  QPushButton* use_ = nullptr;
  QPushButton* search_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer* poll_ = nullptr;
  std::future<std::vector<shell::FoundCompiler>> searching_;
  std::vector<shell::FoundCompiler> found_;
};

}  // namespace velmoran::ui
