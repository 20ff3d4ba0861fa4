#pragma once

// Preparing a run, without a window: the application folder and the update
// file of the command line, this program's version, the server folder, the
// server program, the client library and the statement level its version
// allows, the 7-Zip program, the server program's configuration file and the
// system database it names, the list address and the module inventory. The
// window's creation, "--check" and "--download" all prepare through here, so
// that they find the same installation and fail with the same codes.

#include "updaterun/core/RunCodes.h"

#include <string>
#include <vector>

namespace updaterun {

class TRunHost;
struct TRunSteps;

struct TPrepareOptions {
    // The command line, element 0 the full path of this program; element 1,
    // when there is one, the update file.
    std::vector<std::string> Args;
    // A run that changes the installation: this program's folder is recorded
    // in the registry store, the running server program is asked to quit and
    // the server notifications are sent. Without it the installation is only
    // looked at.
    bool ChangesInstallation = false;
};

// The build's version with four parts ("0.1.0" → "0.1.0.0").
std::string OwnVersion();

// The update file of the command line (Arg) as found in the application
// folder AppDir or else in the current folder; empty when it is in neither.
std::string FindUpdateFile(const std::string& Arg, const std::string& AppDir);

// Prepares the run in Host.Run(), whose settings are loaded already. Returns
// Failure::None when the run can start, else the stage that stopped it (an
// exception keeps the stage reached, its text in LastError).
Failure PrepareRun(TRunHost& Host, const TRunSteps& Steps, const TPrepareOptions& Options);

} // namespace updaterun
