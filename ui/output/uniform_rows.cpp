// The arithmetic follows a list of uniform items in a top-to-bottom,
// unwrapped list with per-item vertical scrolling, row for row.
#include "ui/output/uniform_rows.h"

#include <algorithm>

namespace velmoran::ui {

RowSpan UniformRows::RowsIn(std::int64_t top, std::int64_t bottom) const noexcept {
  if (rows_ == 0 || top > ContentHeight()) return {};
  if (height_ <= 0) return {rows_ - 1, bottom >= 0 ? rows_ - 1 : rows_ - 2};
  const int first = top < 0 ? 0 : static_cast<int>(std::min<std::int64_t>(top / height_, rows_ - 1));
  const int last = bottom < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(bottom / height_, rows_ - 1));
  return {first, last};
}

std::optional<int> UniformRows::NearestIn(std::int64_t top, std::int64_t bottom, int row) const noexcept {
  const RowSpan span = RowsIn(top, bottom);
  if (span.last < span.first) return std::nullopt;
  return std::clamp(row, span.first, span.last);
}

int UniformRows::RowsPerPage() const noexcept {
  if (ContentHeight() <= page_) return rows_ + 1;
  return height_ > 0 ? static_cast<int>(page_ / height_) : 0;
}

int UniformRows::PageDownFrom(int row) const noexcept {
  const std::int64_t height = height_;
  const std::int64_t page = page_;
  const std::int64_t content = ContentHeight();
  std::int64_t top = row * height + page - 1;
  std::int64_t bottom = top + height - 1;
  if (bottom > content - height) {
    top = content - 1;
    bottom = content;
  }
  // Back up a pixel at a time to the nearest row that still lies within a
  // page of the current one.
  std::optional<int> found;
  while (!found || *found * height + height - 1 >= page + row * height || bottom > content) {
    --top;
    --bottom;
    if (top >= content) return row;
    found = NearestIn(top, bottom, row);
  }
  return *found;
}

int UniformRows::PageUpFrom(int row) const noexcept {
  const std::int64_t height = height_;
  const std::int64_t page = page_;
  const std::int64_t content = ContentHeight();
  std::int64_t top = row * height - page + 1;
  std::int64_t bottom = top + height - 1;
  if (top < height) {
    top = 0;
    bottom = 1;
  }
  std::optional<int> found;
  while (!found || *found * height <= row * height + height - 1 - page || top <= 0) {
    ++top;
    ++bottom;
    if (bottom <= 0 || top > content) return row;
    found = NearestIn(top, bottom, row);
  }
  return *found;
}

}  // namespace velmoran::ui
