#include <windows.h>

#include <algorithm>
#include <array>
#include <span>

#include "messages/code_page_converter.h"
#include "messages/windows/compositions.h"

// Code pages through Windows' own conversion, without iconv. Where glibc's
// tables and Windows' differ, glibc's results are kept, so the output reads
// the same on both systems: a byte a code page leaves undefined, which
// Windows passes on as the C1 control of the same number, is shown as an
// escape; and 1255 and 1258 compose a letter with the mark after it.
namespace velmoran::messages {
namespace {

constexpr wchar_t kNone = 0xFFFF;  // no character: the byte does not decode

class WindowsConverter final : public CodePageConverter {
 public:
  WindowsConverter(UINT codePage, const CPINFOEXW& info, DWORD flags);
  void Convert(std::string_view bytes, std::string& out, bool escape) override;

 private:
  // The character(s) of the sequence at the start of `bytes` into `units`;
  // the bytes it took, 0 when none decode.
  std::size_t DecodeOne(std::string_view bytes, std::wstring& units) const;
  // Appends the UTF-16 run, composed where the code page composes, as UTF-8.
  void Flush(std::string& out);

  UINT codePage_;
  DWORD flags_;
  std::size_t maxCharSize_;
  bool c1Undefined_;
  std::span<const windows::Composition> compositions_;
  std::array<wchar_t, 256> single_{};  // a single-byte code page's characters
  std::wstring run_;
};

WindowsConverter::WindowsConverter(UINT codePage, const CPINFOEXW& info, DWORD flags)
    : codePage_(codePage),
      flags_(flags),
      maxCharSize_(std::max<UINT>(info.MaxCharSize, 1)),
      // The ISO 8859 code pages hold the C1 controls by definition.
      c1Undefined_(codePage < 28591 || codePage > 28606) {
  if (codePage == 1255) compositions_ = windows::kHebrewCompositions;
  if (codePage == 1258) compositions_ = windows::kVietnameseCompositions;
  if (maxCharSize_ != 1) return;
  for (std::size_t byte = 0; byte < single_.size(); ++byte) {
    const char in = static_cast<char>(byte);
    wchar_t unit = kNone;
    if (::MultiByteToWideChar(codePage_, flags_, &in, 1, &unit, 1) != 1) unit = kNone;
    if (c1Undefined_ && byte >= 0x80 && unit >= 0x80 && unit <= 0x9F) unit = kNone;
    single_[byte] = unit;
  }
}

std::size_t WindowsConverter::DecodeOne(std::string_view bytes, std::wstring& units) const {
  if (maxCharSize_ == 1) {
    const wchar_t unit = single_[static_cast<unsigned char>(bytes.front())];
    if (unit == kNone) return 0;
    units.push_back(unit);
    return 1;
  }
  wchar_t decoded[4];
  const std::size_t longest = std::min(maxCharSize_, bytes.size());
  for (std::size_t n = 1; n <= longest; ++n) {
    const int got = ::MultiByteToWideChar(codePage_, flags_, bytes.data(), static_cast<int>(n), decoded, 4);
    if (got <= 0) continue;
    if (n == 1 && c1Undefined_ && static_cast<unsigned char>(bytes.front()) >= 0x80 && got == 1 &&
        decoded[0] >= 0x80 && decoded[0] <= 0x9F)
      return 0;
    units.append(decoded, static_cast<std::size_t>(got));
    return n;
  }
  return 0;
}

void WindowsConverter::Flush(std::string& out) {
  if (run_.empty()) return;
  if (!compositions_.empty()) {
    std::size_t kept = 0;
    for (const wchar_t unit : run_) {
      if (kept > 0) {
        const auto letter = static_cast<std::uint16_t>(run_[kept - 1]);
        const auto mark = static_cast<std::uint16_t>(unit);
        const auto found = std::lower_bound(
            compositions_.begin(), compositions_.end(), std::pair{letter, mark},
            [](const windows::Composition& c, const std::pair<std::uint16_t, std::uint16_t>& key) {
              return std::pair{c.letter, c.mark} < key;
            });
        if (found != compositions_.end() && found->letter == letter && found->mark == mark) {
          run_[kept - 1] = static_cast<wchar_t>(found->composed);
          continue;
        }
      }
      run_[kept++] = unit;
    }
    run_.resize(kept);
  }
  const int size = static_cast<int>(run_.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, run_.data(), size, nullptr, 0, nullptr, nullptr);
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(length));
  ::WideCharToMultiByte(CP_UTF8, 0, run_.data(), size, out.data() + at, length, nullptr, nullptr);
  run_.clear();
}

void WindowsConverter::Convert(std::string_view bytes, std::string& out, bool escape) {
  out.clear();
  run_.clear();
  if (maxCharSize_ > 1 && !bytes.empty() && bytes.size() < (1u << 28)) {
    // Most lines decode whole: one call for all of them.
    const int size = static_cast<int>(bytes.size());
    run_.resize(bytes.size());
    const int got = ::MultiByteToWideChar(codePage_, flags_, bytes.data(), size, run_.data(), size);
    run_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    const bool c1 = std::any_of(run_.begin(), run_.end(), [](wchar_t u) { return u >= 0x80 && u <= 0x9F; });
    if (got > 0 && !(c1Undefined_ && c1)) {
      Flush(out);
      return;
    }
    run_.clear();
  }
  while (!bytes.empty()) {
    const std::size_t taken = DecodeOne(bytes, run_);
    if (taken > 0) {
      bytes.remove_prefix(taken);
      continue;
    }
    // A byte that does not decode: what came before it, then the byte, and
    // on after it.
    Flush(out);
    const auto byte = static_cast<unsigned char>(bytes.front());
    if (escape) {
      AppendEscape(out, byte);
    } else {
      out += static_cast<char>(byte);
    }
    bytes.remove_prefix(1);
  }
  Flush(out);
}

}  // namespace

std::unique_ptr<CodePageConverter> CodePageConverter::Open(int codePage) {
  // 0 to 3 name the system's current code pages, not one of their own.
  if (codePage <= 3 || codePage > 0xFFFF) return nullptr;
  const auto number = static_cast<UINT>(codePage);
  CPINFOEXW info{};
  if (!::IsValidCodePage(number) || !::GetCPInfoExW(number, 0, &info)) return nullptr;
  // A few code pages (the ISO 2022 ones, UTF-7) take no flags: their
  // invalid sequences cannot be told.
  const char probe = 'a';
  wchar_t unit = 0;
  const DWORD flags =
      ::MultiByteToWideChar(number, MB_ERR_INVALID_CHARS, &probe, 1, &unit, 1) == 0 &&
              ::GetLastError() == ERROR_INVALID_FLAGS
          ? 0
          : MB_ERR_INVALID_CHARS;
  return std::make_unique<WindowsConverter>(number, info, flags);
}

}  // namespace velmoran::messages
