/*
 * Answers assistive technology's questions about a TextView by passing them to the view, so text,
 * cursor and selection are read as they are at that moment and nothing is stored here. Qt reaches
 * an object through Create, then asks interface_cast for the text interface. Offsets are positions
 * in the view's text, while points and rectangles are converted between the viewport and the
 * screen. Lines are the ones the view shows, and other text boundaries are left to Qt.
 */
#include "ui/text/text_view_accessible.h"

#include <algorithm>
#include <tuple>

#include "ui/text/text_view.h"

namespace velmoran::ui {

TextViewAccessible::TextViewAccessible(TextView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

QAccessibleInterface* TextViewAccessible::Create(const QString& className, QObject* object) {
  // The cast below checks nothing, so the class name must match first. The null returned otherwise
  // lets Qt ask its other factories.
  if (className == QLatin1String("velmoran::ui::TextView") && object && object->isWidgetType()) {
    return new TextViewAccessible(static_cast<TextView*>(object));
  }
  return nullptr;
}

TextView* TextViewAccessible::View() const { return static_cast<TextView*>(widget()); }

void* TextViewAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The cast must come before the conversion to void*: with two base classes, the text interface
  // lies at another address than the object's start.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QString TextViewAccessible::text(QAccessible::Text kind) const {
  if (kind == QAccessible::Value) return View()->Text();
  return QAccessibleWidget::text(kind);
}

QAccessible::State TextViewAccessible::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  // The role given in the constructor is editable text; this flag is what tells a reader that
  // typing changes nothing.
  s.readOnly = true;
  s.multiLine = true;
  s.selectableText = true;
  return s;
}

void TextViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  // There is at most one selection, number 0. The offsets are reported in text order: anchor 9 and
  // position 4 give 4 and 9.
  if (selectionIndex != 0 || selectionCount() == 0) return;
  *startOffset = std::min(View()->Anchor(), View()->Position());
  *endOffset = std::max(View()->Anchor(), View()->Position());
}

int TextViewAccessible::selectionCount() const { return View()->Anchor() == View()->Position() ? 0 : 1; }

// With a single selection, adding one replaces the current one.
void TextViewAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void TextViewAccessible::removeSelection(int selectionIndex) {
  // Collapses the selection onto the cursor, which stays where it is.
  if (selectionIndex == 0) View()->Select(View()->Position(), View()->Position());
}

void TextViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex == 0) View()->Select(startOffset, endOffset);
}

int TextViewAccessible::cursorPosition() const { return View()->Position(); }

void TextViewAccessible::setCursorPosition(int position) { View()->Select(position, position); }

QString TextViewAccessible::text(int startOffset, int endOffset) const {
  // Without this, offsets 5 and 4 would give mid a length of -1, which means everything from 5 to
  // the end.
  if (startOffset > endOffset) return QString();
  return View()->Text().mid(startOffset, endOffset - startOffset);
}

int TextViewAccessible::characterCount() const { return static_cast<int>(View()->Text().size()); }

// The width is the distance to the next position: x 40 and 47 give 7 pixels. Where the next
// position is on another line, that distance means nothing and the width is 1.
QRect TextViewAccessible::characterRect(int offset) const {
  const QRectF from = View()->CursorRect(offset);
  const QRectF to = View()->CursorRect(offset + 1);
  QRectF character(from.topLeft(), QSizeF(to.top() == from.top() ? std::max<qreal>(1, to.x() - from.x()) : 1, from.height()));
  const QPoint corner = View()->viewport()->mapToGlobal(character.topLeft().toPoint());
  return QRect(corner, character.size().toSize());
}

int TextViewAccessible::offsetAtPoint(const QPoint& point) const {
  return View()->PositionAt(View()->viewport()->mapFromGlobal(point), QTextLine::CursorOnCharacter);
}

void TextViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
  // The start is shown last, so it wins when both ends do not fit in the view.
  View()->ShowPosition(endIndex);
  View()->ShowPosition(startIndex);
}

QString TextViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = offset;
  return QString();
}

QString TextViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                         int* endOffset) const {
  if (boundaryType != QAccessible::LineBoundary)
    return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
  // The end may lie before the space a wrapped line ends with, so the text returned leaves that
  // space out.
  std::tie(*startOffset, *endOffset) = View()->LineBounds(offset);
  return text(*startOffset, *endOffset);
}

QString TextViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                             int* endOffset) const {
  if (boundaryType != QAccessible::LineBoundary)
    return QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset, endOffset);
  // The line that ends before this one begins; on the first line, the
  // first line (a text cursor does not move before the start).
  const int start = View()->LineBounds(offset).first;
  // One position before the line's start belongs to the line above: in "ab\ncd", offset 4 has line
  // start 3, and position 2 finds "ab".
  return textAtOffset(start > 0 ? start - 1 : offset, boundaryType, startOffset, endOffset);
}

QString TextViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const {
  if (boundaryType != QAccessible::LineBoundary)
    return QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset, endOffset);
  // The line at this one's end, as a text cursor moved there finds it.
  return textAtOffset(View()->LineBounds(offset).second, boundaryType, startOffset, endOffset);
}

}  // namespace velmoran::ui
