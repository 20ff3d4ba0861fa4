#pragma once

// The commands that read and act on the installation's journal, without a
// window:
//   renoval --history [ID]        the records, newest first; one record whole
//   renoval --restore ID [--yes]  puts the installation back as it was before
//                                 the run ID
//   renoval --resolved DATABASE   a database left between versions is taken
//                                 as mended by the administrator
// Each returns the process's exit status: 0 done, 1 refused or failed.

#include "updaterun/core/RunSteps.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace updaterun {

int HistoryCommand(const std::vector<std::string>& Params, std::ostream& Out, std::ostream& Err);

int ResolvedCommand(const std::string& Database, std::ostream& Out, std::ostream& Err);

struct TRestoreOptions {
    std::string Id;
    // Proceed without asking.
    bool Yes = false;
    // Ask on In when not Yes (a terminal); else refuse.
    bool CanAsk = false;
    // The command line of the program (element 0 its path), for preparing.
    std::vector<std::string> Args;
};
int RestoreCommand(const TRestoreOptions& Options, TRunSteps Steps, std::istream& In,
                   std::ostream& Out, std::ostream& Err);

} // namespace updaterun
