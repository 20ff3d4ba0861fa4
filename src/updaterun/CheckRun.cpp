#include "updaterun/CheckRun.h"

#include "platform/Termination.h"
#include "support/PrintableText.h"
#include "updaterun/Catalogue.h"
#include "updaterun/CatalogueLoad.h"
#include "updaterun/RunHost.h"
#include "updaterun/RunPreparation.h"

#include <QCoreApplication>
#include <algorithm>
#include <fmt/format.h>
#include <optional>

namespace updaterun {

namespace {

// A host without widgets: the log stays in memory, dialogs are not shown,
// the posted step is kept for the check to follow.
class TCheckHost : public TRunHost {
public:
    TRunState& Run() override { return run_; }
    void AddLog(const std::string& Text, bool) override { run_.LogLines.push_back(Text); }
    void PostStep(Step Next, Failure Code) override { posted_ = {Next, Code}; }
    void ProcessMessages() override {
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        platform::ThrowIfTerminating();
    }
    void ReportExtractProgress(bool, std::int64_t) override {}
    void ReportDownloadProgress(std::int64_t, std::int64_t, double, int) override {}
    void ReportDownloadResume(std::int64_t) override {}
    void ShowInformation(const std::string&, int) override {}
    void ShowErrorMessage(const std::string&, int) override {}

    // The step the last routine posted; nothing when it posted none.
    std::optional<std::pair<Step, Failure>> TakePosted() {
        auto posted = posted_;
        posted_.reset();
        return posted;
    }

private:
    TRunState run_;
    std::optional<std::pair<Step, Failure>> posted_;
};

// The creation stages of the run up to the inventory, without the request
// to the server program and without notifications.
Failure Prepare(TCheckHost& Host, const std::vector<std::string>& Args, const TRunSteps& Steps,
                std::ostream& Err) {
    TRunState& run = Host.Run();
    const platform::SettingsLoad load = platform::LoadSettings(platform::DefaultSettingsPath());
    run.Settings = load.settings;
    if (load.source != platform::SettingsLoad::Source::File)
        Err << "renoval: the settings file " << load.path
            << " cannot be read; the defaults are used\n";
    for (const std::string& key : load.badValues)
        Err << "renoval: " << support::PrintableText(key)
            << " in the settings file is not valid; its default is used\n";
    TPrepareOptions options;
    options.Args = Args;
    return PrepareRun(Host, Steps, options);
}

std::string PackageFile(const std::string& Url) {
    std::string path = Url.substr(0, Url.find_first_of("?#"));
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A field of the listing: the texts of the update list come from outside;
// their control characters, tabs among them, are escaped.
std::string Field(const std::string& Text) {
    return support::PrintableText(Text, {"", false});
}

CheckExit Fail(TCheckHost& Host, Failure Code, std::ostream& Err) {
    std::string line = fmt::format("renoval: {}", Number(Code));
    const std::string message = FailureMessage(Code);
    if (!message.empty()) line += ": " + message;
    if (!Host.Run().LastError.empty()) line += ": " + Host.Run().LastError;
    Err << support::PrintableText(line, {" | ", true}) << '\n';
    return CheckExit::Failed;
}

} // namespace

CheckExit RunCheck(const std::vector<std::string>& Args, TRunSteps Steps, std::ostream& Out,
                   std::ostream& Err) {
    TCheckHost host;
    auto catalogue = std::make_shared<TCatalogue>();
    InstallCatalogue(Steps, catalogue);
    struct CloseInventory {
        TRunSteps& Steps;
        TCheckHost& Host;
        ~CloseInventory() {
            if (Steps.CloseInventory) Steps.CloseInventory(Host);
        }
    } closeInventory{Steps, host};

    const Failure code = Prepare(host, Args, Steps, Err);
    if (code != Failure::None) return Fail(host, code, Err);

    // Steps 1 and 0; each posts exactly one step.
    for (const Step step : {Step::LoadList, Step::ReadList}) {
        try {
            (step == Step::LoadList ? Steps.LoadUpdateList : Steps.ReadUpdateList)(host);
        } catch (const std::exception& e) {
            host.Run().LastError = ErrorText(e.what());
            return Fail(
                host,
                StageFailure(step == Step::LoadList ? FailureBase::LoadList : FailureBase::ReadList,
                             0),
                Err);
        }
        const auto posted = host.TakePosted();
        if (!posted) return Fail(host, Failure::None, Err);
        if (posted->first == Step::Error) {
            if (posted->second == Failure::NoUpdatesNeeded) return CheckExit::NothingOffered;
            return Fail(host, posted->second, Err);
        }
    }

    const TRunState& run = host.Run();
    for (const TUpdateRow& row : run.memUpdate.Rows) {
        const auto offer = std::find_if(catalogue->Offers.begin(), catalogue->Offers.end(),
                                        [&row](const TOffer& o) { return o.RecID == row.RecID; });
        const bool known = offer != catalogue->Offers.end();
        Out << fmt::format(
            "{}\t{}\t{}\t{}\t{}\t{}\n", row.fSubID, Field(known ? offer->ModuleName : ""),
            Field(known ? offer->Installed : ""), Field(row.fVersion),
            row.fDate.toString("yyyy-MM-dd").toStdString(), Field(PackageFile(row.fURL)));
    }
    return run.memUpdate.Rows.empty() ? CheckExit::NothingOffered : CheckExit::UpdatesOffered;
}

} // namespace updaterun
