#pragma once
// A warm Wine: once Windows programs run, a Wine server stays for the Wine
// prefix while the window is open, so that later compiles do not pay Wine's
// start-up again.
#include <string>
#include <vector>

namespace velmoran::console {

// Whether a Wine server runs for `prefix` now: one holds the lock in its
// server folder.
bool WineServerRunning(const std::string& prefix);

// Whether RunRedirected would start `fileName` through Wine (a Windows
// console program or a batch file). Refusals and missing files say no.
bool RunsThroughWine(const std::string& fileName);

// Runs a Wine tool (`wineserver -p`, `wineboot -i`...) for `prefix` with
// nothing of ours open in it and its output discarded, and waits for it:
// its exit status, or -1 when it could not be started or did not exit.
int RunWineTool(const std::vector<std::string>& args, const std::string& prefix);

class WineKeeper {
 public:
  WineKeeper() = default;
  WineKeeper(const WineKeeper&) = delete;
  WineKeeper& operator=(const WineKeeper&) = delete;
  ~WineKeeper() { Stop(); }

  // Before a run of `fileName`: when it runs through Wine, KeepWarm().
  void BeforeRun(const std::string& fileName);
  // Starts a persistent server (`wineserver -p`) for the prefix in use
  // unless one runs there already; only the first call looks. A server that
  // was there before is left to whoever started it.
  void KeepWarm();
  // Ends the server KeepWarm started (`wineserver -k` for its prefix), with
  // whatever Windows programs still run in it; nothing when it started none.
  void Stop() noexcept;

  bool OwnsServer() const noexcept { return owned_; }

 private:
  std::string prefix_;
  bool looked_ = false;
  bool owned_ = false;
};

}  // namespace velmoran::console
