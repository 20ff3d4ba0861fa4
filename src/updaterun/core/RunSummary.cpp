/*
 * Turns the state left at the end of a run into text for the log, the reports and the closing
 * dialog. StillPassedOver filters the run's records against memVers, and both note functions take
 * such a list from their caller, so it must be built after the last database change.
 */
#include "updaterun/core/RunSummary.h"

#include "support/StringFuncs.h"

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>

namespace updaterun {

std::string RunOutcome(std::optional<Failure> Code) {
    if (!Code) return "update success";
    // An optional holding Failure::None is not success: it would reach the last line.
    if (*Code == Failure::NoUpdatesNeeded) return "nothing to do err:109";
    return "update failed err:" + std::to_string(Number(*Code));
}

std::vector<std::string> StillPassedOver(const TRunState& Run) {
    std::vector<std::string> names;
    for (const TPassedOver& passed : Run.PassedOver) {
        const auto row = std::find_if(
            Run.memVers.Rows.begin(), Run.memVers.Rows.end(), [&passed](const TVersRow& r) {
                return r.ModuleType == passed.ModuleType && r.Directory == passed.Directory;
            });
        // The end test must come first, since row is dereferenced next. With updates 2.0 and 3.0
        // both passed over, a database now at 2.0 counts for the second only.
        if (row == Run.memVers.Rows.end() ||
            support::CompareVersion(row->Ver1, passed.Version) != -1)
            continue;
        const std::string name = fmt::format("{} [{}] {}", row->Name, row->Year, row->Ver1);
        // At 1.5 it matches both, giving one entry.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

std::string OutcomeNotes(const std::vector<std::string>& PassedOver, const TRunState& Run) {
    std::string notes;
    // The parameter, not the unfiltered Run.PassedOver.
    if (!PassedOver.empty())
        notes +=
            fmt::format("; passed over {}: {}", PassedOver.size(), fmt::join(PassedOver, ", "));
    if (!Run.NotReplaced.empty())
        notes += fmt::format("; not replaced {}: {}", Run.NotReplaced.size(),
                             fmt::join(Run.NotReplaced, ", "));
    if (!Run.ServerDown.empty()) notes += "; server program not started";
    return notes;
}

std::string OutcomeDialogNotes(const std::vector<std::string>& PassedOver, const TRunState& Run) {
    std::string notes;
    if (!PassedOver.empty())
        notes += fmt::format("\r\nПропуснати бази ({}), останали на старата си версия: {}",
                             PassedOver.size(), fmt::join(PassedOver, ", "));
    if (!Run.NotReplaced.empty())
        notes += fmt::format("\r\nНезаменени приложения ({}): {}", Run.NotReplaced.size(),
                             fmt::join(Run.NotReplaced, ", "));
    // RestartServerProgram sets this text, so it must have run before.
    if (!Run.ServerDown.empty()) notes += "\r\n" + Run.ServerDown;
    return notes;
}

} // namespace updaterun
