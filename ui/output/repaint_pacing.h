#pragma once
// When the output list shows its new lines: at most one repaint per
// kRepaintIntervalMs, with the one asked for in between left due.
// Repainting per line would cost far more than reading the line.
#include <QElapsedTimer>
#include <atomic>

#include "ui/output/live_run.h"

namespace velmoran::ui {

class RepaintPacing {
 public:
  RepaintPacing() { sinceRepaint_.start(); }
  // Asks for a repaint; true when it is due now, else it is left due.
  bool Ask() noexcept {
    pending_ = true;
    return sinceRepaint_.elapsed() >= kRepaintIntervalMs;
  }
  // A repaint was done.
  void Done() noexcept {
    pending_ = false;
    ++repaints_;
    sinceRepaint_.restart();
  }
  void Forget() noexcept { pending_ = false; }
  bool Due() const noexcept { return pending_; }
  // Repaints done so far; read by tests from another thread.
  long Count() const noexcept { return repaints_.load(); }

 private:
  QElapsedTimer sinceRepaint_;
  bool pending_ = false;
  std::atomic<long> repaints_{0};
};

}  // namespace velmoran::ui
