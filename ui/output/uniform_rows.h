#pragma once
// Rows as a list of uniform items places them: all of one height, stacked
// from the top. Plain arithmetic on the row count, the row height and the
// page height, so the view keeps no position per row. Coordinates are the
// content's, in 64 bits, since millions of rows pass the range of int.
#include <cstdint>
#include <optional>

namespace velmoran::ui {

struct RowSpan {
  int first = 0;
  int last = -1;  // empty when last < first
};

class UniformRows {
 public:
  UniformRows(int rows, std::int64_t height, std::int64_t page) noexcept : rows_(rows), height_(height), page_(page) {}

  std::int64_t ContentHeight() const noexcept { return static_cast<std::int64_t>(rows_) * height_; }
  // The rows that a band of content pixels [top, bottom] touches, as the
  // general list view finds them (a band that starts inside the rows or
  // right at their end touches the last row at least).
  RowSpan RowsIn(std::int64_t top, std::int64_t bottom) const noexcept;
  // Of the rows in the band [top, bottom], the one nearest `row`, if any.
  std::optional<int> NearestIn(std::int64_t top, std::int64_t bottom, int row) const noexcept;
  int RowsPerPage() const noexcept;
  // Page Up and Page Down from `row`, as a list of uniform items moves.
  int PageUpFrom(int row) const noexcept;
  int PageDownFrom(int row) const noexcept;

 private:
  int rows_;
  std::int64_t height_;
  std::int64_t page_;
};

}  // namespace velmoran::ui
