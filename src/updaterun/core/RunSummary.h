#pragma once

// What a run that ends without a failure still leaves undone: databases of
// an updated module that were passed over (their version is not the one the
// update requires) and are still behind at the end, and a server program
// that could not be started again. The closing dialog, the log's last line
// and the success report name them; the outcome line itself.

#include "updaterun/core/RunCodes.h"
#include "updaterun/core/RunState.h"

#include <optional>
#include <string>
#include <vector>

namespace updaterun {

// How a run ended, as the last line of its log: "update failed err:" + Code
// (the error report's words), "nothing to do err:109" when no update applied,
// "update success" (the remote log line's words) without a failure.
std::string RunOutcome(std::optional<Failure> Code);

// The databases passed over that are still below the version of the update
// that passed them over, each once: "Name [Year] Ver1".
std::vector<std::string> StillPassedOver(const TRunState& Run);

// The words added to the run's outcome line and to the success report: "",
// or "; passed over N: a, b" and "; server program not started".
std::string OutcomeNotes(const std::vector<std::string>& PassedOver, const TRunState& Run);

// The lines added to the closing dialog (Bulgarian), empty when nothing is
// left undone.
std::string OutcomeDialogNotes(const std::vector<std::string>& PassedOver, const TRunState& Run);

} // namespace updaterun
