#include "ui/text/text_view.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "ui/text/text_view_accessible.h"

namespace velmoran::ui {
namespace {

// A read-only QPlainTextEdit's document keeps this margin around its text.
constexpr qreal kDocumentMargin = 4;
// Characters each side of a position that word boundaries are looked for in.
constexpr int kWordReach = 256;

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// Where a key moves the cursor, as in QPlainTextEdit; with Shift it extends
// the selection.
enum class Move : std::uint8_t {
  NextChar, PreviousChar, NextWord, PreviousWord, LineStart, LineEnd,
  DocumentStart, DocumentEnd, NextLine, PreviousLine, NextPage, PreviousPage
};
struct KeyMove {
  QKeySequence::StandardKey move;
  QKeySequence::StandardKey select;
  Move to;
};
constexpr KeyMove kKeyMoves[] = {
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Move::NextChar},
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Move::PreviousChar},
    {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Move::NextWord},
    {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Move::PreviousWord},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Move::LineStart},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Move::LineEnd},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Move::DocumentStart},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Move::DocumentEnd},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Move::NextLine},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Move::PreviousLine},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Move::NextPage},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Move::PreviousPage},
};

// The move `key` asks for, and whether it extends the selection.
std::optional<std::pair<Move, bool>> MoveFor(const QKeyEvent& key) {
  for (const KeyMove& row : kKeyMoves) {
    if (key.matches(row.move)) return std::pair(row.to, false);
    if (key.matches(row.select)) return std::pair(row.to, true);
  }
  return std::nullopt;
}

}  // namespace

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent) {
  static const bool installed = [] {
    QAccessible::installFactory(&TextViewAccessible::Create);
    return true;
  }();
  (void)installed;
  viewport()->setCursor(Qt::IBeamCursor);
  setFocusPolicy(Qt::StrongFocus);
  verticalScrollBar()->setSingleStep(1);
  Relayout();
}

void TextView::SetWrap(Wrap wrap) {
  wrap_ = wrap;
  Relayout();
}

void TextView::SetText(const QString& text) {
  const QString before = text_;
  text_ = text;
  anchor_ = position_ = 0;
  wantedX_ = -1;
  horizontalOffset_ = 0;
  verticalScrollBar()->setValue(0);
  Relayout();
  if (QAccessible::isActive()) {
    QAccessibleTextUpdateEvent event(this, 0, before, text_);
    QAccessible::updateAccessibility(&event);
  }
}

void TextView::Relayout() {
  const qreal width = wrap_ == Wrap::None ? -1 : std::max<qreal>(0, viewport()->width() - 2 * Margin());
  lines_.Reset(&text_, font(), width);
  // A line's height as the toolkit's layout gives it, leading included.
  QTextLayout probe(QStringLiteral("X"), font());
  probe.beginLayout();
  QTextLine line = probe.createLine();
  line.setLeadingIncluded(true);
  probe.endLayout();
  lineHeight_ = std::max<qreal>(1, line.height());
  // QPlainTextEdit scrolls a wrapped paragraph to the whole pixel above
  // the bottom of the line before the top one.
  leading_ = lineHeight_ - std::floor(line.naturalTextRect().height());
  // The narrowest characters decide how many of an unwrapped line can share
  // a width.
  const QFontMetricsF metrics(font());
  narrowest_ = metrics.horizontalAdvance(u' ');
  for (const char16_t c : {u'i', u'.', u'l', u'\''}) narrowest_ = std::min(narrowest_, metrics.horizontalAdvance(QChar(c)));
  narrowest_ = std::max<qreal>(1, narrowest_);
  // A font is taken as fixed-pitch when its narrow and wide letters are as
  // wide, measured as the layout adds them up (in its own fixed-point steps,
  // which the font's metrics round otherwise).
  const auto rowWidth = [this](char16_t c) {
    constexpr int kProbe = 1024;
    QTextLayout row(QString(kProbe, QChar(c)), font());
    row.beginLayout();
    const QTextLine laid = row.createLine();
    row.endLayout();
    return laid.naturalTextWidth() / kProbe;
  };
  fixedAdvance_ = rowWidth(u'x');
  for (const char16_t c : {u'i', u'W', u' ', u'/'})
    if (rowWidth(c) != fixedAdvance_) fixedAdvance_ = 0;
  UpdateScrollBars();
  viewport()->update();
}

qreal TextView::Margin() const { return kDocumentMargin; }

qreal TextView::LineHeight() const { return lineHeight_; }

qreal TextView::TopLineY(int top) const {
  // As QPlainTextEdit scrolls: the first line below the document's margin,
  // a paragraph's first line at the top edge, a later line of a wrapped
  // paragraph a little below it.
  if (top == 0) return Margin();
  return lines_.EndsParagraph(top - 1) ? 0 : leading_;
}

void TextView::UpdateScrollBars() {
  // Whole lines in sight below the top margin, a bottom margin and a
  // pixel kept free, as QPlainTextEdit counts them; the bar ends where the
  // last line shows.
  const int inSight =
      std::max(1, static_cast<int>(std::floor((viewport()->height() - 2 * Margin() - 1) / LineHeight())));
  QScrollBar* bar = verticalScrollBar();
  lines_.EnsureLine(bar->value() + inSight);
  const int count = lines_.EstimatedCount();
  bar->setPageStep(std::min(inSight, count));
  bar->setRange(0, std::max(0, count - inSight));
}

void TextView::scrollContentsBy(int, int) {
  // Lines below those found so far are found as the view reaches them.
  UpdateScrollBars();
  viewport()->update();
}

void TextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (wrap_ == Wrap::WidgetWidth) {
    // The position in sight stays in sight at the new width.
    const int top = lines_.Known() > 0 ? lines_.At(std::min(verticalScrollBar()->value(), lines_.Known() - 1)).start : 0;
    Relayout();
    verticalScrollBar()->setValue(top == 0 ? 0 : lines_.LineOf(top));
  } else {
    UpdateScrollBars();
  }
}

void TextView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) Relayout();
}

int TextView::ColumnsCovering(qreal x) const {
  if (wrap_ == Wrap::WidgetWidth) return std::numeric_limits<int>::max();
  return static_cast<int>(
      std::min<qreal>(std::ceil(std::max<qreal>(0, x) / narrowest_) + 8, std::numeric_limits<int>::max()));
}

int TextView::LineEnd(int index) const {
  const VisualLines::Line& line = lines_.At(index);
  // A line wrapped at a space ends before it, as in QTextCursor.
  const int end = line.start + line.length;
  return end - (!lines_.EndsParagraph(index) && line.length > 0 && text_.at(end - 1).isSpace() ? 1 : 0);
}

TextView::LaidOut TextView::LayOutLine(QTextLayout& layout, int index, int columns, qreal fromX) {
  const VisualLines::Line& line = lines_.At(index);
  LaidOut part;
  // Longer lines than this are laid out in part: a little more than any
  // screen shows.
  constexpr int kLongLine = 4096;
  constexpr int kSlack = 256;
  if (fixedAdvance_ > 0 && line.length > kLongLine && fromX > kSlack * fixedAdvance_) {
    int first = std::min(line.length, static_cast<int>(fromX / fixedAdvance_)) - kSlack;
    first -= first % kSlack;
    const QStringView before = QStringView(text_).mid(line.start, first);
    // A tab's width depends on where it stands; a pair of surrogates is one
    // character.
    if (!before.contains(u'\t')) {
      if (first > 0 && text_.at(line.start + first).isLowSurrogate()) --first;
      part = {first, first * fixedAdvance_};
    }
  }
  layout.setText(text_.mid(line.start + part.first, std::max(0, std::min(line.length, columns) - part.first)));
  layout.setFont(font());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine laid = layout.createLine();
  laid.setLeadingIncluded(true);
  laid.setPosition(QPointF(0, 0));
  layout.endLayout();
  return part;
}

void TextView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = event->rect();
  const int top = verticalScrollBar()->value();
  const qreal height = LineHeight();
  const bool focused = hasFocus();
  const QPalette::ColorGroup group = focused ? QPalette::Active : QPalette::Inactive;
  painter.setPen(palette().color(group, QPalette::Text));
  const int selectionStart = std::min(anchor_, position_);
  const int selectionEnd = std::max(anchor_, position_);
  QTextCharFormat selected;
  selected.setBackground(palette().brush(group, QPalette::Highlight));
  selected.setForeground(palette().brush(group, QPalette::HighlightedText));
  const int columns = ColumnsCovering(horizontalOffset_ + viewport()->width());
  const int caretLine = focused && caretOn_ ? lines_.LineOf(position_) : -1;
  qreal y = TopLineY(top);
  int first = top;
  // Scrolled into a wrapped paragraph, QPlainTextEdit draws the whole
  // paragraph: the glyphs of the line above that reach below it (in a font
  // whose descenders pass its descent) show in the top row.
  if (top > 0 && !lines_.EndsParagraph(top - 1)) {
    --first;
    y -= height;
  }
  for (int index = first; y < area.bottom() + 1; ++index, y += height) {
    lines_.EnsureLine(index);
    if (index >= lines_.Known()) break;
    if (index != first && y + height < area.top()) continue;
    const VisualLines::Line& line = lines_.At(index);
    QTextLayout layout;
    const LaidOut part = LayOutLine(layout, index, columns, horizontalOffset_);
    const int laidStart = line.start + part.first;
    QList<QTextLayout::FormatRange> selections;
    const int from = std::max(selectionStart, laidStart);
    const int to = std::min(selectionEnd, line.start + line.length);
    if (from < to) selections.append(QTextLayout::FormatRange{from - laidStart, to - from, selected});
    const QPointF origin(Margin() - horizontalOffset_ + part.x, y);
    layout.draw(&painter, origin, selections, area);
    if (index == caretLine && position_ >= laidStart) {
      layout.drawCursor(&painter, origin, position_ - laidStart,
                        style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this));
    }
  }
}

QRectF TextView::CursorRect(int position) {
  position = Clamp(position, 0, static_cast<int>(text_.size()));
  const int index = lines_.LineOf(position);
  const int top = verticalScrollBar()->value();
  const qreal height = LineHeight();
  const qreal y = TopLineY(top) + (index - top) * height;
  // Only the characters before the position decide where it is drawn.
  QTextLayout layout;
  const int column = position - lines_.At(index).start;
  const LaidOut part = LayOutLine(layout, index, column + 1, column * fixedAdvance_);
  const qreal x = part.x + layout.lineAt(0).cursorToX(column - part.first);
  return QRectF(Margin() - horizontalOffset_ + x, y, 1, height);
}

int TextView::PositionAt(QPointF point, QTextLine::CursorPosition rounding) {
  const int top = verticalScrollBar()->value();
  const qreal height = LineHeight();
  const qreal first = TopLineY(top);
  int index = top + static_cast<int>(std::floor((point.y() - first) / height));
  index = std::max(0, index);
  lines_.EnsureLine(index);
  if (index >= lines_.Known()) return static_cast<int>(text_.size());
  const qreal x = point.x() - Margin() + horizontalOffset_;
  QTextLayout layout;
  const LaidOut part = LayOutLine(layout, index, ColumnsCovering(x), x);
  const QTextLine laid = layout.lineAt(0);
  const VisualLines::Line& line = lines_.At(index);
  // Right of a wrapped line's text the cursor goes before its last
  // character, as the toolkit places it there.
  if (x - part.x >= laid.naturalTextWidth() && line.length > 0 && !lines_.EndsParagraph(index)) {
    const int end = line.start + line.length;
    return end - (line.length > 1 && text_.at(end - 1).isLowSurrogate() ? 2 : 1);
  }
  return line.start + part.first + laid.xToCursor(x - part.x, rounding);
}

std::pair<int, int> TextView::LineBounds(int position) {
  const int size = static_cast<int>(text_.size());
  const int index = lines_.LineOf(Clamp(position, 0, size));
  if (index < 0 || index >= lines_.Known()) return {size, size};
  return {lines_.At(index).start, LineEnd(index)};
}

void TextView::ShowPosition(int position) {
  const int index = lines_.LineOf(position);
  QScrollBar* bar = verticalScrollBar();
  UpdateScrollBars();
  if (index < bar->value()) {
    bar->setValue(index);
  } else if (index >= bar->value() + bar->pageStep()) {
    // The estimate of the lines below may still fall short of this one.
    bar->setMaximum(std::max(bar->maximum(), index - bar->pageStep() + 1));
    bar->setValue(index - bar->pageStep() + 1);
  }
  if (wrap_ == Wrap::None) {
    const QRectF caret = CursorRect(position);
    const int width = viewport()->width();
    const qreal x = caret.x() + horizontalOffset_;  // from the text's left edge
    if (x - horizontalOffset_ < Margin()) {
      horizontalOffset_ = std::max(0, static_cast<int>(std::floor(x - Margin())));
    } else if (x - horizontalOffset_ > width - Margin()) {
      horizontalOffset_ = static_cast<int>(std::ceil(x - width + Margin()));
    }
    viewport()->update();
  }
}

void TextView::Select(int anchor, int position) {
  const int size = static_cast<int>(text_.size());
  anchor_ = Clamp(anchor, 0, size);
  position_ = Clamp(position, 0, size);
  viewport()->update();
  if (QAccessible::isActive()) {
    QAccessibleTextCursorEvent moved(this, position_);
    QAccessible::updateAccessibility(&moved);
    QAccessibleTextSelectionEvent selection(this, std::min(anchor_, position_), std::max(anchor_, position_));
    QAccessible::updateAccessibility(&selection);
  }
}

QString TextView::SelectedText() const {
  const int start = std::min(anchor_, position_);
  return text_.mid(start, std::max(anchor_, position_) - start);
}

void TextView::Copy() const {
  if (anchor_ != position_) QApplication::clipboard()->setText(SelectedText());
}

void TextView::MoveTo(int position, bool extend) {
  Select(extend ? anchor_ : position, position);
  ShowPosition(position_);
  RestartBlink();
}

int TextView::WordStart(int position) const {
  const int from = std::max(0, position - kWordReach);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text_.mid(from, position - from + 1));
  finder.setPosition(position - from);
  if (finder.isAtBoundary()) return position;
  const qsizetype before = finder.toPreviousBoundary();
  return before < 0 ? from : from + static_cast<int>(before);
}

int TextView::WordEnd(int position) const {
  const int size = static_cast<int>(text_.size());
  if (position >= size) return size;
  const int to = std::min(size, position + kWordReach);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text_.mid(position, to - position));
  finder.setPosition(0);
  const qsizetype after = finder.toNextBoundary();
  return after < 0 ? to : position + static_cast<int>(after);
}

bool TextView::event(QEvent* event) {
  // The keys the box acts on are its own while it has the focus, before any
  // shortcut of the window, as in QPlainTextEdit.
  if (event->type() == QEvent::ShortcutOverride) {
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (key.matches(QKeySequence::Copy) || key.matches(QKeySequence::SelectAll) || MoveFor(key)) {
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void TextView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    Copy();
    return;
  }
  if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
    return;
  }
  const std::optional<std::pair<Move, bool>> asked = MoveFor(*event);
  if (!asked) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  const int size = static_cast<int>(text_.size());
  const int index = lines_.LineOf(position_);
  const VisualLines::Line line = lines_.At(index);
  const auto vertical = [&](int lines) {
    if (wantedX_ < 0) wantedX_ = CursorRect(position_).x() + horizontalOffset_;
    int target = std::max(0, index + lines);
    lines_.EnsureLine(target);
    target = std::min(target, lines_.Known() - 1);
    QTextLayout layout;
    const LaidOut part = LayOutLine(layout, target, ColumnsCovering(wantedX_ - Margin()), wantedX_ - Margin());
    const int column = part.first + layout.lineAt(0).xToCursor(wantedX_ - Margin() - part.x);
    return std::min(lines_.At(target).start + column, LineEnd(target));
  };
  // A page is the lines a viewport's height covers, counting a part line,
  // as QPlainTextEdit pages; the view scrolls by as much.
  const int page = std::max(1, static_cast<int>(std::ceil(viewport()->height() / LineHeight())));
  const auto scrollPage = [&](int lines) {
    QScrollBar* bar = verticalScrollBar();
    lines_.EnsureLine(bar->value() + lines + bar->pageStep());
    UpdateScrollBars();
    bar->setValue(bar->value() + lines);
  };
  const auto [move, extend] = *asked;
  int target = 0;
  switch (move) {
    case Move::NextChar:
      target = std::min(size, position_ + 1);
      break;
    case Move::PreviousChar:
      target = std::max(0, position_ - 1);
      break;
    case Move::NextWord:
      target = WordEnd(position_);
      while (target < size && text_.at(target).isSpace()) ++target;
      break;
    case Move::PreviousWord:
      target = position_;
      while (target > 0 && text_.at(target - 1).isSpace()) --target;
      target = target > 0 ? WordStart(target - 1) : 0;
      break;
    case Move::LineStart:
      target = line.start;
      break;
    case Move::LineEnd:
      target = LineEnd(index);
      break;
    case Move::DocumentStart:
      target = 0;
      break;
    case Move::DocumentEnd:
      target = size;
      break;
    case Move::NextLine:
      target = vertical(1);
      break;
    case Move::PreviousLine:
      target = index == 0 ? 0 : vertical(-1);
      break;
    case Move::NextPage:
      target = vertical(page);
      scrollPage(page);
      break;
    case Move::PreviousPage:
      target = vertical(-page);
      scrollPage(-page);
      break;
  }
  // Up and down keep the x they started from; any other move forgets it.
  const bool keepX = move == Move::NextLine || move == Move::PreviousLine || move == Move::NextPage ||
                     move == Move::PreviousPage;
  if (!keepX) wantedX_ = -1;
  MoveTo(target, extend);
}

void TextView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  wantedX_ = -1;
  dragging_ = true;
  MoveTo(PositionAt(event->position()), event->modifiers() & Qt::ShiftModifier);
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
  QPointF point = event->position();
  // Dragging above or below the box scrolls it.
  QScrollBar* bar = verticalScrollBar();
  if (point.y() < 0) bar->setValue(bar->value() - 1);
  if (point.y() > viewport()->height()) bar->setValue(bar->value() + 1);
  point.setY(std::clamp<qreal>(point.y(), 0, viewport()->height() - 1));
  MoveTo(PositionAt(point), true);
}

void TextView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = false;
  QClipboard* clipboard = QApplication::clipboard();
  if (anchor_ != position_ && clipboard->supportsSelection()) clipboard->setText(SelectedText(), QClipboard::Selection);
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int at = PositionAt(event->position());
  Select(WordStart(at), WordEnd(at));
  RestartBlink();
}

void TextView::contextMenuEvent(QContextMenuEvent* event) {
  // A read-only QPlainTextEdit's own menu.
  QMenu menu(this);
  QAction* copy = menu.addAction(tr("&Copy") + u'\t' + QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText));
  copy->setEnabled(anchor_ != position_);
  connect(copy, &QAction::triggered, this, &TextView::Copy);
  menu.addSeparator();
  QAction* all = menu.addAction(tr("Select All") + u'\t' + QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText));
  all->setEnabled(!text_.isEmpty());
  connect(all, &QAction::triggered, this, &TextView::SelectAll);
  menu.exec(event->globalPos());
}

void TextView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  RestartBlink();
}

void TextView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  blink_.stop();
  caretOn_ = false;
  viewport()->update();
}

void TextView::RestartBlink() {
  caretOn_ = hasFocus();
  const int flash = QApplication::cursorFlashTime();
  if (caretOn_ && flash > 0) {
    blink_.start(flash / 2, this);
  } else {
    blink_.stop();
  }
  viewport()->update();
}

void TextView::timerEvent(QTimerEvent* event) {
  if (event->timerId() != blink_.timerId()) {
    QAbstractScrollArea::timerEvent(event);
    return;
  }
  caretOn_ = !caretOn_;
  viewport()->update();
}

}  // namespace velmoran::ui
