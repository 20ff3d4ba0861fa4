/*
 * Drives an update run from a terminal, without widgets. The constructor wires host, step groups,
 * catalogue and machine together; Exec loads the settings, prepares the run, posts the first step
 * and pumps Qt events until the machine has finished. Steps talk back through the host, which
 * passes posted steps to the machine and draws the progress line. Exec returns nothing after a run
 * without failure, so the caller reads the offers from the run state and the catalogue.
 */
#include "updaterun/console/ConsoleRun.h"

#include "platform/Termination.h"
#include "support/PrintableText.h"
#include "updaterun/core/RunPreparation.h"
#include "updaterun/steps/Catalogue.h"
#include "updaterun/steps/Rollout.h"

#include <QCoreApplication>
#include <algorithm>
#include <fmt/format.h>

namespace updaterun {

namespace {

// How long one wait for the download's events may block.
constexpr int kEventWaitMs = 100;

std::string PackageFile(const std::string& Url) {
    // The query and fragment go first, because they may hold slashes themselves:
    // "a/b/pkg.zip?from=x/y" becomes "a/b/pkg.zip" and then "pkg.zip".
    std::string path = Url.substr(0, Url.find_first_of("?#"));
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A field of the listing: the texts of the update list come from outside;
// their control characters, tabs among them, are escaped.
std::string Field(const std::string& Text) {
    return support::PrintableText(Text, {"", false});
}

} // namespace

void TConsoleHost::PostStep(Step Next, Failure Code) {
    // Without a machine only one step is kept, so a second post before TakePosted replaces the
    // first.
    if (machine_)
        machine_->PostStep(Next, Code);
    else
        posted_ = {Next, Code};
}

void TConsoleHost::ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    if (machine_)
        machine_->AfterPump();
    else
        platform::ThrowIfTerminating();
}

void TConsoleHost::ReportDownloadProgress(std::int64_t Total, std::int64_t Position, double Speed,
                                          int SecondsLeft) {
    if (!progress_) return;
    std::string text = Total > 0 ? fmt::format("{} of {} KB", Position / 1024, Total / 1024)
                                 : fmt::format("{} KB", Position / 1024);
    if (Speed > 0) text += fmt::format(", {:.0f} KB/s", Speed);
    if (SecondsLeft >= 0) text += fmt::format(", {} s left", SecondsLeft);
    // Returns to the start of the line and clears it, so a shorter text leaves nothing of a longer
    // one behind.
    err_ << "\r\033[K" << text << std::flush;
    progressShown_ = true;
}

void TConsoleHost::ReportDownloadResume(std::int64_t From) {
    if (!progress_) return;
    EndProgress();
    err_ << fmt::format("renoval: the download goes on from byte {}\n", From) << std::flush;
}

void TConsoleHost::EndProgress() {
    if (!progressShown_) return;
    err_ << '\n' << std::flush;
    progressShown_ = false;
}

std::optional<std::pair<Step, Failure>> TConsoleHost::TakePosted() {
    auto posted = posted_;
    posted_.reset();
    return posted;
}

std::string FailureLine(Failure Code, const std::string& LastError) {
    std::string line = fmt::format("renoval: {}", Number(Code));
    const std::string message = FailureMessage(Code);
    if (!message.empty()) line += ": " + message;
    if (!LastError.empty()) line += ": " + LastError;
    return support::PrintableText(line, {" | ", true});
}

CheckExit ConsoleFailure(TConsoleHost& Host, Failure Code, std::ostream& Err) {
    Host.EndProgress();
    Err << FailureLine(Code, Host.Run().LastError) << '\n';
    return CheckExit::Failed;
}

// Members are built in the order the class declares them, so Host and Steps exist before Machine
// is given them; it gets the member Steps, since RunSteps has been moved from.
TConsoleRun::TConsoleRun(TRunSteps RunSteps, TRunPlan Plan, std::ostream& Err, bool Progress)
    : Host(Err, Progress), Steps(std::move(RunSteps)), Catalogue(std::make_shared<TCatalogue>()),
      Machine(Host, Steps, Plan), err_(Err) {
    InstallCatalogue(Steps, Catalogue);
    // What the console run logs stays in memory.
    Steps.LogLineWritten = nullptr;
    Host.Attach(Machine);
}

TConsoleRun::~TConsoleRun() {
    // The destructor body runs before the members are destroyed, so the hook still gets a live
    // Host, also when Exec ended in a failure.
    if (Steps.CloseInventory) Steps.CloseInventory(Host);
}

std::optional<CheckExit> TConsoleRun::Exec(const std::vector<std::string>& Args) {
    std::ostream& Err = err_;
    TRunState& run = Host.Run();
    const platform::SettingsLoad load = platform::LoadSettings(platform::DefaultSettingsPath());
    run.Settings = load.settings;
    if (load.source != platform::SettingsLoad::Source::File)
        Err << "renoval: the settings file " << load.path
            << " cannot be read; the defaults are used\n";
    for (const std::string& key : load.badValues)
        Err << "renoval: " << support::PrintableText(key)
            << " in the settings file is not valid; its default is used\n";
    // A failed stage posts the error step.
    if (Machine.Prepare(Args)) Host.PostStep(Step::LoadList, Failure::None);
    // The loop also runs after a failed Prepare, so that the machine can handle the error step and
    // reach its end.
    while (!Machine.Finished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, kEventWaitMs);
    Host.EndProgress();
    const std::optional<Failure> outcome = Machine.Outcome();
    // Tested before Failed, so that a run with nothing to install ends with its own exit and no
    // failure line.
    if (outcome == Failure::NoUpdatesNeeded) return CheckExit::NothingOffered;
    if (Machine.Failed()) return ConsoleFailure(Host, outcome.value_or(Failure::None), Err);
    return std::nullopt;
}

namespace {

std::string ListingLine(const TUpdateRow& Row, const std::string& ModuleName,
                        const std::string& Installed) {
    return fmt::format("{}\t{}\t{}\t{}\t{}\t{}", Row.fSubID, Field(ModuleName), Field(Installed),
                       Field(Row.fVersion), Row.fDate.toString("yyyy-MM-dd").toStdString(),
                       Field(PackageFile(Row.fURL)));
}

} // namespace

std::string OfferLine(const TCatalogue& Catalogue, const TUpdateRow& Row) {
    const auto offer = std::find_if(Catalogue.Offers.begin(), Catalogue.Offers.end(),
                                    [&Row](const TOffer& o) { return o.RecID == Row.RecID; });
    // A row without a matching offer still gives a line, with empty module name and installed
    // version, so the columns keep their places.
    const bool known = offer != Catalogue.Offers.end();
    return ListingLine(Row, known ? offer->ModuleName : "", known ? offer->Installed : "");
}

std::string HeldBackLine(const THeldBack& Product) {
    return ListingLine(Product.Row, Product.ModuleName, Product.Installed) + "\t" +
           HeldBackText(Product.Share);
}

} // namespace updaterun
