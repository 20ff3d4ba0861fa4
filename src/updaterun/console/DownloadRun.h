#pragma once

// "renoval --download": the packages of what an update run would install,
// fetched into the package cache ahead of the run, so that the run itself
// (and the time the server program is stopped) no longer waits for the
// network. Like the check: no window, no dialog, no notification, the server
// program untouched.

#include "updaterun/console/CheckRun.h"
#include "updaterun/core/RunSteps.h"

#include <ostream>
#include <string>
#include <vector>

namespace updaterun {

// Args as for RunCheck; Steps gives the inventory and the download step.
// Each package is downloaded into the cache (or found there) and verified as
// the run will verify it: its SHA-256 against the list, its signature when
// the settings hold the maker's key. One line on Out per package in the
// cache, as the check lists it. Exit: NothingOffered when no update is
// offered, UpdatesOffered (100) when every offered package is in the cache
// and verified, Failed with the code and text on Err otherwise (a package
// the list gives no SHA-256 for cannot be kept in the cache). With Progress,
// the transfer's progress is shown on Err.
CheckExit RunDownload(const std::vector<std::string>& Args, TRunSteps Steps, std::ostream& Out,
                      std::ostream& Err, bool Progress);

} // namespace updaterun
