/*
 * Downloads and checks the offered updates one after another, using the rows of run.memUpdate as a
 * work queue. FetchFirst handles the front row, and RunDownload reports on it and deletes it
 * before the next round. A failed fetch ends the run at once with its own exit value, whereas a
 * package that cannot be kept only turns the final result into Failed.
 */
#include "updaterun/DownloadRun.h"

#include "support/PrintableText.h"
#include "updaterun/ConsoleRun.h"
#include "updaterun/PackageCache.h"
#include "updaterun/PackageIntegrity.h"
#include "updaterun/UpdateFileIntegrity.h"

#include <fmt/format.h>
#include <memory>

namespace updaterun {

namespace {

// Fetches the package of the first offered update and verifies it; a
// failure is written on Err and returned.
std::optional<CheckExit> FetchFirst(TConsoleHost& Host, const TRunSteps& Steps, std::ostream& Err) {
    TRunState& run = Host.Run();
    run.ClearPackage();
    try {
        Steps.DownloadUpdate(Host);
        // DownloadUpdate gives its outcome as a posted step, not as a return value, so the package
        // may be looked at only after this wait.
        const auto [step, code] = Host.WaitForPosted();
        Host.EndProgress();
        if (step == Step::Error) return ConsoleFailure(Host, code, Err);
        // An update file is checked against its own manifest when it is
        // installed; it is where it is, not in the cache.
        if (!PackageIsUpdateFile(run)) CheckPackageIntegrity(Host);
    } catch (const PackageRefused& e) {
        // A refused package is reported as PackageOpen and other exceptions as DownloadFailed, so
        // the two can be told apart.
        run.LastError = ErrorText(e.what());
        return ConsoleFailure(Host, Failure::PackageOpen, Err);
    } catch (const std::exception& e) {
        run.LastError = ErrorText(e.what());
        return ConsoleFailure(Host, Failure::DownloadFailed, Err);
    }
    return std::nullopt;
}

} // namespace

CheckExit RunDownload(const std::vector<std::string>& Args, TRunSteps Steps, std::ostream& Out,
                      std::ostream& Err, bool Progress) {
    TConsoleRun download(std::move(Steps), Err, Progress);
    if (const auto exit = download.LoadOffers(Args)) return *exit;
    TConsoleHost& host = download.Host;
    TRunState& run = host.Run();
    if (run.memUpdate.Rows.empty()) return CheckExit::NothingOffered;
    bool allKept = true;
    while (!run.memUpdate.Rows.empty()) {
        // A copy, so the row read below does not depend on what the fetch does to the list.
        const TUpdateRow row = run.memUpdate.Rows.front();
        if (const auto exit = FetchFirst(host, download.Steps, Err)) return *exit;
        const bool local = run.PackageFile == run.UpdateFile ||
                           run.PackageFile.rfind(run.AppDir, 0) == 0 ||
                           (run.ListIsLocal && run.PackageFile == row.fURL);
        if (PackageCacheName(row).empty() && !local) {
            Err << fmt::format("renoval: the update list gives no sha256 for the package of "
                               "module type {} version {}: it cannot be kept in the cache, and "
                               "the update run downloads it\n",
                               row.fSubID, support::PrintableText(row.fVersion));
            allKept = false;
        } else {
            Out << OfferLine(*download.Catalogue, row) << '\n';
        }
        // Every round that gets here must drop its row, or the loop would fetch the same package
        // again.
        run.memUpdate.DeleteFirst();
    }
    run.ClearPackage();
    return allKept ? CheckExit::UpdatesOffered : CheckExit::Failed;
}

} // namespace updaterun
