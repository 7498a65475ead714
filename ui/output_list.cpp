/*
 * Shows a program's output as rows of a list view, during the run and after it. Lines wait in
 * store_ until Publish announces them to the views; a layout then measures one common row size,
 * and painting, hit tests and scrolling compute places from that size and the scroll bar's row
 * number. StartRun lets a thread fill the store while a timer polls it, and EndRun joins that
 * thread on the GUI thread. RunRedirected instead holds the GUI thread until its runner returns
 * and applies the helper thread's changes there.
 */
#include "ui/output_list.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <atomic>
#include <cmath>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "base/text.h"
#include "ui/application.h"

namespace velmoran::ui {

namespace {

using messages::MessageKind;

double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// The three weights add up to 1, so black gives 0 and white gives 1, the range that the contrast
// formula expects.
double Luminance(const QColor& c) {
  return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An invalid colour for None makes data() return no foreground, so the palette's text colour stays
// in use.
QColor SeverityColour(MessageKind kind, const QPalette& palette) {
  int hue = 0;
  switch (kind) {
    case MessageKind::None: return {};
    case MessageKind::Error:
    case MessageKind::Fatal: hue = 0; break;      // red
    case MessageKind::Warning: hue = 28; break;   // orange
    case MessageKind::Hint: hue = 215; break;     // blue
    case MessageKind::Note: hue = 170; break;     // teal
  }
  constexpr double kReadable = 4.5;
  const QColor base = palette.color(QPalette::Base);
  // Away from the base: darker on a light one, lighter on a dark one.
  const bool darkBase = Luminance(base) < 0.18;
  // Moves away from the base in steps of 6 and takes the first lightness that is readable, so the
  // colour stays as strong as the contrast allows. On a dark base it tries 150, 156 and so on up
  // to 252, on a light one 120, 114 and so on down to 0.
  for (int lightness = darkBase ? 150 : 120; lightness >= 0 && lightness <= 255;
       lightness += darkBase ? 6 : -6) {
    const QColor colour = QColor::fromHsl(hue, 220, lightness);
    if (ContrastRatio(colour, base) >= kReadable) return colour;
  }
  return palette.color(QPalette::Text);
}

// Counts the rows announced to the views, not the lines in the store, which can be ahead of it
// until the next Publish. A valid parent gives 0 because rows of a list have no children.
int ConsoleLineModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : published_;
}

// Remembers the last row parsed, since a view asks for colour, font and description of the same
// row one after another. The memory holds only while that row's text is unchanged, so Publish and
// Reset drop it.
MessageKind ConsoleLineModel::KindAt(int row) const {
  if (row != parsedRow_) {
    const auto at = static_cast<std::size_t>(row);
    store_.Read(at, at + 1, [&](std::size_t, std::string_view text) {
      parsedKind_ = messages::ParseMessage(text).kind;
    });
    parsedRow_ = row;
  }
  return parsedKind_;
}

// Checks against the store and not against published_, so a stored line can be read before the
// views know of it. The bytes are decoded into the reused buffer decoded_, and the returned string
// is a copy that later calls leave alone.
QString ConsoleLineModel::DisplayText(std::size_t row) const {
  if (row >= store_.Count()) throw std::out_of_range("no such output line");
  decoded_.clear();
  store_.Read(row, row + 1, [&](std::size_t, std::string_view text) { decoder_.DecodeTo(text, decoded_); });
  return QString::fromUtf8(decoded_.data(), static_cast<qsizetype>(decoded_.size()));
}

QVariant ConsoleLineModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= published_) return {};
  switch (role) {
    // The entries are the compiler's lines, unchanged but for decoding.
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return DisplayText(static_cast<std::size_t>(index.row()));
    case Qt::ForegroundRole: {
      const QColor& colour = looks_[static_cast<std::size_t>(KindAt(index.row()))].colour;
      return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::FontRole: {
      const MessageKind kind = KindAt(index.row());
      return kind == MessageKind::None ? QVariant() : QVariant(looks_[static_cast<std::size_t>(kind)].font);
    }
    case Qt::AccessibleDescriptionRole: {
      const QString& description = looks_[static_cast<std::size_t>(KindAt(index.row()))].description;
      return description.isEmpty() ? QVariant() : QVariant(description);
    }
    default: return {};
  }
}

// Finds the row for typed letters without decoding each row. Only a search for one hit by a
// printable ASCII prefix, ignoring case, takes the fast path; everything else goes to the general
// search, so both have to agree on what matches.
QModelIndexList ConsoleLineModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                        Qt::MatchFlags flags) const {
  const QString wanted = value.toString();
  const bool plainStart = role == Qt::DisplayRole && hits == 1 && start.isValid() && start.model() == this &&
                          (flags & ~Qt::MatchWrap) == Qt::MatchStartsWith && value.userType() == QMetaType::QString;
  const auto ascii = [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; };
  if (!plainStart || wanted.isEmpty() || !std::all_of(wanted.begin(), wanted.end(), ascii)) {
    return QAbstractListModel::match(start, role, value, hits, flags);
  }
  // Lower-cased as ASCII, whatever the locale, as the general search folds.
  std::string prefix = wanted.toStdString();
  for (char& c : prefix) c = base::LowerAscii(c);
  // Every code page the output may be in keeps ASCII where ASCII is; a row
  // whose first bytes are not all ASCII is decoded and compared as the
  // general search would (outside the pass, which must not read again).
  enum class Verdict : std::uint8_t { No, Yes, Decode };
  // For the prefix "err", the row "Error 1" gives Yes and the row "er" gives No because it ends
  // too soon. A byte of 0x80 or more gives Decode only if all bytes before it matched, so a
  // mismatch further left settles the row cheaply.
  const auto compare = [&](std::string_view text) {
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      if (i >= text.size()) return Verdict::No;
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x80) return Verdict::Decode;
      if (base::LowerAscii(text[i]) != prefix[i]) return Verdict::No;
    }
    return Verdict::Yes;
  };
  const auto search = [&](std::size_t first, std::size_t last) -> std::optional<std::size_t> {
    while (first < last) {
      std::optional<std::size_t> candidate;
      Verdict verdict = Verdict::No;
      // Returning true goes on to the next row and false ends the pass, so candidate and verdict
      // both belong to the row that stopped it.
      store_.Read(first, last, [&](std::size_t row, std::string_view text) {
        verdict = compare(text);
        if (verdict == Verdict::No) return true;
        candidate = row;
        return false;
      });
      if (!candidate) return std::nullopt;
      if (verdict == Verdict::Yes || DisplayText(*candidate).startsWith(wanted, Qt::CaseInsensitive)) return candidate;
      // The decoded text did not match after all, so a new pass starts behind this row.
      first = *candidate + 1;
    }
    return std::nullopt;
  };
  const auto rows = static_cast<std::size_t>(published_);
  const auto from = static_cast<std::size_t>(start.row());
  // The start row itself is searched first. With wrapping, the second search covers the rows
  // before it, so no row is looked at in both.
  std::optional<std::size_t> found = search(from, rows);
  if (!found && (flags & Qt::MatchWrap)) found = search(0, from);
  if (!found) return {};
  return {index(static_cast<int>(*found))};
}

// Only the displayed text is announced as changed: the kinds are parsed from the stored bytes,
// which a new decoder does not touch. With no rows published there is no valid index to name,
// hence the test.
void ConsoleLineModel::SetDecoder(messages::OutputDecoder decoder) {
  decoder_ = std::move(decoder);
  if (published_ > 0) Q_EMIT dataChanged(index(0), index(published_ - 1), {Qt::DisplayRole});
}

// Works out all looks at once, so data() only has to pick an entry by kind. The entry for None
// stays as it was made, and the signal names no roles because colour, font and description may all
// differ.
void ConsoleLineModel::SetLooks(const QPalette& palette, const QFont& font) {
  const auto look = [&](MessageKind kind, QFont::Weight weight, bool italic, const char* description) {
    SeverityLook& entry = looks_[static_cast<std::size_t>(kind)];
    entry.colour = SeverityColour(kind, palette);
    entry.font = font;
    entry.font.setWeight(weight);
    entry.font.setItalic(italic);
    entry.description = QString::fromLatin1(description);
  };
  look(MessageKind::Error, QFont::Bold, false, "Error");
  look(MessageKind::Fatal, QFont::Black, false, "Fatal error");
  look(MessageKind::Warning, QFont::DemiBold, false, "Warning");
  look(MessageKind::Hint, QFont::Normal, false, "Hint");
  look(MessageKind::Note, QFont::Normal, true, "Note");
  if (published_ > 0) Q_EMIT dataChanged(index(0), index(published_ - 1));
}

messages::MessageCounts ConsoleLineModel::CountMessages(std::size_t first, std::size_t last) const {
  messages::MessageCounts counts;
  // An empty line is no message; output full of them should cost nothing.
  store_.Read(first, last, [&](std::size_t, std::string_view line) {
    counts.AddLine(line);
  });
  return counts;
}

// The clearing runs between the begin and end of the reset, so the views have dropped their
// indexes before the lines go and ask for rows again only when published_ is back to 0.
void ConsoleLineModel::Reset(const std::function<void()>& clear) {
  beginResetModel();
  clear();
  parsedRow_ = -1;
  published_ = 0;
  endResetModel();
}

// Brings the views up to date with the store. With 10 rows published and changes from 9 up to a
// count of 12, row 9 is announced as changed and rows 10 and 11 as inserted. The change signal
// comes first and stops at published_ - 1, so it names only rows the views already have.
console::LineStore::Changes ConsoleLineModel::Publish() {
  const console::LineStore::Changes changes = store_.TakeChanges();
  if (changes.first == changes.count) return changes;
  const int first = static_cast<int>(changes.first);
  const int size = static_cast<int>(changes.count);
  // The remembered kind may come from text that has since been replaced.
  if (parsedRow_ >= first) parsedRow_ = -1;
  if (first < published_) Q_EMIT dataChanged(index(first), index(published_ - 1));
  if (size > published_) {
    beginInsertRows(QModelIndex(), published_, size - 1);
    published_ = size;
    endInsertRows();
  }
  return changes;
}

OutputList::OutputList(QWidget* parent) : QListView(parent), model_(store_, this) {
  pollTimer_.setInterval(kRepaintIntervalMs);
  connect(&pollTimer_, &QTimer::timeout, this, &OutputList::PollRun);
  setModel(&model_);
  setUniformItemSizes(true);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  // Long lines are cut at the right edge; there is never a horizontal bar.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setLayoutMode(QListView::SinglePass);
  // Gives the model its first looks; after this they follow the palette and font through
  // changeEvent.
  model_.SetLooks(palette(), font());
  auto* copy = new QAction(QStringLiteral("Copy"), this);
  copy->setObjectName(QStringLiteral("ActionCopyLine"));
  copy->setShortcut(QKeySequence::Copy);
  // Limits the shortcut to the time when the list itself has the focus, so that Ctrl+C in another
  // widget is left to that widget.
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, &OutputList::CopyCurrent);
  auto* copyAll = new QAction(QStringLiteral("Copy All"), this);
  copyAll->setObjectName(QStringLiteral("ActionCopyAll"));
  connect(copyAll, &QAction::triggered, this, &OutputList::CopyAll);
  addAction(copy);
  addAction(copyAll);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  // The timer must run before Update or RunRedirected reads it, as the elapsed time of a timer
  // never started is undefined.
  sinceRepaint_.start();
}

void OutputList::changeEvent(QEvent* event) {
  QListView::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
    model_.SetLooks(palette(), font());
}

// The view's own Ctrl+C would copy nothing useful; it is the Copy action's.
void OutputList::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopyCurrent();
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

void OutputList::CopyCurrent() {
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return;
  QGuiApplication::clipboard()->setText(LineText(current.row()));
}

// Copies the published rows as decoded text and ends each with a line break, the last one too:
// rows "a" and "b" give "a", break, "b", break.
void OutputList::CopyAll() {
  QString text;
  const int rows = model_.rowCount();
  for (int row = 0; row < rows; ++row) {
    text += LineText(row);
    text += u'\n';
  }
  QGuiApplication::clipboard()->setText(text);
}

// Returns the stored bytes without decoding, including lines not yet published.
std::vector<std::string> OutputList::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(store_.Count());
  store_.Read(0, store_.Count(), [&](std::size_t, std::string_view text) { lines.emplace_back(text); });
  return lines;
}

// Refused during a run because the run's thread writes into the same store. The tally goes with
// the lines, or CountMessages would still add messages of rows that are gone.
void OutputList::Clear() {
  if (run_) throw std::logic_error("the output list cannot be cleared during a run");
  model_.Reset([this] { store_.Clear(); });
  counted_ = {};
  countedRows_ = 0;
  pending_ = false;
}

// Adds the rows behind countedRows_ to the running tally, so only the lines not yet tallied are
// parsed. The sum is made in a copy, which leaves counted_ as PollRun needs it.
messages::MessageCounts OutputList::CountMessages() const {
  const std::size_t count = store_.Count();
  messages::MessageCounts counts = counted_;
  counts += model_.CountMessages(std::min(countedRows_, count), count);
  return counts;
}

// Repaints at once when the interval has passed; otherwise pending_ keeps the repaint due, and the
// loop in RunRedirected carries it out.
void OutputList::Update() {
  pending_ = true;
  if (sinceRepaint_.elapsed() >= kRepaintIntervalMs) RepaintNow();
}

// The order matters: publishing makes a layout due, and painting uses the last layout without
// making one. repaint() paints before it returns, which is what shows new lines while
// RunRedirected keeps the event loop from running.
void OutputList::RepaintNow() {
  model_.Publish();
  executeDelayedItemsLayout();
  repaint();
  pending_ = false;
  ++repaints_;
  sinceRepaint_.restart();
}

// The placement below follows a list of uniform items in a top-to-bottom,
// unwrapped list with per-item vertical scrolling, row for row, so that the
// list looks, hits, scrolls and moves as the general view did, but it keeps
// no position per row.

void OutputList::LayOut() const {
  // Laying out is what every view does before it answers where a row is.
  const_cast<OutputList*>(this)->executeDelayedItemsLayout();
}

// Measures only the last row, whatever the number of rows, and does so before the base call, which
// updates the scroll bars from itemSize_. An empty list gets an invalid size; the row arithmetic
// tests for no rows before it divides.
void OutputList::doItemsLayout() {
  const int rows = Rows();
  if (rows > 0) {
    // All rows take the last row's size, as a list of uniform items does.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = viewport()->rect();
    const QModelIndex sample = model_.index(rows - 1, 0);
    itemSize_ = itemDelegateForIndex(sample)->sizeHint(option, sample);
  } else {
    itemSize_ = QSize();
  }
  QAbstractItemView::doItemsLayout();
}

// Turns a band of content pixels into rows. With 10 rows of 20 pixels, the band 45 to 85 gives
// rows 2 to 4. A top of exactly 200, the content's end, still gives row 9, while 201 gives the
// empty span; callers that need an exact hit must check the row's rectangle themselves.
OutputList::RowSpan OutputList::RowsIn(qint64 top, qint64 bottom) const {
  const int rows = Rows();
  const qint64 height = itemSize_.height();
  if (rows == 0 || top > ContentHeight()) return {};
  if (height <= 0) return {rows - 1, bottom >= 0 ? rows - 1 : rows - 2};
  const int first = top < 0 ? 0 : static_cast<int>(std::min<qint64>(top / height, rows - 1));
  const int last = bottom < 0 ? -1 : static_cast<int>(std::min<qint64>(bottom / height, rows - 1));
  return {first, last};
}

// For a row above the band this is the band's first row, for one below it the last, and for one
// inside it the row itself.
std::optional<int> OutputList::NearestIn(qint64 top, qint64 bottom, int row) const {
  const RowSpan span = RowsIn(top, bottom);
  if (span.last < span.first) return std::nullopt;
  return std::clamp(row, span.first, span.last);
}

// Counts whole rows only: 210 pixels hold 10 rows of 20. When everything fits it returns one more
// than there are rows, which also covers a row height of 0 without dividing.
int OutputList::RowsPerPage() const {
  const int rows = Rows();
  if (ContentHeight() <= viewport()->height()) return rows + 1;
  return itemSize_.height() > 0 ? viewport()->height() / itemSize_.height() : 0;
}

void OutputList::updateGeometries() {
  const int rows = Rows();
  if (geometry().isEmpty() || rows <= 0) {
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
  } else {
    const int page = RowsPerPage();
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(page);
    // With 100 rows and 10 to a page the bar runs from 0 to 90, where rows 90 to 99 are in sight.
    // When all rows fit, the upper end is -1, and Qt then leaves 0 as the only value.
    verticalScrollBar()->setRange(0, rows - page);
    // Long lines are cut at the right edge: the content is as wide as the
    // viewport and never scrolls sideways.
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, 0);
  }
  QAbstractItemView::updateGeometries();
}

// The bar counts rows, not pixels, so its range stays small however tall the content is.
int OutputList::FirstVisibleRow() const { return verticalScrollBar()->value(); }

int OutputList::horizontalOffset() const { return 0; }

// Multiplies in 64 bits and holds the result at the largest int, which rows of 20 pixels pass
// after about 107 million rows.
int OutputList::verticalOffset() const {
  const qint64 offset = static_cast<qint64>(FirstVisibleRow()) * itemSize_.height();
  return static_cast<int>(std::min<qint64>(offset, std::numeric_limits<int>::max()));
}

// Makes any due layout first, so a caller gets places that match the rows now published. Foreign
// or stale indexes give an empty rectangle.
QRect OutputList::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != &model_ || index.column() != 0 || index.row() >= Rows()) return {};
  LayOut();
  return RowRect(index.row());
}

// Row 103 with row 100 at the top and a height of 20 lies at 60. The limit is half the int range
// so that adding the row's height to the top cannot overflow. It makes no layout itself, which is
// why painting can use it.
QRect OutputList::RowRect(int row) const {
  // Rows millions of pixels away keep a place beyond the viewport.
  constexpr qint64 kFar = std::numeric_limits<int>::max() / 2;
  const qint64 top = static_cast<qint64>(row - FirstVisibleRow()) * itemSize_.height();
  return QRect(0, static_cast<int>(std::clamp(top, -kFar, kFar)), std::max(itemSize_.width(), viewport()->width()),
               itemSize_.height());
}

QModelIndex OutputList::indexAt(const QPoint& point) const {
  LayOut();
  if (point.x() < 0) return {};
  const qint64 y = point.y() + static_cast<qint64>(FirstVisibleRow()) * itemSize_.height();
  const RowSpan span = RowsIn(y, y);
  if (span.last < span.first) return {};
  const QModelIndex index = model_.index(span.last, 0);
  // RowsIn also names the last row for a point right at the content's end, so the rectangle has
  // the final say.
  return visualRect(index).contains(point) ? index : QModelIndex();
}

// With EnsureVisible it scrolls as little as possible: a row above the viewport goes to the top,
// one below it to the bottom, and a visible one stays.
void OutputList::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid() || index.model() != &model_ || index.column() != 0) return;
  const QRect rect = visualRect(index);
  const QRect area = viewport()->rect();
  if (hint == EnsureVisible && area.contains(rect)) {
    viewport()->update(rect);
    return;
  }
  // Only the vertical place matters: a row wider than the viewport that is
  // in sight from top to bottom stays where it is.
  if (hint == EnsureVisible) {
    if (rect.top() < area.top()) {
      hint = PositionAtTop;
    } else if (rect.bottom() > area.bottom()) {
      hint = PositionAtBottom;
    } else {
      return;
    }
  }
  // How many rows up to this one fit in the viewport, this one included.
  const int row = index.row();
  const int height = itemSize_.height();
  // With rows of 20 in a viewport of 210, row 50 gives 10: at the bottom the first row becomes 41,
  // in the centre 45. The limit by row keeps the result from going below 0 near the start, and a
  // row taller than the viewport counts as 1, so it is placed at the top.
  const int fit = height > 0 ? 1 + std::clamp(area.height() / height - 1, 0, row) : row + 1;
  switch (hint) {
    case PositionAtTop: verticalScrollBar()->setValue(row); break;
    case PositionAtBottom: verticalScrollBar()->setValue(row - fit + 1); break;
    case PositionAtCenter: verticalScrollBar()->setValue(row - fit / 2); break;
    default: break;
  }
}

void OutputList::scrollContentsBy(int dx, int dy) {
  // The bar counts rows; the viewport moves by pixels. A jump of more than
  // a page repaints the whole viewport anyway.
  const qint64 limit = viewport()->height() + itemSize_.height();
  // A move of three rows of 20 pixels is passed on as 60. The limit also keeps a long jump within
  // int for the cast below.
  const qint64 pixels = std::clamp<qint64>(static_cast<qint64>(dy) * itemSize_.height(), -limit, limit);
  QAbstractItemView::scrollContentsBy(dx, static_cast<int>(pixels));
}

// Needs a positive row height below the viewport's, which moveCursor sees to. With 100 rows of 20
// and a page of 210, row 5 leads to row 14: rows 5 to 14 take 200 pixels, and row 15 would end
// past the page.
int OutputList::PageDownFrom(int row) const {
  const qint64 height = itemSize_.height();
  const qint64 page = viewport()->height();
  const qint64 content = ContentHeight();
  qint64 top = row * height + page - 1;
  qint64 bottom = top + height - 1;
  // Less than a row is left below the target, so the search starts from the content's last pixels.
  // From row 95 of 100 it returns 99.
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

// The mirror image of PageDownFrom, with the same needs: it moves the band down until its last row
// starts within a page of the current row's end. With rows of 20 and a page of 210, row 50 leads
// to row 41.
int OutputList::PageUpFrom(int row) const {
  const qint64 height = itemSize_.height();
  const qint64 page = viewport()->height();
  const qint64 content = ContentHeight();
  qint64 top = row * height - page + 1;
  qint64 bottom = top + height - 1;
  // The target lies in the first row or above it, so the search starts at the top. From row 3 the
  // first step already finds row 0.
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

// Without a current row any move leads to the first row, or to nothing in an empty list. Moves
// stop at both ends and do not wrap round.
QModelIndex OutputList::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  LayOut();
  const int rows = Rows();
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return rows > 0 ? model_.index(0, 0) : QModelIndex();
  const int row = current.row();
  // When a row fills the viewport, a page is one row; the page searches count on at least one row
  // being shorter than the page.
  const bool tall = itemSize_.height() >= viewport()->height();
  switch (cursorAction) {
    case MoveUp:
    case MovePrevious: return row > 0 ? model_.index(row - 1, 0) : current;
    case MoveDown:
    case MoveNext: return row + 1 < rows ? model_.index(row + 1, 0) : current;
    case MoveHome: return model_.index(0, 0);
    case MoveEnd: return model_.index(rows - 1, 0);
    default: break;
  }
  if (itemSize_.height() <= 0) return model_.index(0, 0);
  switch (cursorAction) {
    case MovePageUp: return tall ? moveCursor(MoveUp, modifiers) : model_.index(PageUpFrom(row), 0);
    case MovePageDown: return tall ? moveCursor(MoveDown, modifiers) : model_.index(PageDownFrom(row), 0);
    default: return current;  // one column: left and right lead nowhere
  }
}

// The rectangle is in viewport pixels, so the scroll offset is added before rows are looked up.
// The three cases are a single point, a dragged band, and a range between two rows.
void OutputList::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  if (!selectionModel()) return;
  LayOut();
  const qint64 offset = verticalOffset();
  const auto rowAt = [&](int y, int x) -> int {
    if (x < 0) return -1;
    const RowSpan span = RowsIn(y + offset, y + offset);
    return span.last < span.first ? -1 : span.last;
  };
  QItemSelection selection;
  const int top = rowAt(rect.top(), rect.right());
  if (rect.width() == 1 && rect.height() == 1) {
    if (top >= 0 && (model_.flags(model_.index(top, 0)) & Qt::ItemIsEnabled)) {
      selection.select(model_.index(top, 0), model_.index(top, 0));
    }
  } else if (state() == DragSelectingState) {
    const RowSpan span = rect.right() < 0 ? RowSpan{} : RowsIn(rect.top() + offset, rect.bottom() + offset);
    if (span.first <= span.last) selection.select(model_.index(span.first, 0), model_.index(span.last, 0));
  } else {
    // The rectangle may run upwards, so the two rows are put in order. If either edge meets no
    // row, nothing is picked.
    const int bottom = rowAt(rect.bottom(), rect.right());
    if (top >= 0 && bottom >= 0) {
      selection.select(model_.index(std::min(top, bottom), 0), model_.index(std::max(top, bottom), 0));
    }
  }
  // Also called with an empty selection, so that a command that clears still takes effect after a
  // click beside the rows.
  selectionModel()->select(selection, command);
}

QRegion OutputList::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  const QRect area = viewport()->rect();
  // Rows lie next to each other, so a range is one rectangle from its first row to its last,
  // however many rows it holds.
  for (const QItemSelectionRange& range : selection) {
    if (!range.isValid() || range.parent().isValid()) continue;
    const QRect rect(visualRect(model_.index(range.top(), 0)).topLeft(),
                     visualRect(model_.index(range.bottom(), 0)).bottomRight());
    if (area.intersects(rect)) region += rect;
  }
  return region;
}

bool OutputList::isIndexHidden(const QModelIndex&) const { return false; }

// Draws only the rows that the exposed part touches, so the cost does not grow with the length of
// the list.
void OutputList::paintEvent(QPaintEvent* event) {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  QPainter painter(viewport());
  const qint64 offset = verticalOffset();
  const RowSpan span = RowsIn(event->rect().top() + offset, event->rect().bottom() + offset);
  const QModelIndex current = currentIndex();
  const QItemSelectionModel* selections = selectionModel();
  const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
  const QStyle::State state = option.state;
  const bool enabled = (state & QStyle::State_Enabled) != 0;
  const int width = viewport()->width();
  for (int row = span.first; row <= span.last; ++row) {
    const QModelIndex index = model_.index(row, 0);
    // As laid out last: a paint never lays out.
    option.rect = RowRect(row);
    option.rect.setWidth(std::min(width, option.rect.width()));
    // The option is reused for each row, so the state starts afresh; otherwise selection or focus
    // would carry over to the rows below.
    option.state = state;
    if (selections && selections->isSelected(index)) option.state |= QStyle::State_Selected;
    if (enabled) {
      const bool itemEnabled = (model_.flags(index) & Qt::ItemIsEnabled) != 0;
      if (!itemEnabled) option.state &= ~QStyle::State_Enabled;
      option.palette.setCurrentColorGroup(itemEnabled ? QPalette::Normal : QPalette::Disabled);
    }
    if (focus && current == index) {
      option.state |= QStyle::State_HasFocus;
      if (this->state() == EditingState) option.state |= QStyle::State_Editing;
    }
    option.state.setFlag(QStyle::State_MouseOver, index == hover_);
    if (alternatingRowColors()) {
      option.features.setFlag(QStyleOptionViewItem::Alternate, (row & 1) != 0);
      // The stripe is drawn before the delegate paints over it, and without the selected state,
      // which the delegate shows itself.
      QStyleOptionViewItem background = option;
      background.state &= ~QStyle::State_Selected;
      style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &background, &painter, this);
    }
    itemDelegateForIndex(index)->paint(&painter, option, index);
  }
}

bool OutputList::viewportEvent(QEvent* event) {
  // The row under the mouse, which the general view keeps to itself.
  switch (event->type()) {
    case QEvent::HoverMove:
    // Kept as a persistent index, so it follows its row when rows are inserted and becomes invalid
    // when the model is reset.
    case QEvent::HoverEnter: hover_ = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint()); break;
    case QEvent::HoverLeave:
    case QEvent::Leave: hover_ = QPersistentModelIndex(); break;
    default: break;
  }
  return QListView::viewportEvent(event);
}

// Assistive technology hears of the row by its number, which is its place
// in the list.
void OutputList::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
#if QT_CONFIG(accessibility)
  if (QAccessible::isActive() && current.isValid() && hasFocus()) {
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(current.row());
    QAccessible::updateAccessibility(&event);
  }
#endif
  // Goes past QListView, whose own version would announce the focus a second time. The same holds
  // for selectionChanged.
  QAbstractItemView::currentChanged(current, previous);
}

void OutputList::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
#if QT_CONFIG(accessibility)
  if (QAccessible::isActive()) {
    // One row at most can be selected, so the first index is enough; an empty list yields an
    // invalid one and no event is sent.
    const QModelIndex added = selected.indexes().value(0);
    if (added.isValid()) {
      QAccessibleEvent event(this, QAccessible::SelectionAdd);
      event.setChild(added.row());
      QAccessible::updateAccessibility(&event);
    }
    const QModelIndex removed = deselected.indexes().value(0);
    if (removed.isValid()) {
      QAccessibleEvent event(this, QAccessible::SelectionRemove);
      event.setChild(removed.row());
      QAccessible::updateAccessibility(&event);
    }
  }
#endif
  QAbstractItemView::selectionChanged(selected, deselected);
}

namespace {

// What the helper thread asks the GUI thread to do, in order.
struct LineOp {
  // The index counts only for Replace and the pid only for Notify.
  enum Kind : std::uint8_t { Append, Replace, Notify } kind;
  std::size_t index;
  pid_t pid;
  std::string text;
};

// Thrown into the runner when the GUI side failed, to end the run.
struct RunAbandoned {};

// The hand-over between the two threads.
struct LineQueue {
  // The mutex guards ops and finished. The flag abandon is atomic because Push reads it before
  // taking the lock.
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<LineOp> ops;
  bool finished = false;
  std::atomic<bool> abandon{false};

  // Throwing here is how a failure on the GUI side reaches the runner: it takes effect at the
  // runner's next change or notification.
  void Push(LineOp op) {
    if (abandon.load(std::memory_order_relaxed)) throw RunAbandoned{};
    bool wasEmpty = false;
    {
      const std::lock_guard lock(mutex);
      wasEmpty = ops.empty();
      ops.push_back(std::move(op));
    }
    // The reader takes the whole list at once and does not sleep while it holds anything, so only
    // the first entry has to wake it.
    if (wasEmpty) wake.notify_one();
  }
};

// The runner's list on the helper thread: it counts locally, since only the
// run changes the real list while it lasts, and forwards every change.
class QueuedLines final : public LineList {
 public:
  QueuedLines(LineQueue& queue, std::size_t count) : queue_(queue), count_(count) {}
  std::size_t Count() const override { return count_; }
  void Append(std::string_view text) override {
    queue_.Push({LineOp::Append, 0, 0, std::string(text)});
    ++count_;
  }
  void Replace(std::size_t index, std::string_view text) override {
    queue_.Push({LineOp::Replace, index, 0, std::string(text)});
  }

 private:
  LineQueue& queue_;
  std::size_t count_;
};

}  // namespace

// Runs the runner on a helper thread and applies its changes and notifications here, so the real
// list and onLine are used on the calling thread only. The queue and results live on this stack,
// so both ways out join the worker first.
std::uint32_t OutputList::RunRedirected(const std::string& fileName, const std::string& params,
                                          LineList* lines, const LineCallback& onLine,
                                          const Runner& runner) {
  LineQueue queue;
  QueuedLines queued(queue, lines ? lines->Count() : 0);
  LineCallback forward;
  if (onLine) {
    forward = [&queue](pid_t pid, const std::string& text) {
      queue.Push({LineOp::Notify, 0, pid, text});
    };
  }
  std::uint32_t exitCode = 0;
  std::exception_ptr runError;
  std::thread worker([&] {
    try {
      // Without a list or a callback the runner gets none either, so nothing is queued for them.
      exitCode = runner(fileName, params, lines ? &queued : nullptr, forward);
    } catch (const RunAbandoned&) {
    } catch (...) {
      runError = std::current_exception();
    }
    {
      const std::lock_guard lock(queue.mutex);
      queue.finished = true;
    }
    queue.wake.notify_one();
  });

  std::vector<LineOp> batch;
  try {
    for (bool finished = false; !finished;) {
      {
        std::unique_lock lock(queue.mutex);
        const auto ready = [&] { return queue.finished || !queue.ops.empty(); };
        if (pending_) {
          // With a repaint due, the wait lasts only for the rest of the interval, so the last
          // lines show even if the program then falls silent.
          const auto wait = std::chrono::milliseconds(
              std::max<qint64>(0, kRepaintIntervalMs - sinceRepaint_.elapsed()));
          queue.wake.wait_for(lock, wait, ready);
        } else {
          queue.wake.wait(lock, ready);
        }
        batch.swap(queue.ops);
        // The worker sets finished after its last entry, so an empty batch at that point means
        // that nothing is left. A batch that still holds entries is applied first and the loop
        // goes round once more.
        finished = queue.finished && batch.empty();
      }
      for (LineOp& op : batch) {
        switch (op.kind) {
          case LineOp::Append: lines->Append(op.text); break;
          case LineOp::Replace: lines->Replace(op.index, op.text); break;
          case LineOp::Notify: onLine(op.pid, op.text); break;
        }
      }
      batch.clear();
      if (pending_ && sinceRepaint_.elapsed() >= kRepaintIntervalMs) RepaintNow();
    }
  } catch (...) {
    // Set before the join, so that a runner which still has something to report stops instead of
    // running to its end.
    queue.abandon = true;
    worker.join();
    RepaintNow();
    throw;
  }
  // After the join exitCode and runError can be read without the lock. The remaining lines are
  // shown before an error is passed on.
  worker.join();
  RepaintNow();
  if (runError) std::rethrow_exception(runError);
  return exitCode;
}

// The thread writes result and the GUI thread reads it after the join, so it needs no lock.
struct OutputList::ActiveRun {
  std::uint64_t number = 0;  // tells a late end of an earlier run from this one's
  console::RunControl control;
  std::thread thread;
  std::function<void(const RunResult&)> onEnd;
  LinesHandler onLines;
  RunResult result;
};

// The thread writes into store_, so it must be stopped and joined before the members go. Errors
// are swallowed because a destructor must not throw.
OutputList::~OutputList() {
  if (!run_) return;
  run_->onEnd = nullptr;  // nobody left to tell
  try {
    FinishRun();
  } catch (...) {
  }
}

OutputList::RunJob OutputList::Program(const std::string& fileName, const std::string& params) {
  // Copies the strings into the job, which runs later on another thread when the caller's may be
  // gone.
  return [fileName, params](LineList* lines, console::RunControl& control) {
    return console::RunRedirectedStoppable(fileName, params, lines, nullptr, control);
  };
}

OutputList::RunJob OutputList::Arguments(std::vector<std::string> argv) {
  return [argv = std::move(argv)](LineList* lines, console::RunControl& control) {
    return console::RunRedirectedArguments(argv, lines, nullptr, &control);
  };
}

// Returns at once; the job writes straight into store_, and its lines reach the views through
// PollRun.
void OutputList::StartRun(RunJob job, std::function<void(const RunResult&)> onEnd, LinesHandler onLines) {
  if (run_) throw std::logic_error("a run is already going on");
  auto run = std::make_unique<ActiveRun>();
  run->onEnd = std::move(onEnd);
  run->onLines = std::move(onLines);
  run->number = ++runsStarted_;
  ActiveRun* active = run.get();
  // Started before it is shared: the thread reports its end through the
  // event loop, which only this thread runs.
  run->thread = std::thread([this, active, number = run->number, job = std::move(job)] {
    try {
      active->result.exitCode = job(&store_, active->control);
    } catch (...) {
      active->result.error = std::current_exception();
    }
    // Queued, so EndRun runs on the list's thread. If FinishRun has closed run 1 and run 2 has
    // started, the late call of run 1 finds the number 2 and does nothing.
    QMetaObject::invokeMethod(
        this, [this, number] { if (run_ && run_->number == number) EndRun(); }, Qt::QueuedConnection);
  });
  run_ = std::move(run);
  // Naming the interval again also undoes a longer one left by an earlier run.
  pollTimer_.start(kRepaintIntervalMs);
}

// Only asks for the stop and does not wait; the end comes through the thread's queued call.
void OutputList::StopRun() noexcept {
  if (run_) run_->control.Stop();
}

void OutputList::PollRun() {
  if (!run_) return;
  try {
    QElapsedTimer cost;
    cost.start();
    const console::LineStore::Changes changes = model_.Publish();
    if (changes.first == changes.count) return;
    // The last row stays out of the tally because it may still be replaced. With 5 rows counted
    // and 11 stored, rows 5 to 9 are added and countedRows_ becomes 10.
    if (changes.count > countedRows_ + 1) {
      counted_ += model_.CountMessages(countedRows_, changes.count - 1);
      countedRows_ = changes.count - 1;
    }
    // Showing the new rows and counting their messages is kept to at most a
    // fifth of the time: should a poll ever cost more, the polls space out.
    executeDelayedItemsLayout();
    // A poll that cost 30 ms sets the interval to at least 120 ms, so 30 of 150 ms go into the
    // work.
    pollTimer_.setInterval(std::max<int>(kRepaintIntervalMs, static_cast<int>(4 * cost.elapsed())));
    if (run_->onLines) run_->onLines(changes.first, changes.count);
  } catch (...) {
    // However silent the program is, it ends now and the error shows now.
    run_->control.Stop();
    // Keeps a failing handler from being called again by the last poll in EndRun. The exception
    // ends here, so EndRun can still finish its work.
    run_->onLines = nullptr;
    ShowCurrentException();
  }
}

// Ends the run before it returns, waiting for the thread. The end that the thread has queued later
// finds the run gone.
void OutputList::FinishRun() {
  if (!run_) return;
  run_->control.Stop();
  EndRun();
}

void OutputList::EndRun() {
  if (!run_) return;
  // Joined first, so that the store is complete and the result can be read.
  run_->thread.join();
  pollTimer_.stop();
  // Takes in the lines written since the last timer poll. It must come before run_ is emptied,
  // since PollRun does nothing without a run.
  PollRun();
  // Emptied before onEnd is called, so that the handler may call Clear or StartRun, which both
  // throw while a run is set.
  std::unique_ptr<ActiveRun> run = std::move(run_);
  RepaintNow();
  run->result.stopped = run->control.StopRequested();
  if (run->onEnd) run->onEnd(run->result);
}

}  // namespace velmoran::ui
