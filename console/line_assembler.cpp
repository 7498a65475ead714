#include "console/line_assembler.h"

#include <utility>

#include "console/line_scan.h"
#include "console/line_store.h"

namespace velmoran::console {

using scan::kCarriageReturn;
using scan::kLineFeed;

LineAssembler::LineAssembler(LineList* lines, LineCallback onLine, pid_t process, LineEnds ends)
    : lines_(lines),
      onLine_(std::move(onLine)),
      process_(process),
      ends_(ends),
      maxLine_(ends == LineEnds::LineFeed ? std::string::npos : kMaxLine) {
  if (!onLine_) store_ = dynamic_cast<LineStore*>(lines);
  buffer_.reserve(kMaxLine);
  text_.reserve(kMaxLine);
}

void LineAssembler::Feed(const char* data, std::size_t size) {
  // Whatever a batch holds is published however the feed ends.
  struct Publish {
    LineStore* store;
    ~Publish() {
      if (store != nullptr) store->Publish();
    }
  } publish{store_};
  const char* p = data;
  const char* const end = data + size;
  while (p < end) {
    if (AtLineStart()) {
      p = FeedWholeLines(p, end);
      if (p == end) break;
      // The byte rules read and rewrite the list's entries.
      if (store_ != nullptr) store_->Publish();
    }
    p = FeedStep(p, end);
  }
}

const char* LineAssembler::FeedWholeLines(const char* p, const char* const end) {
  const bool lineFeedEnds = ends_ == LineEnds::LineFeed;
  while (p < end) {
    if (*p == kCarriageReturn || *p == kLineFeed) {
      const std::size_t empty = scan::SkipEmptyLines(p, end, lineFeedEnds);
      if (empty == 0) return p;
      DeliverEmpty(empty);
      continue;
    }
    const std::size_t room = static_cast<std::size_t>(end - p);
    const char* const stop = room > maxLine_ ? p + maxLine_ : end;
    const char* const q = scan::FindLineEnd<true>(p, stop);
    if (q == stop || *q == '\0') return p;
    if (*q == kCarriageReturn) {
      if (end - q < 2 || q[1] != kLineFeed) return p;
      DeliverWhole({p, static_cast<std::size_t>(q - p)});
      p = q + 2;
    } else {  // a line feed
      if (!lineFeedEnds) return p;
      DeliverWhole({p, static_cast<std::size_t>(q - p)});
      p = q + 1;
    }
  }
  return p;
}

void LineAssembler::DeliverWhole(std::string_view text) {
  if (store_ != nullptr) {
    store_->AppendUnpublished(text);
    return;
  }
  if (lines_ != nullptr) lines_->Append(text);
  if (onLine_) {
    text_.assign(text);
    onLine_(process_, text_);
  }
}

void LineAssembler::DeliverEmpty(std::size_t count) {
  if (store_ != nullptr) {
    store_->AppendEmptyUnpublished(count);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) DeliverWhole({});
}

const char* LineAssembler::FeedStep(const char* p, const char* const end) {
  // Copy the run of text bytes up to the next line end or a full line.
  const std::size_t room = maxLine_ - buffer_.size();
  const char* const stop = (static_cast<std::size_t>(end - p) > room) ? p + room : end;
  const char* const q = scan::FindLineEnd<false>(p, stop);
  if (q != p) {
    afterCarriageReturn_ = false;
    buffer_.append(p, static_cast<std::size_t>(q - p));
    p = q;
    if (buffer_.size() == maxLine_) {
      Deliver(true);
      continued_ = true;
      return p;
    }
  }
  if (p == end) return p;
  if (*p == kLineFeed) {
    if (ends_ == LineEnds::LineFeed && !afterCarriageReturn_) FlushLine();
    newLine_ = true;
    afterCarriageReturn_ = false;
  } else if (*p == kCarriageReturn) {
    FlushLine();
    afterCarriageReturn_ = true;
  }
  return p + 1;
}

void LineAssembler::FlushLine() {
  if (continued_ && buffer_.empty()) {
    // The line ended exactly at a full entry, which is delivered already. A
    // line feed that came after that entry still opens a new line, as it
    // would after a line ended by this carriage return.
    continued_ = false;
    return;
  }
  Deliver(newLine_ || continued_);
}

void LineAssembler::Deliver(bool append) {
  // A NUL byte ends the text, as it would end a C string.
  const std::size_t nul = buffer_.find('\0');
  const std::size_t size = nul == std::string::npos ? buffer_.size() : nul;
  newLine_ = false;
  continued_ = false;
  const std::string_view text(buffer_.data(), size);
  // The line is spent whatever the list or the callback throws.
  struct Spend {
    std::string& line;
    ~Spend() { line.clear(); }
  } spend{buffer_};
  if (lines_ != nullptr) {
    // The first delivery always appends, so the count is needed only to
    // rewrite the last entry.
    const std::size_t count = append ? 0 : lines_->Count();
    if (count == 0) {
      lines_->Append(text);
    } else {
      lines_->Replace(count - 1, text);
    }
  }
  if (onLine_) {
    text_.assign(text);
    onLine_(process_, text_);
  }
}

}  // namespace velmoran::console
