#pragma once
// What a Pascal source builds, read from its first word as the compiler
// reads it: "program", "library" or "unit" after any comments and blanks.
#include <optional>
#include <string_view>

#include "compose/compose.h"

namespace velmoran::compose {

// Program, Dll (a library) or Unit from the source's first word, letter case
// ignored; a source without such a word is a program to fpc. Nothing when
// the text ends inside a leading comment.
std::optional<TargetType> TargetTypeOfSource(std::string_view text) noexcept;

}  // namespace velmoran::compose
