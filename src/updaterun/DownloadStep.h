#pragma once

// Getting the package of the current update (step 3): from the update file
// of the command line, or a file in this program's folder named by a plain
// relative address; else over HTTP through the download client, whose events
// post the next step. A download is bounded by the package's size in the
// update list (or [Download] MaxBytes) and by [Download] MaxSeconds.

#include "updaterun/HTTPClient.h"

namespace updaterun {

class TRunHost;
struct TRunSteps;

class TDownloadStep {
public:
    TDownloadStep();

    // Step 3 (DownloadUpdate): posts the package step, or the error step
    // with NoPackageAddress or None, itself or through the download events.
    void DownloadUpdate(TRunHost& Host);
    // The host the download events report to (DownloadUpdate sets it).
    void Attach(TRunHost& Host) { Host_ = &Host; }

    // The download events, on the window's thread.
    void DownloadDone();
    void DownloadFailed();

    THTTPClient Downloader;

private:
    TRunHost* Host_ = nullptr;
};

// Plugs step 3 into the run; the step keeps one download client for the run.
void InstallDownload(TRunSteps& Steps);

} // namespace updaterun
