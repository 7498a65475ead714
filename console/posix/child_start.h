#pragma once
// Starting a child on Linux: the thread every fork happens on, and what the
// forked child does until its exec.
#include <sys/types.h>

#include <functional>

namespace velmoran::console::detail {

// Runs `fork` on the one thread that lasts as long as the program and
// returns its result, with errno as it left it.
pid_t ForkOnLastingThread(const std::function<pid_t()>& fork);

// Runs in the forked child: a process group of its own, the parent-death
// signal, default signals, /dev/null (`nullFd`) as standard input, `outFd`
// as standard output and as standard error when `standardError` (else
// /dev/null), then `folder` (unless null) and the exec. A failure writes
// errno to `errorFd` and ends the child with 127.
[[noreturn]] void ExecChild(pid_t parent, int nullFd, int outFd, int errorFd, const char* folder,
                            bool standardError, const char* path, char* const* argv,
                            char* const* envp) noexcept;

}  // namespace velmoran::console::detail
