// The model's rows: decoding, the looks by message kind, type-to-find over
// the stored bytes, and publishing the store's changes to the views.
#include "ui/output/console_line_model.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "base/text.h"

namespace velmoran::ui {

using messages::MessageKind;

// Counts the rows the views have been told of, not the store's lines. The store can be ahead until
// Publish announces the new ones; counting them earlier would break Qt's rule that rows appear
// only through beginInsertRows.
int ConsoleLineModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : published_;
}

// Remembers the last row parsed, since a view asks for colour, font and description of the same
// row in turn. Whoever changes or removes that row must set parsedRow_ to -1, as Publish and Reset
// do.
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

// The whole line, decoded through the shared buffer decoded_, which each call overwrites; the
// returned QString is a copy of its own.
QString ConsoleLineModel::DisplayText(std::size_t row) const {
  if (row >= store_.Count()) throw std::out_of_range("no such output line");
  decoded_.clear();
  store_.Read(row, row + 1, [&](std::size_t, std::string_view text) { decoder_.DecodeTo(text, decoded_); });
  return QString::fromUtf8(decoded_.data(), static_cast<qsizetype>(decoded_.size()));
}

// Like DisplayText, but a line longer than kShownBytes is cut before decoding, which bounds the
// work for a row, and ends in an ellipsis.
QString ConsoleLineModel::ShownText(std::size_t row) const {
  if (row >= store_.Count()) throw std::out_of_range("no such output line");
  bool cut = false;
  decoded_.clear();
  store_.Read(row, row + 1, [&](std::size_t, std::string_view text) {
    if (text.size() > kShownBytes) {
      // Not inside a UTF-8 sequence.
      std::size_t end = kShownBytes;
      // text[end] is the first byte dropped. While it is a continuation byte the cut moves back,
      // at most three times, to the sequence's lead byte: a three-byte character starting at
      // kShownBytes - 1 is left out whole.
      for (int back = 0; back < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back) --end;
      text = text.substr(0, end);
      cut = true;
    }
    decoder_.DecodeTo(text, decoded_);
  });
  QString shown = QString::fromUtf8(decoded_.data(), static_cast<qsizetype>(decoded_.size()));
  if (cut) shown += u'\u2026';
  return shown;
}

QVariant ConsoleLineModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= published_) return {};
  switch (role) {
    // The entries are the compiler's lines, unchanged but for decoding (and
  // but for their length, as a row shows them).
    case Qt::DisplayRole: return ShownText(static_cast<std::size_t>(index.row()));
    // Unlike the display role this gives the full line, so assistive technology also gets what the
    // row cuts off.
    case Qt::AccessibleTextRole: return DisplayText(static_cast<std::size_t>(index.row()));
    case Qt::ForegroundRole: {
      const QColor& colour = looks_[KindAt(index.row())].colour;
      return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::FontRole: {
      const MessageKind kind = KindAt(index.row());
      return kind == MessageKind::None ? QVariant() : QVariant(looks_[kind].font);
    }
    case Qt::AccessibleDescriptionRole: {
      const QString& description = looks_[KindAt(index.row())].description;
      return description.isEmpty() ? QVariant() : QVariant(description);
    }
    default: return {};
  }
}

// A row that rowShown_ rejects keeps its place in the model but can be neither selected nor made
// current by the user. Without a predicate every row keeps its usual flags.
Qt::ItemFlags ConsoleLineModel::flags(const QModelIndex& index) const {
  const Qt::ItemFlags flags = QAbstractListModel::flags(index);
  if (!index.isValid() || !rowShown_ || rowShown_(index.row())) return flags;
  return flags & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

// Answers the plain type-to-find question from the stored bytes, without making a QString of each
// row. Any other role, flag, hit count or non-ASCII text goes to Qt's general search.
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
  const auto compare = [&](std::string_view text) {
    // For the prefix "err", "Error: x" gives Yes and "Fatal" gives No at its first letter. A byte
    // from 0x80 up, met before any mismatch, gives Decode.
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
      // A run of empty lines is passed over whole: no prefix matches it.
      store_.ReadSpans(first, last, [&](std::size_t row, std::size_t, std::string_view text) {
        verdict = compare(text);
        // Returning true goes on to the next span; false ends the pass at the first row that
        // matches or needs decoding.
        if (verdict == Verdict::No) return true;
        candidate = row;
        return false;
      });
      if (!candidate) return std::nullopt;
      if (verdict == Verdict::Yes || DisplayText(*candidate).startsWith(wanted, Qt::CaseInsensitive)) return candidate;
      // The decoded candidate did not match, so a new pass starts just behind it.
      first = *candidate + 1;
    }
    return std::nullopt;
  };
  const auto rows = static_cast<std::size_t>(published_);
  const auto from = static_cast<std::size_t>(start.row());
  std::optional<std::size_t> found = search(from, rows);
  // The wrapped search stops before the start row, so no row is searched twice.
  if (!found && (flags & Qt::MatchWrap)) found = search(0, from);
  if (!found) return {};
  return {index(static_cast<int>(*found))};
}

// Rows are decoded when asked for, so a new decoder needs only a repaint. The remembered kind
// stays valid, as it is parsed from the undecoded bytes.
void ConsoleLineModel::SetDecoder(messages::OutputDecoder decoder) {
  decoder_ = std::move(decoder);
  if (published_ > 0) Q_EMIT dataChanged(index(0), index(published_ - 1), {Qt::DisplayRole});
}

void ConsoleLineModel::SetLooks(const QPalette& palette, const QFont& font) {
  looks_ = SeverityLooks::For(palette, font);
  if (published_ > 0) Q_EMIT dataChanged(index(0), index(published_ - 1));
}

// The clearing runs inside the model reset, so the views drop their indexes and never ask for rows
// that are gone. Lines added later are announced by Publish.
void ConsoleLineModel::Reset(const std::function<void()>& clear) {
  beginResetModel();
  clear();
  parsedRow_ = -1;
  published_ = 0;
  endResetModel();
}

// Tells the views what changed in the store since the last call. With 10 rows published and
// changes from 8 to a count of 15, rows 8 and 9 are reported as changed and 10 to 14 as inserted.
console::LineStore::Changes ConsoleLineModel::Publish() {
  const console::LineStore::Changes changes = store_.TakeChanges();
  if (changes.first == changes.count) return changes;
  const int first = static_cast<int>(changes.first);
  const int size = static_cast<int>(changes.count);
  // The remembered kind may belong to a line that has since been rewritten.
  if (parsedRow_ >= first) parsedRow_ = -1;
  if (first < published_) Q_EMIT dataChanged(index(first), index(published_ - 1));
  if (size > published_) {
    beginInsertRows(QModelIndex(), published_, size - 1);
    // Raised between begin and end, so rowCount agrees with the insertion when the views ask
    // again.
    published_ = size;
    endInsertRows();
  }
  return changes;
}

}  // namespace velmoran::ui
