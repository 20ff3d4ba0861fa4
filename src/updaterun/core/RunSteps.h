#pragma once

// Where the steps plug into the run. Each hook gets the host (RunHost.h) and
// nothing of the window; a step group keeps its own resources (connections,
// the download client, the open archive) in an object its hooks capture. An
// empty hook leaves its step to the stand-in behaviour noted with it.

#include "updaterun/core/RunCodes.h"

#include <functional>
#include <string>

namespace updaterun {

class TRunHost;

struct TRunSteps {
    // Creation stages 10 to 13: opens the module inventory and fills memVers;
    // returns Failure::None or the failing stage (LastError set on an
    // exception). Empty: memVers stays empty.
    std::function<Failure(TRunHost&)> OpenInventory;
    // Closes the inventory query (error step). Empty: nothing.
    std::function<void(TRunHost&)> CloseInventory;
    // Creation: the two server notifications. Empty: nothing is sent.
    std::function<void(TRunHost&)> SendServerNotifications;
    // Step::LoadList. Empty: posts Step::ReadList.
    std::function<void(TRunHost&)> LoadUpdateList;
    // Step::ReadList. Empty: no update list is known; posts the error step with
    // NoUpdatesNeeded.
    std::function<void(TRunHost&)> ReadUpdateList;
    // Step::Download. Empty: posts Step::Package.
    std::function<void(TRunHost&)> DownloadUpdate;
    // Step::Package. Empty: posts Step::Databases.
    std::function<void(TRunHost&)> ProcessPackage;
    // Step::Databases. Empty: posts Step::Done.
    std::function<void(TRunHost&)> UpdateDatabases;
    // Step::Start and Step::Finish: closes and releases the open package archive. Empty: nothing.
    std::function<void(TRunHost&)> ReleasePackageArchive;
    // The one-line success report and the error report to the update server.
    // Empty: nothing is sent.
    std::function<void(TRunHost&, const std::string& Text)> SendRemoteLog;
    std::function<void(TRunHost&, Failure Code, const std::string& LastError)> SendErrorReport;
    // Every line the log routine writes, after it is written (the run's log
    // file). It may return a notice that the log routine then writes as a
    // visible line of its own (empty: none). Empty: the log stays in memory
    // and on screen.
    std::function<std::string(const std::string& Line)> LogLineWritten;
    // The dialogs of the run (tests answer them). Empty: the message dialogs.
    std::function<void(const std::string& Msg, int TimeoutSeconds)> ShowInformation;
    std::function<void(const std::string& Msg, int TimeoutSeconds)> ShowErrorMessage;
};

} // namespace updaterun
