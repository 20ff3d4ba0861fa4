#include "updaterun/steps/DownloadStep.h"

#include "support/StringFuncs.h"
#include "updaterun/core/RunHost.h"
#include "updaterun/core/RunSteps.h"
#include "updaterun/steps/PackageIntegrity.h"
#include "updaterun/transfers/PackageCache.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace updaterun {

namespace {

// Whether a relative name stays inside the folder it is read from: not
// absolute ("/..."), no home folder ("~"), no scheme or drive (any ":"), no
// share (two leading backslashes), no ".." part (a slash and a backslash both
// end a part). One leading backslash stands for the application folder, as
// path resolution has it.
bool IsPlainRelativeName(const std::string& Name) {
    if (Name.empty() || Name[0] == '/' || Name[0] == '~') return false;
    if (Name.starts_with("\\\\") || Name.find(':') != std::string::npos) return false;
    std::size_t from = 0;
    while (from <= Name.size()) {
        const std::size_t end = std::min(Name.find_first_of("/\\", from), Name.size());
        if (Name.compare(from, end - from, "..") == 0) return false;
        from = end + 1;
    }
    return true;
}

} // namespace

// The local file a package address names, or empty when the address is to
// be downloaded. The address comes from the update server's list, so it is
// a URL, with these exceptions: the update file of the command line (the
// catalogue puts it in every row), a plain relative name of a file in the
// application folder, and, in the administrator's own local UPDATE.XML
// only, an absolute path without ".." parts (a package on a mounted medium).
// Nothing else on this machine is ever read as a package: a hostile list
// could name any file and have its digest sent out with the error report.
std::string LocalPackagePath(const TRunState& Run, const std::string& Address) {
    std::error_code ec;
    if (!Run.UpdateFile.empty() && Address == Run.UpdateFile)
        return std::filesystem::is_regular_file(Address, ec) ? Address : std::string();
    if (Run.ListIsLocal && Address.size() > 1 && Address[0] == '/' &&
        IsPlainRelativeName(Address.substr(1)))
        return std::filesystem::is_regular_file(Address, ec) ? Address : std::string();
    if (Run.AppDir.empty() || !IsPlainRelativeName(Address)) return {};
    // A regular file only: a device or a pipe would never end.
    const std::string local = support::ResolvePath(Address, Run.AppDir);
    return std::filesystem::is_regular_file(local, ec) ? local : std::string();
}

namespace {

// The most bytes the package may have: the update list's size of it when
// it gives one, never more than the [Download] MaxBytes of the settings.
std::uint64_t PackageByteLimit(const TUpdateRow& Row, const platform::RenovalSettings& Settings) {
    if (Row.fSize != 0) return std::min(Row.fSize, Settings.DownloadMaxBytes);
    return Settings.DownloadMaxBytes;
}

} // namespace

TDownloadStep::TDownloadStep() {
    Downloader.OnDone = [this] { DownloadDone(); };
    Downloader.OnError = [this] { DownloadFailed(); };
    Downloader.OnResume = [this](std::int64_t From) { DownloadResumed(From); };
    Downloader.OnProgress = [this](std::int64_t Total, std::int64_t Position) {
        if (Host_)
            Host_->ReportDownloadProgress(Total, Position, Downloader.Speed,
                                          Downloader.SecondsLeft);
    };
}

void TDownloadStep::DownloadUpdate(TRunHost& Host) {
    Host_ = &Host;
    TRunState& run = Host.Run();
    Host.AddLog("200", false);
    run.LastError.clear();
    run.PackageFile.clear();
    Scratch_.reset();
    // Set once the next step is posted, or left to the download events.
    bool handedOn = false;
    try {
        if (run.memUpdate.Rows.empty()) throw std::runtime_error("no update to install");
        const TUpdateRow& row = run.memUpdate.Rows.front();
        const std::string address = row.fURL;
        run.CurrentType = row.fSubID;
        run.CurrentVersion = row.fVersion;
        run.CurrentRequired = row.fRequired;
        run.UpdatesBegun.push_back(fmt::format("{}:{}", row.fSubID, row.fVersion));
        Host.AddLog(fmt::format("Актуализиране {} към версия: {}", row.fName, run.CurrentVersion),
                    true);
        if (address.empty()) {
            Host.AddLog("201", false);
            Host.PostStep(Step::Error, Failure::NoPackageAddress);
            return;
        }
        const std::string local = LocalPackagePath(run, address);
        if (!local.empty()) {
            Host.ProcessMessages();
            Host.AddLog("202", false);
            // Opened where it is, never copied.
            run.PackageFile = local;
            Host.ProcessMessages();
            Host.AddLog("203", false);
            handedOn = true;
            Host.PostStep(Step::Package);
        } else {
            Host.AddLog("204", false);
            handedOn = FetchPackage(Host, row, address);
        }
        Host.ProcessMessages();
        Host.AddLog("205", false);
    } catch (const std::exception& e) {
        Host.AddLog("206", false);
        run.LastError = ErrorText(e.what());
        // One step message per call: a posted step or a started download
        // already leads on.
        if (!handedOn) Host.PostStep(Step::Error, Failure::DownloadFailed);
    }
}

bool TDownloadStep::OpenCache(TRunHost& Host, const std::string& Name) {
    if (Name.empty()) {
        Host.AddLog("204:cache: not used: the update list gives no sha256 for this package", false);
        return false;
    }
    try {
        TPackageCache(Host.Run().Settings.DownloadCacheFolder).Open();
    } catch (const std::exception& e) {
        Host.AddLog(std::string("204:cache: not used: ") + e.what(), false);
        return false;
    }
    return true;
}

void TDownloadStep::PruneCache(TRunHost& Host, const std::string& Protected) {
    const platform::RenovalSettings& settings = Host.Run().Settings;
    const TPackageCache cache(settings.DownloadCacheFolder);
    for (const std::string& name : cache.Prune(ListNames_, Protected, settings.DownloadCacheKeep))
        Host.AddLog("204:cache: removed " + name, false);
}

bool TDownloadStep::FetchPackage(TRunHost& Host, const TUpdateRow& Row,
                                 const std::string& Address) {
    TRunState& run = Host.Run();
    // Every package of the list stays in the cache, those installed earlier
    // in this run too: a run that fails later needs them again.
    for (const TUpdateRow& row : run.memUpdate.Rows)
        if (const std::string name = PackageCacheName(row); !name.empty()) ListNames_.insert(name);
    CacheName_ = PackageCacheName(Row);
    if (!OpenCache(Host, CacheName_)) CacheName_.clear();
    if (!CacheName_.empty()) {
        const TPackageCache cache(run.Settings.DownloadCacheFolder);
        PruneCache(Host, CacheName_);
        PackageFile_ = cache.Path(CacheName_);
        PartFile_ = cache.PartPath(CacheName_);
        std::error_code ec;
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(PackageFile_, ec))) {
            // Used only when it is the package the list offers, as it is now.
            try {
                CheckPackageFile(Host, PackageFile_);
                cache.Touch(CacheName_);
                Host.AddLog("204:cache: using the verified package " + CacheName_, false);
                run.PackageFile = PackageFile_;
                Host.PostStep(Step::Package);
                return true;
            } catch (const PackageRefused& e) {
                Host.AddLog("204:cache: " + CacheName_ +
                                " is not used and is downloaded again: " + e.what(),
                            false);
                std::filesystem::remove(PackageFile_, ec);
            }
        }
    } else {
        Scratch_ = std::make_unique<platform::PrivateTempDir>("renoval-download");
        PackageFile_ = PartFile_ = Scratch_->Path() + "/package.7z";
    }
    Downloader.Options.MaxBytes = PackageByteLimit(Row, run.Settings);
    Downloader.Options.TotalTimeoutSeconds = run.Settings.DownloadMaxSeconds;
    Downloader.Retries = run.Settings.DownloadRetries;
    // A download that cannot start delivers no event: the step hands on
    // only once it runs.
    Downloader.Download(Address, PartFile_);
    return true;
}

void TDownloadStep::DownloadDone() {
    if (!Host_) return;
    TRunState& run = Host_->Run();
    if (!Downloader.Succeeded && !Downloader.ErrorText.empty())
        Host_->ShowInformation(ErrorText(Downloader.ErrorText), 15);
    // A complete download takes its place in the cache.
    if (PartFile_ != PackageFile_ && ::rename(PartFile_.c_str(), PackageFile_.c_str()) != 0) {
        run.LastError = ErrorText("cannot put the downloaded package in place as " + PackageFile_ +
                                  ": " + std::strerror(errno));
        Host_->PostStep(Step::Error, Failure::DownloadFailed);
        return;
    }
    run.PackageFile = PackageFile_;
    if (!CacheName_.empty()) PruneCache(*Host_, CacheName_);
    Host_->PostStep(Step::Package);
}

void TDownloadStep::DownloadResumed(std::int64_t From) {
    if (!Host_) return;
    const std::string text = DownloadResumeText(From);
    Host_->AddLog(text, true);
    Host_->ReportDownloadResume(From);
}

void TDownloadStep::DownloadFailed() {
    if (!Host_) return;
    TRunState& run = Host_->Run();
    run.LastError.clear();
    if (!Downloader.Succeeded && !Downloader.ErrorText.empty())
        run.LastError = ErrorText(Downloader.ErrorText);
    Host_->PostStep(Step::Error, Failure::DownloadFailed);
}

void InstallDownload(TRunSteps& Steps) {
    auto step = std::make_shared<TDownloadStep>();
    Steps.DownloadUpdate = [step](TRunHost& Host) { step->DownloadUpdate(Host); };
}

} // namespace updaterun
