/*
 * Keeps one process-wide argument list and answers questions about it. SetCmdLine fills the list
 * behind Args(), and the lookups without a list parameter read it, so they see no parameters until
 * it has run. The list is replaced without any locking. UnknownParam works on a list handed to it
 * and reuses the switch matching of FindCmdLineParam, so both accept the same spellings.
 */
#include "startup/CmdLine.h"

#include "support/StringFuncs.h"

#include <QString>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace startup {

namespace {

// The words of the program's own command line.
constexpr const char* kSwitches[] = {"regonly", "systemwide", "quit"};

std::vector<std::string>& Args() {
    static std::vector<std::string> args;
    return args;
}

} // namespace

std::string ExecutablePath() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

void SetCmdLine(int argc, const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    std::string exe = ExecutablePath();
    if (exe.empty() && !args.empty()) {
        std::error_code ec;
        exe = std::filesystem::absolute(args[0], ec).string();
    }
    // With argc 0 the list is still empty, and element 0 must exist before it is assigned.
    if (args.empty()) args.emplace_back();
    args[0] = exe;
    Args() = std::move(args);
}

void SetCmdLine(std::vector<std::string> args) {
    Args() = std::move(args);
}

int ParamCount() {
    // Element 0 is not counted; the empty case is separate so that it gives 0 and not -1.
    return Args().empty() ? 0 : static_cast<int>(Args().size()) - 1;
}

std::string ParamStr(int Index) {
    // Before SetCmdLine has run, element 0 can still be answered from the system.
    if (Index == 0 && Args().empty()) return ExecutablePath();
    if (Index < 0 || Index >= static_cast<int>(Args().size())) return {};
    return Args()[Index];
}

bool FindCmdLineParam(const std::vector<std::string>& Args, const std::string& Switch,
                      const std::string& Chars, bool IgnoreCase) {
    const std::string chars = Chars.empty() ? std::string("-/") : Chars;
    const QString wanted = QString::fromStdString(Switch);
    for (size_t i = 1; i < Args.size(); ++i) {
        std::string param = Args[i];
        if (param.empty()) continue;
        // Drops one character at most: "-quit" becomes "quit" and matches, while "--quit" becomes
        // "-quit" and does not.
        if (chars.find(param.front()) != std::string::npos) param.erase(0, 1);
        if (param.empty()) continue;
        const Qt::CaseSensitivity cs = IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (QString::fromStdString(param).compare(wanted, cs) == 0) return true;
    }
    return false;
}

std::optional<std::string> UnknownParam(const std::vector<std::string>& Args,
                                        const std::vector<std::string>& Options,
                                        const std::string& AppDir) {
    // The console switches (Options) are taken out of the command line
    // before the run reads it: the update file is the first of the others.
    std::size_t position = 0;
    for (std::size_t i = 1; i < Args.size(); ++i) {
        const std::string& param = Args[i];
        if (std::find(Options.begin(), Options.end(), param) != Options.end()) continue;
        // Listed options do not advance the position but the switches do. After a listed option a
        // file still has position 1; in "quit a.vxr" the file has position 2 and is returned as
        // unknown.
        ++position;
        // The empty first element stands for the program, since the search starts at index 1.
        const std::vector<std::string> one = {std::string(), param};
        const bool isSwitch =
            std::any_of(std::begin(kSwitches), std::end(kSwitches), [&one](const char* Switch) {
                return FindCmdLineParam(one, Switch, "", true);
            });
        if (isSwitch) continue;
        // The update file: the first parameter, a file that is there. A
        // misspelt switch is never one.
        std::error_code ec;
        // An empty parameter is no file, so it is returned as an empty string, which differs from
        // nullopt.
        const bool file =
            !param.empty() && param.front() != '-' &&
            (std::filesystem::is_regular_file(support::ResolvePath(param, AppDir), ec) ||
             std::filesystem::is_regular_file(param, ec));
        if (position == 1 && file) continue;
        return param;
    }
    return std::nullopt;
}

bool FindCmdLineParam(const std::string& Switch, const std::string& Chars, bool IgnoreCase) {
    return FindCmdLineParam(Args(), Switch, Chars, IgnoreCase);
}

} // namespace startup
