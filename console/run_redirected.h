#pragma once
// Runs a console program hidden, with its standard output on a pipe, and
// hands its output line by line to a list and a callback.
#include <cstdint>
#include <string>
#include <vector>

#include "console/lines.h"
#include "console/run_control.h"

namespace velmoran::console {

// The exit code reported for a child still running after the wait.
inline constexpr std::uint32_t kStillActive = 259;
// The exit code reported when the child's status cannot be had (it was
// reaped behind our back, e.g. with SIGCHLD ignored).
inline constexpr std::uint32_t kExitCodeUnknown = 0xFFFFFFFF;

// Decides how to launch `fileName` (see PlanLaunch), starts it with
// `params` split into its arguments, standard input and standard error on
// /dev/null (a program Wine runs gets WINEDEBUG=-all unless our environment
// sets WINEDEBUG), and feeds its output to a LineAssembler over `lines` and
// `onLine` (either may be absent). Returns once the output has ended and the
// child has ended or 5 seconds have passed: the exit status, 128 + N when
// signal N killed it, kStillActive when it still runs (it is reaped when it
// ends). Throws InOutError for a refused program and OsError when the
// system fails to start it; what the list or the callback throws passes on,
// after the program's process group has been killed with SIGKILL and the
// program reaped, however silent it is. Every descriptor the run opens is
// closed before it returns or throws.
std::uint32_t RunRedirected(const std::string& fileName, const std::string& params, LineList* lines,
                            const LineCallback& onLine);
// The same for a compiler: its standard error is read with its output, in
// order, on the one pipe (a linker gives its reasons there); stoppable
// through `control` from another thread (see RunControl::Stop), started in
// `folder` unless that is empty (a compiler
// in its source's folder, where relative folders mean what they mean to a
// developer standing there). A name of its own, so that RunRedirected stays
// one function that can be passed as a value.
std::uint32_t RunRedirectedStoppable(const std::string& fileName, const std::string& params, LineList* lines,
                                     const LineCallback& onLine, RunControl& control,
                                     const std::string& folder = {});
// The same compiler run for a program and its argument list as given
// (argv[0] the program): no Windows splitting, for a native compiler such as fpc, whose
// lines end with LF alone (LineEnds::LineFeed). Stoppable through `control`
// when one is given; started in `folder` unless that is empty.
std::uint32_t RunRedirectedArguments(const std::vector<std::string>& argv, LineList* lines,
                                     const LineCallback& onLine, RunControl* control = nullptr,
                                     const std::string& folder = {});

// "System Error.  Code: N." CR LF and the system's text for errno value
// `code`, without trailing blanks, control characters and full stops.
std::string OsErrorMessage(int code);
[[noreturn]] void RaiseOsError(int code);

}  // namespace velmoran::console
