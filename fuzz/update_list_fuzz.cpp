// Reading an update list (Step::ReadList) from any XML: the run ends in one step
// message, a failure code or the next step, and never crashes.
#include "updaterun/core/RunHost.h"
#include "updaterun/steps/Catalogue.h"
#include "updaterun/steps/CatalogueRead.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Stands in for the run's host so that ReadUpdateList can work without a window or message loop.
// It owns the run state that the reader consults and reduces every posted step to a count, whether
// it reports success or failure. Each input gets a new host, so nothing carries over between
// inputs.
class FuzzHost : public updaterun::TRunHost {
public:
    updaterun::TRunState& Run() override { return run; }
    void AddLog(const std::string&, bool) override {}
    void PostStep(updaterun::Step, updaterun::Failure) override { ++posts; }
    void ProcessMessages() override {}
    void ReportExtractProgress(bool, std::int64_t) override {}
    void ReportDownloadProgress(std::int64_t, std::int64_t, double, int) override {}
    void ReportDownloadResume(std::int64_t) override {}
    void ShowInformation(const std::string&, int) override {}
    void ShowErrorMessage(const std::string&, int) override {}

    updaterun::TRunState run;
    int posts = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    FuzzHost host;
    host.run.Settings.CipherKey = "fuzz-key";
    host.run.Settings.ListFormatVersions = {"1.0"};
    for (int type = 1; type <= 2; ++type) {
        updaterun::TVersRow row;
        row.ModuleType = type;
        row.ModuleName = "Module";
        row.Ver1 = "1.0.0.0";
        host.run.memVers.Rows.push_back(row);
    }
    host.run.memVers.Open();
    updaterun::TCatalogue catalogue;
    // The load result is not checked, so malformed XML reaches the reader too.
    catalogue.List.load_buffer(Data, Size);
    updaterun::ReadUpdateList(host, catalogue);
    // Zero posts would leave the run waiting and two would advance it twice, so both abort.
    if (host.posts != 1) std::abort();
    return 0;
}
