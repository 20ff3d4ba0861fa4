/*
 * Gets the package of the first offered update, either by reading a local file or by starting a
 * download, and tells the host the outcome by posting a step. A local file is finished within the
 * call. A download leads on through the events wired in the constructor, which reach the host
 * through the pointer kept by the latest DownloadUpdate.
 */
#include "updaterun/DownloadStep.h"

#include "support/StringFuncs.h"
#include "updaterun/RunHost.h"
#include "updaterun/RunSteps.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace updaterun {

namespace {

// The whole file, read in one piece.
std::string ReadPackageFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    // With an error code, file_size does not throw, so a missing file gets the message below like
    // one that cannot be opened.
    std::error_code ec;
    const auto size = std::filesystem::file_size(Path, ec);
    if (!in || ec) throw std::runtime_error("cannot open the package file " + Path);
    std::string data(static_cast<size_t>(size), '\0');
    // A file that became shorter after it was measured fails here, so a partial package is never
    // returned.
    if (!in.read(data.data(), static_cast<std::streamsize>(size)))
        throw std::runtime_error("cannot read the package file " + Path);
    return data;
}

// The most bytes the package may have: the update list's size of it when
// it gives one, never more than the [Download] MaxBytes of the settings.
std::uint64_t PackageByteLimit(const TUpdateRow& Row, const platform::RenovalSettings& Settings) {
    // A size of 0 means that the list gives none; without this test the limit would become 0. A
    // listed 5000 under a maximum of 2000 gives 2000.
    if (Row.fSize != 0) return std::min(Row.fSize, Settings.DownloadMaxBytes);
    return Settings.DownloadMaxBytes;
}

} // namespace

TDownloadStep::TDownloadStep() {
    // The handlers capture this, so the object must not move or die while Downloader can still
    // call them.
    Downloader.OnDone = [this] { DownloadDone(); };
    Downloader.OnError = [this] { DownloadFailed(); };
    Downloader.OnProgress = [this](std::int64_t Total, std::int64_t Position) {
        if (Host_)
            Host_->ReportDownloadProgress(Total, Position, Downloader.Speed,
                                          Downloader.SecondsLeft);
    };
}

void TDownloadStep::DownloadUpdate(TRunHost& Host) {
    // Kept for events that arrive after this call has returned, so the host must outlive the
    // download.
    Host_ = &Host;
    TRunState& run = Host.Run();
    Host.AddLog("200", false);
    run.LastError.clear();
    run.PackageData.clear();
    // Set once the next step is posted, or left to the download events.
    bool handedOn = false;
    try {
        // Caught below, where the text goes into LastError and an error step is posted.
        if (run.memUpdate.Rows.empty()) throw std::runtime_error("no update to install");
        const TUpdateRow& row = run.memUpdate.Rows.front();
        const std::string address = row.fURL;
        run.CurrentType = row.fSubID;
        run.CurrentVersion = row.fVersion;
        Host.AddLog(fmt::format("Актуализиране {} към версия: {}", row.fName, run.CurrentVersion),
                    true);
        if (address.empty()) {
            Host.AddLog("201", false);
            Host.PostStep(Step::Error, Failure::NoPackageAddress);
            return;
        }
        // A regular file only: a device or a pipe would never end.
        const std::string local = support::ResolvePath(address, run.AppDir);
        std::error_code ec;
        // With an error code this does not throw: an address that names no local file simply gives
        // false and goes to the downloader.
        if (std::filesystem::is_regular_file(local, ec)) {
            Host.ProcessMessages();
            Host.AddLog("202", false);
            run.PackageData = ReadPackageFile(local);
            Host.ProcessMessages();
            Host.AddLog("203", false);
            // Set before the post, so an exception from there on cannot cause a second step.
            handedOn = true;
            Host.PostStep(Step::Package);
        } else {
            Host.AddLog("204", false);
            // The size limit depends on the row, so it is set again before each download.
            Downloader.Options.MaxBytes = PackageByteLimit(row, run.Settings);
            Downloader.Options.TotalTimeoutSeconds = run.Settings.DownloadMaxSeconds;
            handedOn = true;
            Downloader.Download(address, run.PackageData);
        }
        Host.ProcessMessages();
        Host.AddLog("205", false);
    } catch (const std::exception& e) {
        Host.AddLog("206", false);
        run.LastError = ErrorText(e.what());
        // One step message per call: a posted step or a started download
        // already leads on.
        if (!handedOn) Host.PostStep(Step::Error, Failure::None);
    }
}

void TDownloadStep::DownloadDone() {
    if (!Host_) return;
    if (!Downloader.Succeeded && !Downloader.ErrorText.empty())
        Host_->ShowInformation(ErrorText(Downloader.ErrorText), 15);
    Host_->PostStep(Step::Package);
}

void TDownloadStep::DownloadFailed() {
    if (!Host_) return;
    TRunState& run = Host_->Run();
    // Cleared first, so an older message is not shown when the downloader gives no text.
    run.LastError.clear();
    if (!Downloader.Succeeded && !Downloader.ErrorText.empty())
        run.LastError = ErrorText(Downloader.ErrorText);
    Host_->PostStep(Step::Error, Failure::None);
}

void InstallDownload(TRunSteps& Steps) {
    auto step = std::make_shared<TDownloadStep>();
    // The lambda shares ownership of the step and keeps it alive as long as a copy of the function
    // exists. Copies of Steps therefore use the same Downloader.
    Steps.DownloadUpdate = [step](TRunHost& Host) { step->DownloadUpdate(Host); };
}

} // namespace updaterun
