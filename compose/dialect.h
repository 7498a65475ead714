#pragma once
// Which compiler the composition writes for, and the platform a Free Pascal
// compiler builds for. Names only: each dialect's rules live in a module of
// its own behind DialectRules (compose/dialect_rules.h), and compose.cpp
// chooses among them.
#include <cstdint>
#include <string>

namespace velmoran::compose {

// DCC32 gets its own switches and Windows-style text; Free Pascal gets the
// fpc switches of the same meaning, an argument list, a command line quoted
// for a POSIX shell, a shell script and a GNU makefile; Lazbuild builds a
// Lazarus project (.lpi) as Lazarus builds it, with the same kinds of text.
enum class Dialect : std::uint8_t { Dcc32, FreePascal, Lazbuild };

// The platform a Free Pascal compiler builds for by default, in the words of
// `fpc -iTO` and `fpc -iTP` ("linux", "win64"; "x86_64", "i386").
struct TargetPlatform {
  std::string os = "linux";
  std::string cpu = "x86_64";
  bool operator==(const TargetPlatform&) const = default;
};

}  // namespace velmoran::compose
