#pragma once
// The settings of a Delphi .dof that no mapping reads: everything that is
// neither one of the keys the import takes nor Delphi's own default, so that
// the import can list it instead of dropping it.
#include <string>
#include <string_view>
#include <vector>

namespace velmoran::shell {

// "Section/Key=value" for each key of `dof`, in the file's order, that the
// import does not read and that holds more than Delphi writes for a new
// project (an empty value, the compiler's default switch, the IDE's own
// sections such as its history lists and file version are not settings).
std::vector<std::string> UnreadDofSettings(std::string_view dof);

}  // namespace velmoran::shell
