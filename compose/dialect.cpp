/*
 * Picks the dialect from the compiler's file name, and shapes text to suit a dialect or target:
 * words quoted for a POSIX shell, the batch file's bytes and the path of the program to run. Dcc32
 * is the fallback for compiler names not recognised as Free Pascal's.
 */
#include "compose/dialect.h"

#include <algorithm>
#include <cctype>

#include "base/text.h"
#include "compose/paths.h"

namespace velmoran::compose {
namespace {

using base::EqualsNoCase;

// Characters a POSIX shell takes literally in an unquoted word.
bool IsShellPlain(char c) noexcept {
  // isalnum is undefined for most negative values, hence the cast.
  return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
         std::string_view("%+,-./:@_").find(c) != std::string_view::npos;
}

}  // namespace

Dialect DialectForCompiler(std::string_view compilerPath) noexcept {
  std::string_view name = FileNamePart(compilerPath);
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  // ppcx64.exe, already cut to ppcx64, matches by its first three letters.
  if (EqualsNoCase(name, "fpc") || (name.size() >= 3 && EqualsNoCase(name.substr(0, 3), "ppc"))) {
    return Dialect::FreePascal;
  }
  return Dialect::Dcc32;
}

bool IsWindowsTarget(const TargetPlatform& target) noexcept {
  return EqualsNoCase(target.os, "win32") || EqualsNoCase(target.os, "win64") ||
         EqualsNoCase(target.os, "wince");
}

std::string ShellQuote(std::string_view text) {
  // Empty text must be quoted too, as '', or the shell would see no word at all.
  if (!text.empty() && std::all_of(text.begin(), text.end(), IsShellPlain)) return std::string(text);
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  for (const char c : text) {
    if (c == '\'') {
      // A single quote can't stand inside single quotes, so the quoting is closed, an escaped
      // quote added and the quoting reopened: it's gives 'it'\''s'.
      quoted += R"('\'')";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

std::string BatchFileBytes(Dialect dialect, std::string_view commandLine) {
  if (dialect == Dialect::Dcc32) return std::string(commandLine);
  std::string script = "#!/bin/sh\n";
  script.append(commandLine);
  script += '\n';
  return script;
}

std::string RunTargetPath(Dialect dialect, const TargetPlatform& target, std::string_view sourcePath) {
  if (dialect == Dialect::Dcc32) return ChangeFileExt(sourcePath, ".EXE");
  return ChangeFileExt(sourcePath, IsWindowsTarget(target) ? ".exe" : "");
}

}  // namespace velmoran::compose
