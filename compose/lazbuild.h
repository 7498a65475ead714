#pragma once
// The lazbuild dialect: a Lazarus project (.lpi) built as Lazarus builds it,
// its required packages, build modes and defaults included. lazbuild gets
// the build mode, -B for Build All and the widget set; everything else comes
// from the .lpi, so the other options and the folder lists are disabled.
#include "compose/dialect_rules.h"

namespace velmoran::compose {

// Names "lazbuild", letter case ignored.
const DialectRules& LazbuildRules() noexcept;

}  // namespace velmoran::compose
