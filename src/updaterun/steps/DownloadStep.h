#pragma once

// Getting the package of the current update (Step::Download): from the update file
// of the command line, or a file in this program's folder named by a plain
// relative address, both used where they are; else from the package cache
// when a package kept there checks out against its list entry; else over
// HTTP through the download client, whose events post the next step. A
// download goes into the cache ([Download] CacheFolder) as a partial file
// that a later try or run resumes, and is put in place when complete; a
// package the list gives no SHA-256 for is not cached and goes to a private
// folder that lasts until the next package or the end of the run. A
// download is bounded by the package's size in the update list (or
// [Download] MaxBytes) and by [Download] MaxSeconds.

#include "platform/PrivateTempDir.h"
#include "updaterun/core/MemTables.h"
#include "updaterun/transfers/HTTPClient.h"

#include <memory>
#include <set>
#include <string>

namespace updaterun {

class TRunHost;
struct TRunSteps;

class TDownloadStep {
public:
    TDownloadStep();

    // Step::Download (DownloadUpdate): posts the package step, or the error step
    // with NoPackageAddress or None, itself or through the download events.
    void DownloadUpdate(TRunHost& Host);
    // The host the download events report to (DownloadUpdate sets it).
    void Attach(TRunHost& Host) { Host_ = &Host; }

    // The download events, on the window's thread.
    void DownloadDone();
    void DownloadFailed();
    void DownloadResumed(std::int64_t From);

    THTTPClient Downloader;

private:
    // Starts the download of Address, or posts the package step when the
    // cache holds the package; true when either happened.
    bool FetchPackage(TRunHost& Host, const TUpdateRow& Row, const std::string& Address);
    // Whether the cache can hold the package Name; says why not in the log.
    bool OpenCache(TRunHost& Host, const std::string& Name);
    void PruneCache(TRunHost& Host, const std::string& Protected);

    TRunHost* Host_ = nullptr;
    // The cache name of the package being fetched (empty: not cached), the
    // file the download writes and where the package goes when complete.
    std::string CacheName_;
    std::string PartFile_;
    std::string PackageFile_;
    // The private folder of an uncached package.
    std::unique_ptr<platform::PrivateTempDir> Scratch_;
    // The cache names of every package of this run's list.
    std::set<std::string> ListNames_;
};

// Plugs Step::Download into the run; the step keeps one download client for the run.
void InstallDownload(TRunSteps& Steps);

struct TRunState;

// The local file a package address names (the update file of the command
// line, or a plain name in the application folder), or empty when the
// address is to be downloaded.
std::string LocalPackagePath(const TRunState& Run, const std::string& Address);

} // namespace updaterun
