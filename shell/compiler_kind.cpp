/*
 * Sorts a compiler path into a kind by its file name, and derives the label and the dialog's
 * filter from that.
 */
#include "shell/compiler_kind.h"

#include "base/text.h"
#include "compose/compose.h"
#include "compose/paths.h"

namespace velmoran::shell {

CompilerKind KindOfCompiler(std::string_view compilerPath) {
  const std::string_view name = compose::FileNamePart(compilerPath);
  if (name.empty() || base::EqualsNoCase(name, "DCC32.EXE") || base::EqualsNoCase(name, "DCC32")) return CompilerKind::Dcc32;
  if (compose::DialectForCompiler(compilerPath) == compose::Dialect::FreePascal) return CompilerKind::FreePascal;
  // "dcc64.exe" passes, while a bare "dcc" falls through to Dcc32. DCC32 itself must be tested
  // earlier, since it has this prefix too.
  if (name.size() > 3 && base::EqualsNoCase(name.substr(0, 3), "dcc")) return CompilerKind::Delphi;
  return CompilerKind::Dcc32;
}

std::string CompilerLabel(CompilerKind kind) {
  switch (kind) {
    case CompilerKind::Dcc32:
      return "DCC32.EXE:";
    case CompilerKind::Delphi:
      return "Delphi compiler:";
    case CompilerKind::FreePascal:
      return "Free Pascal compiler:";
  }
  return "DCC32.EXE:";
}

int CompilerFilterIndex(std::string_view compilerPath) {
  const std::string_view name = compose::FileNamePart(compilerPath);
  // "DCC32" without the extension gets 2, as the first filter wouldn't show it.
  if (name.empty() || base::EqualsNoCase(name, "DCC32.EXE")) return 0;
  return KindOfCompiler(compilerPath) == CompilerKind::FreePascal ? 1 : 2;
}

}  // namespace velmoran::shell
