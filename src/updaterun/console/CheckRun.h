#pragma once

// "renoval --check": what an update run would install, without a window and
// without touching the installation. The creation stages up to the module
// inventory run (the server program is not asked to quit, no notification
// is sent), then Step::LoadList and Step::ReadList; the offered updates are printed one a line.

#include "updaterun/core/RunSteps.h"

#include <ostream>
#include <string>
#include <vector>

namespace updaterun {

// Exit codes of the check.
enum class CheckExit : int {
    NothingOffered = 0,
    Failed = 1,
    UpdatesOffered = 100,
    // --download: not every offered package can be kept in the cache (the
    // list gives no sha256 for it, or the cache folder cannot be used);
    // those are named on standard error and not downloaded, every other one
    // is in the cache and verified.
    NotAllCacheable = 101,
};

// Args: element 0 this program's full path, then the parameters without the
// switch (an update file may follow). Steps gives the inventory; the
// catalogue's hooks are the check's own. Each offered update is one line on
// Out: module type, module name, installed version, offered version, date
// (YYYY-MM-DD) and package file, separated by tabs; then each product held
// back by its rollout share, the same fields with a seventh, "held back:
// rollout N%" (the exit is then as for the offers alone). A failure is one line on
// Err with its code and message.
CheckExit RunCheck(const std::vector<std::string>& Args, TRunSteps Steps, std::ostream& Out,
                   std::ostream& Err);

} // namespace updaterun
