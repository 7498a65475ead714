#pragma once
// Recognises the messages of the compilers in their output lines: DCC32's
// `File.pas(12) Error: E2003 text` (and its older `[Error] File.pas(12): text`,
// the IDE's `[dcc32 Error] File.pas(12): E2003 text`, MSBuild's
// `File.pas(12): error E2003: text [Project.dproj]`) and Free Pascal's
// `File.pas(12,5) Error: text`, with or without a location.
// Pure and allocation-free: it runs on every output line.
#include <cstdint>
#include <string_view>

namespace velmoran::messages {

enum class MessageKind : std::uint8_t { None, Error, Fatal, Warning, Hint, Note };

// The parts of one recognised message. Every view points into the line that
// was parsed and lives as long as it; offsets follow as `view.data() -
// line.data()`. Nothing is set when `kind` is MessageKind::None.
struct Message {
  MessageKind kind = MessageKind::None;
  std::string_view file;     // as printed: relative, absolute, with spaces; empty when absent
  std::uint32_t line = 0;    // 0 when the message has no location
  std::uint32_t column = 0;  // 0 when absent (DCC32 never prints one)
  std::string_view code;     // DCC32's "E2003" or Free Pascal's "5000" of -vq; empty when absent
  std::string_view text;     // what follows the severity and the code, up to the end of the line
};

// The message in `line` (one output line without its line end), or a
// Message of kind None for every other line: banners, "Compiling x",
// "42 lines compiled", and DCC32's progress lines such as `Hello.dpr(20)`,
// which carry a location but no severity. A line number or column too large
// for 32 bits makes the line no message.
Message ParseMessage(std::string_view line) noexcept;

// False for a line in which ParseMessage surely finds no message: one that
// starts with no severity word and no '[' and holds no ')'. A quick look
// for passes over every line of a long output.
bool MayBeMessage(std::string_view line) noexcept;

// The file of Free Pascal's "Compiling <file>" line (with or without the
// "(3104) " that -vq puts first), as printed: relative to the folder the
// compiler ran in, or whole. Empty for every other line, "Compiling
// resource <file>" included, which names no Pascal file.
std::string_view CompiledFile(std::string_view line) noexcept;

}  // namespace velmoran::messages
