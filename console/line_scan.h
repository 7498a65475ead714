#pragma once
// The byte scans of the line assembler, sixteen bytes at a time where the
// machine has SSE2 (every x86-64 has), a byte at a time elsewhere: the scan
// for a line's end is most of the cost of capturing output.
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmoran::console::scan {

inline constexpr char kLineFeed = 10;
inline constexpr char kCarriageReturn = 13;

// The first CR or LF in [p, end), and also the first NUL when `nul`; end
// when there is none.
template <bool nul>
inline const char* FindLineEnd(const char* p, const char* end) noexcept {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(kCarriageReturn);
  const __m128i lf = _mm_set1_epi8(kLineFeed);
  const __m128i zero = _mm_setzero_si128();
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf));
    if constexpr (nul) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, zero));
    if (const int mask = _mm_movemask_epi8(hit); mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; p < end; ++p) {
    if (*p == kCarriageReturn || *p == kLineFeed || (nul && *p == '\0')) return p;
  }
  return end;
}

// How many empty lines start at `p`: CR LF pairs, and lone LFs when
// `lineFeedEnds`; `p` is moved past them.
inline std::size_t SkipEmptyLines(const char*& p, const char* end, bool lineFeedEnds) noexcept {
  std::size_t count = 0;
#if defined(__SSE2__)
  const __m128i pairs = _mm_set1_epi16(static_cast<short>(kCarriageReturn | (kLineFeed << 8)));
  const __m128i feeds = _mm_set1_epi8(kLineFeed);
#endif
  for (;;) {
#if defined(__SSE2__)
    if (end - p >= 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, pairs)) == 0xFFFF) {
        count += 8;
        p += 16;
        continue;
      }
      if (lineFeedEnds && _mm_movemask_epi8(_mm_cmpeq_epi8(v, feeds)) == 0xFFFF) {
        count += 16;
        p += 16;
        continue;
      }
    }
#endif
    if (end - p >= 2 && p[0] == kCarriageReturn && p[1] == kLineFeed) {
      ++count;
      p += 2;
    } else if (lineFeedEnds && p < end && *p == kLineFeed) {
      ++count;
      ++p;
    } else {
      return count;
    }
  }
}

}  // namespace velmoran::console::scan
