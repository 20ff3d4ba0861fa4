/*
 * Loads the offered updates and writes one line for each on Out, while Err takes the messages. The
 * exit value tells whether the list held any rows, unless LoadOffers ends the run early with its
 * own.
 */
#include "updaterun/CheckRun.h"

#include "updaterun/Catalogue.h"
#include "updaterun/ConsoleRun.h"

#include <memory>

namespace updaterun {

CheckExit RunCheck(const std::vector<std::string>& Args, TRunSteps Steps, std::ostream& Out,
                   std::ostream& Err) {
    TConsoleHost host(Err, false);
    auto catalogue = std::make_shared<TCatalogue>();
    InstallCatalogue(Steps, catalogue);
    // Declared after Steps and host, so it is destroyed before them: the inventory is closed on
    // every return, and while an exception unwinds, with both still usable.
    struct CloseInventory {
        TRunSteps& Steps;
        TConsoleHost& Host;
        ~CloseInventory() {
            if (Steps.CloseInventory) Steps.CloseInventory(Host);
        }
    } closeInventory{Steps, host};

    if (const auto exit = LoadOffers(host, Args, Steps, Err)) return *exit;
    const TRunState& run = host.Run();
    for (const TUpdateRow& row : run.memUpdate.Rows)
        Out << OfferLine(*catalogue, row) << '\n';
    return run.memUpdate.Rows.empty() ? CheckExit::NothingOffered : CheckExit::UpdatesOffered;
}

} // namespace updaterun
