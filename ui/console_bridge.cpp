#include "ui/console_bridge.h"

#include "base/errors.h"

namespace velmoran::ui {

#if VELMORAN_HAVE_CONSOLE
#error "adapt to the console library's header"
#else
std::uint32_t RunConsoleProgram(const std::string& fileName, const std::string&, OutputLines*,
                                const TConsoleLineEvent&) {
  throw EInOutError("Cannot run " + fileName + ": this build has no console runner");
}
#endif

}  // namespace velmoran::ui
