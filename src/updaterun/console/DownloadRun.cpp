#include "updaterun/console/DownloadRun.h"

#include "support/PrintableText.h"
#include "updaterun/console/ConsoleRun.h"
#include "updaterun/steps/DownloadStep.h"
#include "updaterun/steps/PackageIntegrity.h"
#include "updaterun/steps/UpdateFileIntegrity.h"
#include "updaterun/transfers/PackageCache.h"

#include <fmt/format.h>
#include <functional>
#include <memory>
#include <optional>

namespace updaterun {

namespace {

// The download's own state: whether the cache folder can be used (asked
// once, at the first package) and whether every package was kept.
struct TDownloadState {
    std::optional<std::string> CacheRefused;
    bool AllKept = true;
};

// The download step, for a package that can be kept in the cache: one
// that cannot is named on Err and passed over.
void FetchOrPassOver(TRunHost& Host, const std::function<void(TRunHost&)>& Fetch,
                     TDownloadState& State, std::ostream& Err) {
    TRunState& run = Host.Run();
    // A cache folder that cannot be used keeps nothing: no package is
    // fetched only to be thrown away.
    if (!State.CacheRefused) {
        State.CacheRefused.emplace();
        try {
            TPackageCache(run.Settings.DownloadCacheFolder).Open();
        } catch (const std::exception& e) {
            *State.CacheRefused = e.what();
        }
    }
    const TUpdateRow& row = run.memUpdate.Rows.front();
    const std::string& cacheRefused = *State.CacheRefused;
    const bool local = !LocalPackagePath(run, row.fURL).empty();
    if (!local && (PackageCacheName(row).empty() || !cacheRefused.empty())) {
        Err << fmt::format("renoval: the package of module type {} version {} cannot be kept "
                           "in the cache ({}); it is not downloaded now, the update run "
                           "downloads it\n",
                           row.fSubID, support::PrintableText(row.fVersion),
                           cacheRefused.empty() ? "the update list gives no sha256 for it"
                                                : support::PrintableText(cacheRefused));
        State.AllKept = false;
        return Host.PostStep(Step::Done);
    }
    try {
        Fetch(Host);
    } catch (const std::exception& e) {
        run.LastError = ErrorText(e.what());
        Host.PostStep(Step::Error, Failure::DownloadFailed);
    }
}

// The package step: the package is there; it is verified and listed.
void KeepPackage(TConsoleRun& Download, std::ostream& Out) {
    TConsoleHost& host = Download.Host;
    TRunState& run = host.Run();
    host.EndProgress();
    try {
        // An update file is checked against its own manifest when it is
        // installed; it is where it is, not in the cache.
        if (!PackageIsUpdateFile(run)) CheckPackageIntegrity(host);
    } catch (const PackageRefused& e) {
        run.LastError = ErrorText(e.what());
        return host.PostStep(Step::Error, Failure::PackageOpen);
    } catch (const std::exception& e) {
        run.LastError = ErrorText(e.what());
        return host.PostStep(Step::Error, Failure::DownloadFailed);
    }
    Out << OfferLine(*Download.Catalogue, run.memUpdate.Rows.front()) << '\n';
    host.PostStep(Step::Done, Failure::None);
}

} // namespace

CheckExit RunDownload(const std::vector<std::string>& Args, TRunSteps Steps, std::ostream& Out,
                      std::ostream& Err, bool Progress) {
    TDownloadState state;
    TConsoleRun download(std::move(Steps), TRunPlan::OffersAndDownloads, Err, Progress);
    download.Steps.DownloadUpdate = [fetch = download.Steps.DownloadUpdate, &state,
                                     &Err](TRunHost& Host) {
        FetchOrPassOver(Host, fetch, state, Err);
    };
    download.Steps.ProcessPackage = [&download, &Out](TRunHost&) { KeepPackage(download, Out); };
    if (const auto exit = download.Exec(Args)) return *exit;
    return state.AllKept ? CheckExit::UpdatesOffered : CheckExit::NotAllCacheable;
}

} // namespace updaterun
