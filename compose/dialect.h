#pragma once
// Which compiler the composition writes for. DCC32 gets its own switches and
// Windows-style text; Free Pascal gets the fpc switches of the same meaning,
// an argument list, a command line quoted for a POSIX shell, a shell script
// and a GNU makefile.
#include <cstdint>
#include <string>
#include <string_view>

namespace velmoran::compose {

enum class Dialect : std::uint8_t { Dcc32, FreePascal };

// Free Pascal when the compiler's file name, letter case and extension
// ignored, is "fpc" or begins with "ppc"; DCC32 otherwise. Looks at the name
// only, so it is cheap and touches no file; the window calls it whenever the
// compiler path is set.
Dialect DialectForCompiler(std::string_view compilerPath) noexcept;

// The platform a Free Pascal compiler builds for by default, in the words of
// `fpc -iTO` and `fpc -iTP` ("linux", "win64"; "x86_64", "i386").
struct TargetPlatform {
  std::string os = "linux";
  std::string cpu = "x86_64";
  bool operator==(const TargetPlatform&) const = default;
};

bool IsWindowsTarget(const TargetPlatform& target) noexcept;

// Whether the value of `text` written as one word to a POSIX shell needs
// quoting; ShellQuote then wraps it in single quotes ('\'' for a quote).
std::string ShellQuote(std::string_view text);

// The batch file written by Save Batchfile: for DCC32 the command line's
// bytes alone; for Free Pascal a shell script ("#!/bin/sh", the command line,
// each ending in LF), to be given kScriptMode.
std::string BatchFileBytes(Dialect dialect, std::string_view commandLine);
inline constexpr unsigned kScriptMode = 0755;

// The program Run starts: for DCC32 the source path with ".EXE"; for Free
// Pascal the file fpc writes beside the source: the source path without its
// extension, or with ".exe" on a Windows target.
std::string RunTargetPath(Dialect dialect, const TargetPlatform& target, std::string_view sourcePath);

}  // namespace velmoran::compose
