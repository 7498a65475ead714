/*
 * Passes a console run on to the library's runner, wrapping the window's list so that the runner
 * can count, append and replace its lines; the exit code comes back unchanged.
 */
#include "ui/console_bridge.h"

#include <string_view>

#include "console/run_redirected.h"

namespace velmoran::ui {

namespace {

// The window's lines as the runner's list.
class LineListAdapter final : public console::LineList {
 public:
  explicit LineListAdapter(OutputLines& lines) : lines_(lines) {}
  std::size_t Count() const override { return lines_.Count(); }
  void Append(std::string_view text) override { lines_.Append(std::string(text)); }
  void Replace(std::size_t index, std::string_view text) override {
    lines_.Replace(index, std::string(text));
  }

 private:
  OutputLines& lines_;
};

}  // namespace

std::uint32_t RunConsoleProgram(const std::string& fileName, const std::string& params,
                                OutputLines* lines, const TConsoleLineEvent& onLine) {
  // Without a list the runner gets a null pointer; onLine is still passed.
  if (!lines) return console::RunRedirected(fileName, params, nullptr, onLine);
  // Holds only a reference, so the list must outlast the run.
  LineListAdapter adapter(*lines);
  return console::RunRedirected(fileName, params, &adapter, onLine);
}

}  // namespace velmoran::ui
