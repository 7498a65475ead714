#pragma once
// What the output's lines hold, learnt on the run's thread as each line
// settles (console::LineWatcher): the messages counted and the longest
// line. The window's thread reads the totals and reads itself only the
// lines that have not settled yet, normally the last one, which the runner
// may still rewrite. So however long the output, the window's work per
// showing does not grow with it.
#include <cstddef>
#include <mutex>
#include <string_view>

#include "console/line_store.h"
#include "messages/summary.h"

namespace velmoran::ui {

class MessageTally final : public console::LineWatcher {
 public:
  // What the first `lines` lines hold.
  struct Totals {
    messages::MessageCounts counts;
    std::size_t lines = 0;
    std::size_t longest = 0;  // bytes of the longest of them
    int longestRow = -1;      // and where it is; -1 before any
  };

  // On the writing thread.
  void Settled(std::size_t index, std::string_view text) override {
    working_.counts.AddLine(text);
    if (text.size() > working_.longest) {
      working_.longest = text.size();
      working_.longestRow = static_cast<int>(index);
    }
  }
  void Published(std::size_t settled) noexcept override {
    if (settled == working_.lines) return;
    working_.lines = settled;
    const std::lock_guard lock(mutex_);
    shared_ = working_;
  }

  // On the window's thread: the totals as of the last publish, taken before
  // the store's count so that they never run ahead of it.
  Totals Take() const {
    const std::lock_guard lock(mutex_);
    return shared_;
  }
  // The messages of the first `count` lines of `store`, given `totals`
  // taken before `count`: only the lines past the totals are read.
  static messages::MessageCounts Count(const console::LineStore& store, const Totals& totals, std::size_t count);
  // Forgets every line, as the store does; not while a run writes.
  void Clear() noexcept {
    working_ = {};
    const std::lock_guard lock(mutex_);
    shared_ = {};
  }

 private:
  Totals working_;  // the writing thread's own
  mutable std::mutex mutex_;
  Totals shared_;
};

}  // namespace velmoran::ui
