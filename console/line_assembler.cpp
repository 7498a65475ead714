#include "console/line_assembler.h"

#include <utility>

namespace velmoran::console {

namespace {
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
}  // namespace

LineAssembler::LineAssembler(LineList* lines, LineCallback onLine, pid_t process, LineEnds ends)
    : lines_(lines),
      onLine_(std::move(onLine)),
      process_(process),
      ends_(ends),
      maxLine_(ends == LineEnds::LineFeed ? std::string::npos : kMaxLine) {
  buffer_.reserve(kMaxLine);
  text_.reserve(kMaxLine);
}

void LineAssembler::Feed(const char* data, std::size_t size) {
  const char* p = data;
  const char* const end = data + size;
  while (p < end) {
    // Copy the run of text bytes up to the next line end or a full line.
    const std::size_t room = maxLine_ - buffer_.size();
    const char* const stop = (static_cast<std::size_t>(end - p) > room) ? p + room : end;
    const char* q = p;
    while (q < stop && *q != kCarriageReturn && *q != kLineFeed) ++q;
    if (q != p) {
      afterCarriageReturn_ = false;
      buffer_.append(p, static_cast<std::size_t>(q - p));
      p = q;
      if (buffer_.size() == maxLine_) {
        Deliver(true);
        continued_ = true;
        continue;
      }
    }
    if (p == end) break;
    if (*p == kLineFeed) {
      if (ends_ == LineEnds::LineFeed && !afterCarriageReturn_) FlushLine();
      newLine_ = true;
      afterCarriageReturn_ = false;
    } else if (*p == kCarriageReturn) {
      FlushLine();
      afterCarriageReturn_ = true;
    }
    ++p;
  }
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
