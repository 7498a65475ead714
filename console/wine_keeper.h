#pragma once
// A warm Wine: once Windows programs run, a Wine server stays for the Wine
// prefix while the window is open, so that later compiles do not pay Wine's
// start-up again; and Wine's own services never hold a run's output.
//
// The first Windows program of a Wine session starts the prefix's services
// (services.exe, winedevice.exe, plugplay.exe, svchost.exe, rpcss.exe,
// explorer.exe). They inherit that program's standard streams and live as
// long as the session's server: started inside a run, they would hold its
// pipe open and its output would never end. So they are started first, by a
// small Windows program of our own with its streams on /dev/null.
#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/posix.h"

namespace velmoran::console {

class RunControl;

// Whether a Wine server runs for `prefix` now: one holds the lock in its
// server folder. The prefix's files are opened without blocking; one that is
// no regular file (a FIFO) throws InOutError saying so.
bool WineServerRunning(const std::string& prefix);
// The process id of that server; 0 when none runs, -1 when one runs whose
// id the lock does not tell. Throws as WineServerRunning does.
pid_t WineServerPid(const std::string& prefix);

// Whether RunRedirected would start `fileName` through Wine (a Windows
// console program or a batch file). Refusals and missing files say no.
bool RunsThroughWine(const std::string& fileName);

// Runs a Wine tool (`wineserver -p`, `wineboot -i`...) for `prefix` with
// nothing of ours open in it and its output discarded, and waits for it:
// its exit status, or -1 when it could not be started or did not exit.
int RunWineTool(const std::vector<std::string>& args, const std::string& prefix);

// Starts a Wine session's services for `prefix` detached from every run: a
// Windows program that does nothing runs in a session of its own with its
// standard streams on /dev/null (a missing prefix is made by Wine then, which
// takes half a minute). Waits until it has ended, or until `control` is
// stopped (it then finishes on its own, and `left`, when given, gets a
// descriptor that becomes readable when it has). False when it could not be
// started or failed.
bool StartWineServices(const std::string& prefix, const RunControl* control = nullptr,
                       base::UniqueFd* left = nullptr);

// Keeps the server warm. Safe to call from any thread; a second caller
// waits for the first one's start-up, so no Windows program starts while
// Wine's services are still coming up.
class WineKeeper {
 public:
  WineKeeper() = default;
  WineKeeper(const WineKeeper&) = delete;
  WineKeeper& operator=(const WineKeeper&) = delete;
  ~WineKeeper() { Stop(); }

  // Before a run of `fileName`: when it runs through Wine, KeepWarm().
  void BeforeRun(const std::string& fileName, const RunControl* control = nullptr);
  // Makes sure a server runs for the prefix in use and stays: when there is
  // none (the first time, or the one there before has gone), starts a
  // persistent one (`wineserver -p`) and its services with
  // StartWineServices. A server that another program started is left to it;
  // the first time one is found, the services are started anyway, since
  // that server may be ending or may have none. Every call looks again.
  void KeepWarm(const RunControl* control = nullptr);
  // Ends the server KeepWarm started (`wineserver -k` for its prefix), with
  // whatever Windows programs still run in it; nothing when it started none,
  // or when the server running now is not that one (same pid and start
  // time). A session start that a stopped run left making a new prefix is
  // waited for first (at most kPrefixWaitMs), so the prefix is whole.
  void Stop() noexcept;
  static constexpr int kPrefixWaitMs = 180000;

  bool OwnsServer() const noexcept;

 private:
  mutable std::mutex mutex_;
  std::string prefix_;
  bool looked_ = false;
  bool owned_ = false;
  pid_t serverPid_ = 0;
  unsigned long long serverStart_ = 0;
  base::UniqueFd servicesLeft_;
};

}  // namespace velmoran::console
