#pragma once
// The output list: a list view over a plain store of byte strings that can
// also run a console program and fill itself with the program's output.
//
// Lines reach the store at once; the view learns of them only when it is
// repainted, and repaints are coalesced to at most one per 16 ms with a last
// one when a run ends. Repainting per line would cost far more than reading
// the line.
#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QListView>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "console/lines.h"
#include "console/run_redirected.h"

namespace velmoran::ui {

using console::LineList;
using console::LineCallback;

class ConsoleLineModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const std::vector<std::string>& Lines() const noexcept { return lines_; }
  void Append(std::string text);
  void Replace(std::size_t index, std::string text);
  void Clear();
  // Tells the views about every change since the last call.
  void Publish();

 private:
  std::vector<std::string> lines_;
  int published_ = 0;
  int dirtyFirst_ = -1;
  int dirtyLast_ = -1;
};

class OutputList final : public QListView {
  Q_OBJECT

 public:
  explicit OutputList(QWidget* parent = nullptr);

  // The entries as the runner sees them.
  LineList* Items() noexcept { return &items_; }
  const std::vector<std::string>& Lines() const noexcept { return model_.Lines(); }
  void Clear();

  // Runs the program on a helper thread while this (the GUI) thread applies
  // its lines to `lines`, calls `onLine` after each change and repaints when
  // due. No window message is processed meanwhile, as with a run that holds
  // the GUI thread; the list stays current to the eye even while the program
  // is silent after a burst of output.
  using Runner = std::function<std::uint32_t(const std::string&, const std::string&,
                                             LineList*, const LineCallback&)>;
  std::uint32_t RunRedirected(const std::string& fileName, const std::string& params,
                              LineList* lines, const LineCallback& onLine,
                              const Runner& runner = console::RunRedirected);
  // The same for a program and its argument list as given
  // (console::RunRedirectedArguments).
  std::uint32_t RunRedirectedArguments(const std::vector<std::string>& argv, LineList* lines,
                                       const LineCallback& onLine);

  // Asks for the list to show its new lines: repaints now unless the last
  // repaint was less than 16 ms ago, in which case the repaint is left due.
  void Update();
  // Shows every line now.
  void RepaintNow();
  bool RepaintDue() const noexcept { return pending_; }
  // Repaints done so far; tests use it to see that repaints are coalesced.
  long RepaintCount() const noexcept { return repaints_.load(); }

 private:
  // Runs `job` on the helper thread as above.
  using Job = std::function<std::uint32_t(LineList*, const LineCallback&)>;
  std::uint32_t RunOnHelper(const Job& job, LineList* lines, const LineCallback& onLine);

  class ModelLines final : public LineList {
   public:
    explicit ModelLines(ConsoleLineModel& model) : model_(model) {}
    std::size_t Count() const override { return model_.Lines().size(); }
    void Append(std::string_view text) override { model_.Append(std::string(text)); }
    void Replace(std::size_t index, std::string_view text) override {
      model_.Replace(index, std::string(text));
    }

   private:
    ConsoleLineModel& model_;
  };

  ConsoleLineModel model_;
  ModelLines items_{model_};
  QElapsedTimer sinceRepaint_;
  bool pending_ = false;
  std::atomic<long> repaints_{0};  // read by tests from another thread
};

// The least time between two repaints of the output list.
inline constexpr int kRepaintIntervalMs = 16;

}  // namespace velmoran::ui
