#pragma once
// What the runner fills: a list of output lines and a line callback.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::console {

// The three things the runner needs of a string list. The window adapts its
// list widget's items to it.
class LineList {
 public:
  virtual ~LineList() = default;
  virtual std::size_t Count() const = 0;
  virtual void Append(std::string_view text) = 0;
  // `index` is below Count().
  virtual void Replace(std::size_t index, std::string_view text) = 0;

 protected:
  LineList() = default;
  LineList(const LineList&) = default;
  LineList& operator=(const LineList&) = default;
};

// A plain list of strings.
class VectorLineList final : public LineList {
 public:
  std::vector<std::string> lines;

  std::size_t Count() const override { return lines.size(); }
  void Append(std::string_view text) override { lines.emplace_back(text); }
  void Replace(std::size_t index, std::string_view text) override { lines.at(index).assign(text); }
};

// Called after every change of the list with the child's process id and the
// line's text. An empty function means no callback.
using LineCallback = std::function<void(pid_t process, const std::string& line)>;

}  // namespace velmoran::console
