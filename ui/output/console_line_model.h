#pragma once
// The item model over the output's line store: each row one line, decoded
// for display, with the look and the spoken severity of its message kind.
//
// Each line is parsed when the view asks for it rather than stored with its
// kind, so the store stays plain bytes; the last row's result is kept, as a
// paint asks several roles of one row in a row. The rows are the store's
// entries up to the last Publish.
#include <QAbstractListModel>
#include <functional>
#include <string>
#include <string_view>

#include "console/line_store.h"
#include "messages/code_page.h"
#include "messages/message.h"
#include "ui/output/severity_look.h"

namespace velmoran::ui {

class ConsoleLineModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  ConsoleLineModel(console::LineStore& store, QObject* parent)
      : QAbstractListModel(parent), store_(store) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  // The list's type-to-find asks for the first row from `start` on that
  // starts with what was typed. For text in ASCII the rows' bytes are
  // compared as they are, without decoding each row into a string, so the
  // search takes milliseconds even over millions of lines; anything else is
  // the general search.
  QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits,
                        Qt::MatchFlags flags) const override;
  // A row the view does not show (the severity filter hides it) is neither
  // enabled nor selectable, so type-to-find and selection pass over it.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void SetRowShown(std::function<bool(int)> shown) { rowShown_ = std::move(shown); }

  // The output's code page; only the display decodes, the store keeps bytes.
  void SetDecoder(messages::OutputDecoder decoder);
  int CodePage() const noexcept { return decoder_.CodePage(); }
  // Derives the severity looks from the view's palette and font.
  void SetLooks(const QPalette& palette, const QFont& font);
  // The line at `row` decoded: what copy, type-to-find and screen readers get.
  QString DisplayText(std::size_t row) const;
  // The most bytes of a line a row lays out, however long the line (a
  // compiler may print megabytes on one): its row ends in "…" there.
  static constexpr std::size_t kShownBytes = 16384;
  // The line at `row` as its row shows it: at most kShownBytes of it.
  QString ShownText(std::size_t row) const;
  std::string Decode(std::string_view bytes) const { return decoder_.Decode(bytes); }

  // Forgets every row; the store must be emptied inside `clear`.
  void Reset(const std::function<void()>& clear);
  // Tells the views about every change of the store since the last call;
  // returns those changes.
  console::LineStore::Changes Publish();

 private:
  messages::MessageKind KindAt(int row) const;

  console::LineStore& store_;  // the model only reads it and takes its changes
  mutable messages::OutputDecoder decoder_;
  mutable std::string decoded_;  // reused between rows
  SeverityLooks looks_;
  mutable int parsedRow_ = -1;
  mutable messages::MessageKind parsedKind_ = messages::MessageKind::None;
  int published_ = 0;
  std::function<bool(int)> rowShown_;  // none: every row shows
};

}  // namespace velmoran::ui
