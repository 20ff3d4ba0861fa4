/*
 * Runs the step machine with the offers-only plan, then prints the rows it left in the run state,
 * followed by the products held back.
 */
#include "updaterun/console/CheckRun.h"

#include "updaterun/console/ConsoleRun.h"
#include "updaterun/steps/Catalogue.h"

namespace updaterun {

CheckExit RunCheck(const std::vector<std::string>& Args, TRunSteps Steps, std::ostream& Out,
                   std::ostream& Err) {
    TConsoleRun check(std::move(Steps), TRunPlan::Offers, Err, false);
    const auto exit = check.Exec(Args);
    // NothingOffered goes on, since the list may still hold back products that have to be printed.
    if (exit && *exit != CheckExit::NothingOffered) return *exit;
    const TRunState& run = check.Host.Run();
    for (const TUpdateRow& row : run.memUpdate.Rows)
        Out << OfferLine(*check.Catalogue, row) << '\n';
    // What the list offers to other installations first.
    for (const THeldBack& product : check.Catalogue->HeldBack)
        Out << HeldBackLine(product) << '\n';
    return run.memUpdate.Rows.empty() ? CheckExit::NothingOffered : CheckExit::UpdatesOffered;
}

} // namespace updaterun
