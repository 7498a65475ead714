#include "ui/window/paced_repaints.h"

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QTimer>

namespace velmoran::ui {

namespace {

class RepaintPacer final : public QObject {
 public:
  RepaintPacer(QWidget& view, int intervalMs) : QObject(&view), view_(view), intervalMs_(intervalMs) {
    resume_.setSingleShot(true);
    samePass_.setSingleShot(true);
    samePass_.setInterval(0);
    connect(&resume_, &QTimer::timeout, this, [this] {
      // Updates come back on with one update of the whole view: this frame's paint.
      view_.setUpdatesEnabled(true);
      frame_.start();
    });
  }

  // A change is coming. The first in a frame is painted in the next pass of
  // the event loop; later ones in the same frame wait for the frame's end.
  void Changing() {
    // One command can change the model several times (an entry, then its
    // kept size): changes before the event loop's next pass go together.
    if (resume_.isActive() || samePass_.isActive()) return;
    // A window's own updates are not held back: Qt would drop its pending
    // update request and never ask again.
    if (view_.isWindow() || !view_.updatesEnabled()) return;
    if (!frame_.isValid() || frame_.elapsed() >= intervalMs_) {
      frame_.start();
      samePass_.start();
      return;
    }
    view_.setUpdatesEnabled(false);
    resume_.start(static_cast<int>(intervalMs_ - frame_.elapsed()));
  }

 private:
  // A widget, not the view: the model's last signals come while the view
  // is being destroyed, when only its widget part is left.
  QWidget& view_;
  const int intervalMs_;
  QElapsedTimer frame_;  // since the last change let through at once
  QTimer resume_;
  QTimer samePass_;  // runs out at the event loop's next pass
};

}  // namespace

void PaceRepaints(QAbstractItemView& view, int intervalMs) {
  auto* pacer = new RepaintPacer(view, intervalMs);
  QAbstractItemModel* model = view.model();
  const auto changing = [pacer] { pacer->Changing(); };
  QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, pacer, changing);
  QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, pacer, changing);
  QObject::connect(model, &QAbstractItemModel::rowsAboutToBeMoved, pacer, changing);
  QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, pacer, changing);
  QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, pacer, changing);
  QObject::connect(model, &QAbstractItemModel::dataChanged, pacer, changing);
}

}  // namespace velmoran::ui
