#pragma once
// The macros of a Lazarus project's paths ("lib/$(TargetCPU)-$(TargetOS)"),
// expanded as the IDE expands them before it calls fpc, for the target the
// compiler builds for. Only the macros whose value is known without the IDE
// are expanded; a path with any other one has no meaning to the compiler.
#include <optional>
#include <string>
#include <string_view>

#include "compose/dialect.h"

namespace velmoran::shell {

struct LazarusMacros {
  compose::TargetPlatform target;
  // $(ProjPath): the .lpi's folder.
  std::string projectFolder;
  // $(ProjOutDir): the project's unit output folder, resolved; empty when the
  // project names none (then the macro is not expanded).
  std::string projectOutputFolder;
};

// `text` with $(TargetOS), $(TargetCPU), $(SrcOS), $(ProjPath) and
// $(ProjOutDir) replaced (names in any letter case); nullopt when it holds
// another macro or an unclosed "$(".
std::optional<std::string> ExpandLazarusMacros(std::string_view text, const LazarusMacros& macros);

}  // namespace velmoran::shell
