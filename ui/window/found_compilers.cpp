// The Configure page's list of the compilers found on this machine.
#include "ui/window/found_compilers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <chrono>

#include "ui/application.h"
#include "ui/window/controls.h"

namespace velmoran::ui {
namespace {

// How often the end of a search is looked for.
constexpr int kSearchPollMs = 50;

}  // namespace

// Starts with the list and Use disabled, since there is nothing to take until a search ends with a
// result. Each tick of the timer checks for that end without blocking the window.
FoundCompilers::FoundCompilers(QWidget* configurePage) {
  auto* group = MakeGroup(configurePage, "GroupBoxFound", 391, 6, 156, 103, "Found Compilers:");
  combo_ = Make<QComboBox>(group, "ComboBoxFound", 6, 18, 144, 21);
  combo_->setAccessibleName(QStringLiteral("Found compilers"));
  use_ = MakeButton<QPushButton>(group, "ButtonUseFound", 6, 44, 70, 25, "Use");
  use_->setAccessibleName(QStringLiteral("Use the compiler found"));
  search_ = MakeButton<QPushButton>(group, "ButtonSearchFound", 80, 44, 70, 25, "Search");
  search_->setAccessibleName(QStringLiteral("Search for compilers"));
  status_ = MakeLabel(group, "LabelFound", 6, 72, "");
  status_->setWordWrap(true);
  status_->setFixedWidth(144);
  combo_->setEnabled(false);
  use_->setEnabled(false);
  poll_ = new QTimer(this);
  poll_->setInterval(kSearchPollMs);
  connect(poll_, &QTimer::timeout, this, [this] { Finish(false); });
  connect(search_, &QPushButton::clicked, this, [this] { Search(shell::CompilerSearchPlacesFromEnvironment()); });
  connect(use_, &QPushButton::clicked, this, Guarded([this] {
            // Finish fills the list in the order of found_, so the shown row is also the index
            // there; an empty list gives -1.
            const int index = combo_->currentIndex();
            if (index < 0 || static_cast<std::size_t>(index) >= found_.size()) return;
            const shell::FoundCompiler& chosen = found_[static_cast<std::size_t>(index)];
            Q_EMIT Chosen(chosen.path, chosen.lazbuild);
          }));
}

FoundCompilers::~FoundCompilers() {
  // valid() is false before the first search and once a result was taken, and such a future must
  // not be waited on.
  if (searching_.valid()) searching_.wait();
}

void FoundCompilers::Search(shell::CompilerSearchPlaces places) {
  // The future stays valid until Finish takes its result, so a second call during a search changes
  // nothing.
  if (searching_.valid()) return;
  status_->setText(QStringLiteral("Searching..."));
  search_->setEnabled(false);
  // The task owns its copy of the places and touches no widget; its result comes back through the
  // future. With a deferred launch, wait_for in Finish would never report ready.
  searching_ = std::async(std::launch::async, [places = std::move(places)] {
    return shell::FindCompilers(places, &shell::AskVersion);
  });
  poll_->start();
}

void FoundCompilers::Finish(bool wait) {
  if (!searching_.valid()) return;
  // Without `wait`, a search still going is left for the next tick; with it, get() below blocks
  // until the end.
  if (!wait && searching_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  poll_->stop();
  // get() leaves the future invalid, which makes Searching() false and lets Search start again.
  found_ = searching_.get();
  combo_->clear();
  for (const shell::FoundCompiler& found : found_) combo_->addItem(FromBytes(shell::FoundCompilerText(found)));
  combo_->setEnabled(!found_.empty());
  use_->setEnabled(!found_.empty());
  search_->setEnabled(true);
  status_->setText(found_.empty() ? QStringLiteral("None found on this machine.")
                                  : QStringLiteral("%1 found: Use takes the one shown.").arg(found_.size()));
}

}  // namespace velmoran::ui
