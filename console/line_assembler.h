#pragma once
// Cuts a child's output into lines the way a plain terminal does: a carriage
// return rewrites the current line, a line feed makes the next text open a
// new one.
//
// A Windows console program ends its lines with CR LF; a Linux one (such as
// fpc) with LF alone, which for it ends the line as CR LF would: that is
// the LineFeed mode. A Windows program's line is cut into entries of at most
// kMaxLine bytes; a Linux program's line is one entry however long, since a
// message cut in two can be neither read nor parsed (fpc's messages about
// generics and long paths run far past 256 bytes).
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/lines.h"

namespace velmoran::console {
class LineStore;
}

namespace velmoran::console {

enum class LineEnds : std::uint8_t {
  CarriageReturn,  // only CR delivers the line; LF alone opens the next
  LineFeed,        // LF not after CR counts as CR LF
};

class LineAssembler {
 public:
  // Longest entry in the CarriageReturn mode; longer lines continue in the
  // entries that follow.
  static constexpr std::size_t kMaxLine = 256;

  // Either of `lines` and `onLine` may be absent; `lines` must outlive this.
  LineAssembler(LineList* lines, LineCallback onLine, pid_t process = 0,
                LineEnds ends = LineEnds::CarriageReturn);

  // Takes the next bytes of output; the result does not depend on how the
  // output is cut into chunks.
  void Feed(const char* data, std::size_t size);

  // Delivers the current line: appended when a new line was started,
  // otherwise put in place of the last entry. Then the callback hears of it.
  void FlushLine();

  // The flush after the output has ended; delivers a last line without a
  // line end, or the empty entry after a final CR LF.
  void Finish() { FlushLine(); }

 private:
  void Deliver(bool append);
  // Whether the next byte starts a line of its own with nothing pending:
  // then whole lines in the input can go to the list straight from it.
  bool AtLineStart() const noexcept {
    return newLine_ && buffer_.empty() && !continued_ && !afterCarriageReturn_;
  }
  // From a line start: hands on every whole, plain line (no NUL, within
  // maxLine_) up to the first byte that needs the byte rules; returns it.
  const char* FeedWholeLines(const char* p, const char* end);
  // The byte rules: a run of text, then one line end.
  const char* FeedStep(const char* p, const char* end);
  // Hands on one whole line, or `count` empty ones, from a line start.
  void DeliverWhole(std::string_view text);
  void DeliverEmpty(std::size_t count);

  LineList* lines_;
  // `lines_` when it is a store and there is no callback: whole lines are
  // then written in batches, published once per batch.
  LineStore* store_ = nullptr;
  LineCallback onLine_;
  pid_t process_;
  LineEnds ends_;
  std::size_t maxLine_;                // kMaxLine, or no limit in the LineFeed mode
  bool afterCarriageReturn_ = false;  // the last byte fed was CR
  std::string buffer_;                // the current line's bytes so far
  bool newLine_ = true;
  // The last flush was a full entry of maxLine_ bytes and nothing has come
  // since: the rest of that line must go to an entry of its own, and a line
  // end right here ends the line already delivered.
  bool continued_ = false;
  std::string text_;  // reused for every line, so delivering allocates nothing
};

}  // namespace velmoran::console
