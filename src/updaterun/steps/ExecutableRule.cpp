#include "updaterun/steps/ExecutableRule.h"
#include "updaterun/steps/InstalledVersion.h"

#include "platform/FileReplace.h"
#include "platform/IniFile.h"
#include "platform/Signature.h"
#include "support/StringFuncs.h"
#include "updaterun/core/ModuleTypes.h"
#include "updaterun/core/RunHost.h"
#include "updaterun/core/RunJournal.h"

#include <fmt/format.h>

#include <QString>
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace updaterun {
namespace {

// A new executable is executable by everyone, writable by its owner.
constexpr mode_t kNewExecutableMode = 0755;

// Writes the extracted executable as Target with the mode of the file it
// replaces (or of ModeFrom), else the mode of a new executable.
void SaveExecutable(TRunHost& Host, const std::string& Target, const std::string& ModeFrom = {}) {
    std::optional<mode_t> mode = platform::FileMode(Target);
    if (!mode && !ModeFrom.empty()) mode = platform::FileMode(ModeFrom);
    platform::CopyFileReplacing(Target, Host.Run().ExtractFile, mode.value_or(kNewExecutableMode));
}

// Lists Aside under "DeleteFiles" of the server configuration as the next
// "FileName" + n key.
void ListForDeletion(TRunHost& Host, const std::string& Aside) {
    const std::string& path = Host.Run().ServerIni;
    platform::IniFile ini;
    // A file that exists but cannot be read is never replaced by one that
    // holds only this entry.
    std::error_code ec;
    if (!ini.Load(path) && std::filesystem::exists(path, ec))
        throw std::runtime_error("cannot read " + path);
    Host.ProcessMessages();
    // A file already listed (by an earlier run) is not listed again.
    for (const std::string& key : ini.Keys("DeleteFiles"))
        if (ini.Read("DeleteFiles", key) == Aside) return;
    std::size_t n = ini.Keys("DeleteFiles").size() + 1;
    // Numbers need not be contiguous; an existing entry is never overwritten.
    while (ini.Read("DeleteFiles", "FileName" + std::to_string(n)))
        ++n;
    ini.Write("DeleteFiles", "FileName" + std::to_string(n), Aside);
    if (!ini.Save(path, 0644)) throw std::runtime_error("cannot write " + path);
}

} // namespace

std::string ItemName(const std::string& Path) {
    return QString::fromStdString(Path).toUpper().toStdString();
}

int ModuleTypeOfItem(const std::array<std::string, platform::kModuleTypeCount>& ModuleFiles,
                     const std::string& Name) {
    for (std::size_t t = 0; t < ModuleFiles.size(); ++t)
        if (!ModuleFiles[t].empty() && ItemName(ModuleFiles[t]) == Name) return static_cast<int>(t);
    return -1;
}

TExecutableTargets ExecutableTargets(const TRunState& Run, const std::string& Path,
                                     const std::string& Name) {
    TExecutableTargets targets;
    targets.Type = ModuleTypeOfItem(Run.Settings.ModuleFiles, Name);
    if (targets.Type == -1) {
        targets.UpdateFile = Run.UpdateDir + Path;
        return targets;
    }
    const std::string& file = Run.Settings.ModuleFiles[static_cast<std::size_t>(targets.Type)];
    // A renoval the system's package manager installed is its to update:
    // the new one is only put in the update folder.
    if (targets.Type == kUpdaterModuleType && Run.OwnExeFromSystemPackage) {
        targets.UpdateFile = Run.UpdateDir + file;
        targets.LeftToPackageManager = true;
        return targets;
    }
    if (!IsNoDatabaseType(targets.Type)) targets.UpdateFile = Run.UpdateDir + file;
    if (!Run.ServerDir.empty()) targets.ServerFile = Run.ServerDir + file;
    return targets;
}

void WriteExecutable(TRunHost& Host, const std::string& Path, const std::string& Name) {
    TRunState& run = Host.Run();
    const TExecutableTargets targets = ExecutableTargets(run, Path, Name);
    const int type = targets.Type;
    const bool again =
        std::find(run.WrittenExes.begin(), run.WrittenExes.end(), Name) != run.WrittenExes.end();
    Host.AddLog("Opening:loop:debug: downloaded again:" + std::string(again ? "1" : "0") +
                    " module type:" + std::to_string(type),
                false);

    if (type != -1) {
        Host.ProcessMessages();
        Host.AddLog("1", false);
        if (!targets.UpdateFile.empty()) {
            Host.AddLog("2", false);
            SaveExecutable(Host, targets.UpdateFile);
            Host.AddLog("3", false);
            if (targets.LeftToPackageManager)
                Host.AddLog(fmt::format("renoval е инсталиран от пакет на системата и се "
                                        "актуализира от нейния пакетен мениджър; новата версия "
                                        "е записана само в {}",
                                        targets.UpdateFile),
                            true);
        }
        Host.ProcessMessages();
        if (!targets.ServerFile.empty()) {
            const std::string& target = targets.ServerFile;
            const std::string aside = support::ChangeFileExt(target, ".tmp");
            // Only a file this call put aside is ever put back: a ".tmp"
            // left by an earlier run is never put over the target. The old
            // file is kept aside as a second link where the file system
            // allows, so the target is never missing: a run killed at any
            // moment leaves it old or new, and never without it.
            platform::AsideKind asideKind = platform::AsideKind::None;
            bool movedAside = false;
            TKeptExecutable kept;
            try {
                if (!again) {
                    kept = JournalKeepExecutable(Host, target);
                    Host.AddLog("4", false);
                    // An existing ".tmp" is not replaced; the old file then stays.
                    asideKind = platform::KeepAside(target, aside);
                    movedAside = asideKind != platform::AsideKind::None;
                    Host.AddLog("5", false);
                }
                Host.ProcessMessages();
                Host.AddLog("6", false);
                SaveExecutable(Host, target, movedAside ? aside : std::string());
                Host.AddLog("7", false);
                const std::string newSha = platform::Sha256FileHex(run.ExtractFile);
                RecordInstalledVersion(type, run.CurrentVersion, newSha);
                if (!again) ListForDeletion(Host, aside);
                if (!again) JournalExecutableWritten(Host, kept, newSha);
            } catch (const std::exception& e) {
                Host.AddLog("8", false);
                Host.AddLog("Opening:loop:debug: " + std::string(e.what()), false);
                // The old file back in place; when the new one never got
                // there, both names are the old file and only the link goes.
                if (movedAside && ::rename(aside.c_str(), target.c_str()) != 0)
                    Host.AddLog("Opening:loop:debug: cannot move " + aside + " back", false);
                else if (asideKind == platform::AsideKind::Linked)
                    ::unlink(aside.c_str());
                Host.AddLog("9", false);
                Host.ProcessMessages();
                // The module's databases must not be upgraded under an old
                // program: the run fails before any of them is touched. A
                // module without a database has nothing that depends on
                // the new program; it keeps the old one, which the next run
                // offers to replace again (its version is the file's).
                if (!IsNoDatabaseType(type))
                    throw std::runtime_error(fmt::format(
                        "the executable {} cannot be written ({}); the old file is kept and no "
                        "database was changed",
                        target, e.what()));
                Host.AddLog(fmt::format("Приложението {} не може да бъде записано ({}); остава "
                                        "старото",
                                        target, e.what()),
                            true);
                run.NotReplaced.push_back(target);
                return;
            }
        }
    } else {
        Host.AddLog("10", false);
        SaveExecutable(Host, targets.UpdateFile);
        Host.AddLog("11", false);
    }
    Host.ProcessMessages();
    run.WrittenExes.push_back(Name);
}

} // namespace updaterun
