#pragma once
// The Free Pascal dialect of the composition; compose.cpp dispatches here.
#include <string>
#include <vector>

#include "compose/compose.h"

namespace velmoran::compose::detail {

bool FreePascalOptionApplicable(const TargetPlatform& target, Option option) noexcept;

// Everything but the target type, which is read the same in both dialects.
CommandLineComposition FreePascalCommandLine(const CompositionInput& input);

std::vector<std::string> FreePascalMakefile(const CompositionInput& input,
                                            const CommandLineComposition& commandLine);

std::string FreePascalTargetFileName(const TargetPlatform& target, TargetType targetType,
                                     std::string_view sourceName);

}  // namespace velmoran::compose::detail
