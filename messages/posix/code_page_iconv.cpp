#include <iconv.h>

#include <cerrno>

#include "messages/code_page_converter.h"

// Code pages through glibc's iconv, which knows Windows' as "CP<N>".
namespace velmoran::messages {
namespace {

class IconvConverter final : public CodePageConverter {
 public:
  explicit IconvConverter(iconv_t handle) : handle_(handle) {}
  ~IconvConverter() override { ::iconv_close(handle_); }
  void Convert(std::string_view bytes, std::string& out, bool escape) override;

 private:
  iconv_t handle_;
};

void IconvConverter::Convert(std::string_view bytes, std::string& out, bool escape) {
  out.clear();
  ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state per call
  // Any code page's character takes at most 4 bytes of UTF-8.
  out.resize(bytes.size() * 4 + 4);
  // iconv's interface is not const-correct; it only reads the input.
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  // Gives out a character held back for a combining mark that did not come.
  const auto flush = [&] {
    while (::iconv(handle_, nullptr, nullptr, &to, &toLeft) == static_cast<std::size_t>(-1) && errno == E2BIG) {
      const std::size_t used = static_cast<std::size_t>(to - out.data());
      out.resize(out.size() * 2);
      to = out.data() + used;
      toLeft = out.size() - used;
    }
  };
  while (inLeft > 0) {
    if (::iconv(handle_, &in, &inLeft, &to, &toLeft) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      // Only reachable with a code page of unusually long sequences.
      const std::size_t used = static_cast<std::size_t>(to - out.data());
      out.resize(out.size() * 2);
      to = out.data() + used;
      toLeft = out.size() - used;
      continue;
    }
    // An invalid or incomplete sequence: show what came before it, then its
    // first byte, and go on after it.
    flush();
    std::string shown;
    if (escape) {
      AppendEscape(shown, static_cast<unsigned char>(*in));
    } else {
      shown.assign(1, *in);
    }
    ++in;
    --inLeft;
    const std::size_t used = static_cast<std::size_t>(to - out.data());
    if (toLeft < shown.size()) {
      out.resize(out.size() + shown.size() + inLeft * 4 + 4);
    }
    out.replace(used, shown.size(), shown);
    to = out.data() + used + shown.size();
    toLeft = out.size() - used - shown.size();
  }
  flush();
  out.resize(static_cast<std::size_t>(to - out.data()));
}


}  // namespace

std::unique_ptr<CodePageConverter> CodePageConverter::Open(int codePage) {
  const std::string name = "CP" + std::to_string(codePage);
  const iconv_t handle = ::iconv_open("UTF-8", name.c_str());
  if (handle == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return std::make_unique<IconvConverter>(handle);
}

}  // namespace velmoran::messages
