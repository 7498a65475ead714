#pragma once
// Where a text's lines begin as a read-only box shows it: paragraphs split
// at line feeds and, when wrapping, broken where the toolkit's own layout
// breaks them (at word boundaries, or anywhere in a word longer than the
// line). Lines are found from the top as far as they are asked for, in
// chunks of a few thousand characters, so a text of half a megabyte costs
// nothing past the lines that are shown.
#include <QFont>
#include <QString>
#include <QTextOption>
#include <vector>

namespace velmoran::ui {

class VisualLines {
 public:
  struct Line {
    int start = 0;   // in the text
    int length = 0;  // without the line feed that may end its paragraph
  };

  // Starts over for `text` (kept by reference: it must outlive this or the
  // next Reset) in `font`; `width` is the space a line has, or below zero
  // for no wrapping (a line is a paragraph).
  void Reset(const QString* text, const QFont& font, qreal width);

  // Finds lines until `index` is known or the text ends.
  void EnsureLine(int index);
  // The line holding `position` (the later line where one ends and the
  // next begins at a wrap); finds lines as far as needed.
  int LineOf(int position);

  int Known() const noexcept { return static_cast<int>(lines_.size()); }
  bool Complete() const noexcept { return complete_; }
  const Line& At(int index) const { return lines_[static_cast<std::size_t>(index)]; }
  // The lines known, and for the rest of the text as many as its length
  // would make at the known lines' mean: what a scroll bar can show before
  // the last line is found.
  int EstimatedCount() const;
  // Whether line `index` ends a paragraph (its text is followed by a line
  // feed or the end), rather than a wrap.
  bool EndsParagraph(int index) const;

 private:
  void FindMore();
  // Finds lines until the one holding text position `position` is known.
  void EnsurePosition(int position);

  const QString* text_ = nullptr;
  QFont font_;
  QTextOption option_;
  qreal width_ = -1;
  std::vector<Line> lines_;
  int next_ = 0;          // where the first line not found yet begins
  int chunk_ = 4096;      // characters laid out at a time
  bool complete_ = false;
};

}  // namespace velmoran::ui
