#pragma once
// The system calls of the process layer behind one seam, so that tests can
// make any of them fail or be interrupted. Each returns what the call
// returns and leaves errno as the call does.
#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "console/lines.h"

namespace velmoran::console::detail {

class OsCalls {
 public:
  OsCalls() = default;
  OsCalls(const OsCalls&) = delete;
  OsCalls& operator=(const OsCalls&) = delete;
  virtual ~OsCalls() = default;

  virtual int Pipe(int fds[2]);  // both ends close-on-exec
  virtual int OpenNull();        // /dev/null, read-write, close-on-exec
  virtual pid_t Fork();
  virtual ssize_t Read(int fd, void* buffer, std::size_t size);
  virtual int Close(int fd);
  virtual int PidfdOpen(pid_t pid);
  virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs);
  virtual pid_t WaitPid(pid_t pid, int* status, int options);
};

OsCalls& SystemOsCalls();

// RunRedirected over the given system calls and wait limit.
std::uint32_t RunRedirectedWith(OsCalls& os, const std::string& fileName, const std::string& params,
                                LineList* lines, const TConsoleLineEvent& onLine,
                                std::chrono::milliseconds waitLimit = std::chrono::seconds(5));

}  // namespace velmoran::console::detail
