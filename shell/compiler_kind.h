#pragma once
// What kind of compiler a path names, by its file name alone: what the
// Configure page's label says and which filter Set Compiler starts with.
#include <string>
#include <string_view>

namespace velmoran::shell {

enum class CompilerKind {
  Dcc32,       // what the window writes DCC32's command line for: DCC32.EXE, any
               // other name but the two below, and none at all
  Delphi,      // another Delphi command-line compiler (dcc64.exe, dccosx ...)
  FreePascal,  // fpc or ppc*, native or a Windows one
};

CompilerKind KindOfCompiler(std::string_view compilerPath);

// The Configure page's label of the compiler box: "DCC32.EXE:" for DCC32.
std::string CompilerLabel(CompilerKind kind);

// The filter of the Set Compiler dialog that shows this compiler: 0
// DCC32.EXE, 1 Free Pascal, 2 all files.
int CompilerFilterIndex(std::string_view compilerPath);

}  // namespace velmoran::shell
