#include "ui/text/visual_lines.h"

#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace velmoran::ui {

void VisualLines::Reset(const QString* text, const QFont& font, qreal width) {
  text_ = text;
  font_ = font;
  width_ = width;
  // As a read-only QPlainTextEdit wraps: at word boundaries, anywhere in a
  // word that is longer than the line.
  option_ = QTextOption();
  option_.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
  lines_.clear();
  next_ = 0;
  complete_ = false;
}

void VisualLines::EnsureLine(int index) {
  while (!complete_ && Known() <= index) FindMore();
}

void VisualLines::EnsurePosition(int position) {
  while (!complete_ && next_ <= position) FindMore();
}

int VisualLines::LineOf(int position) {
  EnsurePosition(position);
  const auto after = std::upper_bound(lines_.begin(), lines_.end(), position,
                                      [](int p, const Line& line) { return p < line.start; });
  return std::max(0, static_cast<int>(after - lines_.begin()) - 1);
}

int VisualLines::EstimatedCount() const {
  if (complete_) return Known();
  const qsizetype rest = text_->size() - next_;
  if (lines_.empty()) return 1;
  const double mean = std::max(1.0, static_cast<double>(next_) / static_cast<double>(lines_.size()));
  return Known() + std::max(1, static_cast<int>(std::ceil(static_cast<double>(rest) / mean)));
}

bool VisualLines::EndsParagraph(int index) const {
  const Line& line = At(index);
  const qsizetype end = line.start + line.length;
  return end >= text_->size() || text_->at(end) == u'\n';
}

void VisualLines::FindMore() {
  const QString& text = *text_;
  const int size = static_cast<int>(text.size());
  const int feed = static_cast<int>(text.indexOf(u'\n', next_));
  const int end = feed < 0 ? size : feed;
  const auto paragraphDone = [&] {
    if (feed < 0) {
      complete_ = true;
    } else {
      next_ = feed + 1;
    }
  };
  if (width_ < 0 || next_ == end) {
    lines_.push_back(Line{next_, end - next_});
    paragraphDone();
    return;
  }
  for (;;) {
    const int chunkEnd = std::min(end, next_ + chunk_);
    const bool toEnd = chunkEnd == end;
    QTextLayout layout(text.mid(next_, chunkEnd - next_), font_);
    layout.setTextOption(option_);
    layout.setCacheEnabled(false);
    std::vector<Line> found;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width_);
      found.push_back(Line{next_ + line.textStart(), line.textLength()});
    }
    layout.endLayout();
    // A chunk that stops inside the paragraph may have cut its last line
    // short, and a break decides by the characters around it: the last two
    // lines are found again from the next chunk.
    if (!toEnd && found.size() < 3) {
      chunk_ *= 4;  // lines longer than a chunk: a very wide box
      continue;
    }
    const std::size_t keep = toEnd ? found.size() : found.size() - 2;
    lines_.insert(lines_.end(), found.begin(), found.begin() + static_cast<std::ptrdiff_t>(keep));
    next_ = lines_.back().start + lines_.back().length;
    if (toEnd) paragraphDone();
    return;
  }
}

}  // namespace velmoran::ui
