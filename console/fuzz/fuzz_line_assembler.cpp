// Checks the line assembler on arbitrary output: the result must not depend
// on how the bytes are cut into reads, must match a byte-at-a-time reading
// of the rules, no entry may exceed 256 bytes, and no byte of a line ended
// by CR LF may be lost, however long the line. The arena store, which can
// replace only its last entry, must end up with the same entries. In the
// LineFeed mode (a native compiler's output) the same holds except that a
// line is never cut, and the output reads as the rules, uncut, read it with
// every LF not after a CR written as CR LF.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/line_assembler.h"
#include "console/line_store.h"

using namespace velmoran::console;

namespace {

struct Result {
  std::vector<std::string> entries;
  std::vector<std::string> heard;
  bool operator==(const Result&) const = default;
};

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "line assembler: %s\n", what);
    std::abort();
  }
}

// Feeds `bytes` in reads whose sizes come from `cuts` (1 to 256 bytes each).
Result Assemble(const std::string& bytes, const std::string& cuts, LineEnds ends = LineEnds::CarriageReturn) {
  Result r;
  VectorLineList list;
  // One store for all inputs, each input's entries after the last one's:
  // a fresh store per input would spend the run on its 2 MiB chunks.
  static LineStore store;
  if (store.Count() > 100000) store.Clear();
  const std::size_t first = store.Count();
  LineAssembler assembler(&list, [&](pid_t, const std::string& text) { r.heard.push_back(text); }, 0, ends);
  // Throws, and so aborts the fuzzer, should the assembler ever replace an
  // entry other than the last.
  LineAssembler intoStore(&store, {}, 0, ends);
  std::size_t at = 0;
  std::size_t k = 0;
  while (at < bytes.size()) {
    const std::size_t step = cuts.empty() ? bytes.size() : 1 + static_cast<unsigned char>(cuts[k++ % cuts.size()]);
    const std::size_t n = std::min(step, bytes.size() - at);
    assembler.Feed(bytes.data() + at, n);
    intoStore.Feed(bytes.data() + at, n);
    at += n;
  }
  assembler.Finish();
  intoStore.Finish();
  std::vector<std::string> stored;
  store.Read(first, store.Count(), [&](std::size_t, std::string_view text) { stored.emplace_back(text); });
  Check(stored == list.lines, "the arena store differs from the plain list");
  r.entries = std::move(list.lines);
  return r;
}

// The rules one byte at a time; `maxLine` is the longest entry (0: lines
// are never cut).
Result Reference(const std::string& bytes, LineEnds ends = LineEnds::CarriageReturn,
                 std::size_t maxLine = LineAssembler::kMaxLine) {
  Result r;
  std::string line;
  bool newLine = true;
  bool continued = false;
  bool afterCarriageReturn = false;
  auto deliver = [&](bool append) {
    const std::string text = line.substr(0, line.find('\0'));
    if (append || r.entries.empty()) {
      r.entries.push_back(text);
    } else {
      r.entries.back() = text;
    }
    r.heard.push_back(text);
    line.clear();
    newLine = false;
    continued = false;
  };
  auto flush = [&] {
    if (continued && line.empty()) {
      continued = false;
    } else {
      deliver(newLine || continued);
    }
  };
  for (const char c : bytes) {
    if (c == '\n') {
      if (ends == LineEnds::LineFeed && !afterCarriageReturn) flush();
      newLine = true;
    } else if (c == '\r') {
      flush();
    } else {
      line.push_back(c);
      if (line.size() == maxLine) {
        deliver(true);
        continued = true;
      }
    }
    afterCarriageReturn = c == '\r';
  }
  flush();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first bytes choose the read sizes, the rest is the output.
  const std::size_t cutBytes = size == 0 ? 0 : std::min<std::size_t>(data[0] % 8, size - 1);
  const std::string cuts(reinterpret_cast<const char*>(data) + (size == 0 ? 0 : 1), cutBytes);
  const std::string output(reinterpret_cast<const char*>(data) + (size == 0 ? 0 : 1 + cutBytes),
                           size == 0 ? 0 : size - 1 - cutBytes);

  const Result whole = Assemble(output, "");
  Check(Assemble(output, cuts) == whole, "the result depends on the read sizes");
  Check(Reference(output) == whole, "differs from the byte-at-a-time rules");
  for (const std::string& e : whole.entries) Check(e.size() <= LineAssembler::kMaxLine, "entry over 256 bytes");

  // The same text as lines ended by CR LF: each line comes back whole, in
  // entries of at most 256 bytes, followed by the one empty entry.
  std::vector<std::string> lines(1);
  for (const char c : output) {
    if (c == '\n') {
      lines.emplace_back();
    } else if (c != '\r' && c != '\0') {
      lines.back().push_back(c);
    }
  }
  std::string crlf;
  std::vector<std::string> expected;
  for (const std::string& line : lines) {
    crlf += line + "\r\n";
    std::size_t at = 0;
    do {
      expected.push_back(line.substr(at, LineAssembler::kMaxLine));
      at += LineAssembler::kMaxLine;
    } while (at < line.size());
  }
  expected.emplace_back();
  Check(Assemble(crlf, cuts).entries == expected, "a CR LF line lost bytes");

  // A native compiler's output.
  const Result native = Assemble(output, "", LineEnds::LineFeed);
  Check(Assemble(output, cuts, LineEnds::LineFeed) == native, "the LineFeed result depends on the read sizes");
  Check(Reference(output, LineEnds::LineFeed, 0) == native, "LineFeed differs from the byte-at-a-time rules");
  // Without CRs and NULs, each LF-ended line is one entry, whole.
  if (output.find_first_of(std::string("\r\0", 2)) == std::string::npos) {
    std::vector<std::string> whole(1);
    for (const char c : output) {
      if (c == '\n') {
        whole.emplace_back();
      } else {
        whole.back().push_back(c);
      }
    }
    Check(native.entries == whole, "a LineFeed line was cut");
  }
  std::string lonesAsCrLf;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] == '\n' && (i == 0 || output[i - 1] != '\r')) lonesAsCrLf += '\r';
    lonesAsCrLf += output[i];
  }
  Check(Reference(lonesAsCrLf, LineEnds::CarriageReturn, 0) == native, "LineFeed differs from the output with CR LF");
  return 0;
}
