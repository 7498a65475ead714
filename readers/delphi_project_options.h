#pragma once
// Which .dproj property becomes which of the compiler's settings: the
// evaluated properties mapped onto compose::DelphiOptions, and every other
// property the file set named for the output console.
#include <string>
#include <vector>

#include "compose/delphi_options.h"
#include "readers/msbuild_evaluation.h"

namespace velmoran::readers {

// `markers` are the configurations' marker properties ("Base", "Cfg_2");
// with the platforms (`Cfg_2_Win64`) they are structure, never listed.
// `notMapped` gets each property set that has no place, and each value
// that cannot be read ("DCC_Optimize=maybe").
compose::DelphiOptions MapDelphiProperties(const MsbuildEvaluation& evaluation,
                                           const std::vector<std::string>& markers,
                                           const std::vector<std::string>& platforms,
                                           std::vector<std::string>& notMapped);

}  // namespace velmoran::readers
