#pragma once
// A read-only text box for long composed texts (the command line, the
// makefile). It looks, reads and copies like a read-only QPlainTextEdit, but
// a new text costs only the lines in sight: QPlainTextEdit lays out a whole
// paragraph whenever it changes, and a command line of 10,000 folders is
// one paragraph of half a megabyte.
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <QTextLayout>
#include <utility>

#include "ui/text/visual_lines.h"

class QMenu;

namespace velmoran::ui {

class TextView final : public QAbstractScrollArea {
  Q_OBJECT

 public:
  enum class Wrap { WidgetWidth, None };

  explicit TextView(QWidget* parent = nullptr);

  void SetWrap(Wrap wrap);
  // Shows `text` from its top, nothing selected.
  void SetText(const QString& text);
  const QString& Text() const noexcept { return text_; }

  // The selection runs from the anchor to the cursor position; empty when
  // they are the same.
  int Anchor() const noexcept { return anchor_; }
  int Position() const noexcept { return position_; }
  void Select(int anchor, int position);
  QString SelectedText() const;
  void Copy() const;
  void SelectAll() { Select(0, static_cast<int>(text_.size())); }
  // Where text position `position` is drawn in the viewport: its line's
  // rectangle at the position's x.
  QRectF CursorRect(int position);
  // The text position under a viewport point: the nearest cursor
  // position, or the character the point is on.
  int PositionAt(QPointF point, QTextLine::CursorPosition rounding = QTextLine::CursorBetweenCharacters);
  // Scrolls so that `position` is in sight.
  void ShowPosition(int position);
  // The line shown that holds `position`: where the cursor goes at its
  // start and at its end (before the space a wrapped line ends with).
  std::pair<int, int> LineBounds(int position);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  // Lines are found again for a new text, width or font.
  void Relayout();
  void UpdateScrollBars();
  // Where a line's layout begins: at its column `first`, which lies `x`
  // from the line's start.
  struct LaidOut {
    int first = 0;
    qreal x = 0;
  };
  // One line laid out for drawing and hit tests, `columns` characters of it
  // at most (an unwrapped line of half a megabyte is drawn by its start).
  // A long unwrapped line in a fixed-pitch font is laid out only from a
  // little left of `fromX` (from the text's left edge) on, each character
  // before it as wide as the font's: a line of megabytes costs what its
  // part in sight costs.
  LaidOut LayOutLine(QTextLayout& layout, int index, int columns, qreal fromX = 0);
  // How many characters of an unwrapped line reach `x` pixels from its
  // start at least; all of a wrapped one.
  int ColumnsCovering(qreal x) const;
  // Where the cursor goes at the end of a line.
  int LineEnd(int index) const;
  qreal LineHeight() const;
  qreal Margin() const;
  // Where the line at the top of the view is drawn.
  qreal TopLineY(int top) const;
  // Moves the cursor, keeping the anchor when `extend`.
  void MoveTo(int position, bool extend);
  int WordStart(int position) const;
  int WordEnd(int position) const;
  void RestartBlink();

  QString text_;
  Wrap wrap_ = Wrap::WidgetWidth;
  VisualLines lines_;
  int anchor_ = 0;
  int position_ = 0;
  qreal lineHeight_ = 1;
  qreal leading_ = 0;
  qreal narrowest_ = 1;  // the narrowest common character's advance
  qreal fixedAdvance_ = 0;  // every letter's advance in a fixed-pitch font, else 0
  qreal wantedX_ = -1;  // the x up and down keep, once set
  int horizontalOffset_ = 0;  // pixels, for unwrapped lines
  bool dragging_ = false;
  bool caretOn_ = false;
  QBasicTimer blink_;
};

}  // namespace velmoran::ui
