#include "updaterun/core/RunPreparation.h"

#include "RenovalVersion.h"
#include "platform/IniFile.h"
#include "platform/SystemPackage.h"
#include "platform/unitRegistryFuncs.h"
#include "support/StringFuncs.h"
#include "updaterun/core/ClientLibrary.h"
#include "updaterun/core/ListSource.h"
#include "updaterun/core/ModuleTypes.h"
#include "updaterun/core/RunHost.h"
#include "updaterun/core/RunSteps.h"

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>

namespace updaterun {

namespace {

// The name of this program's own package of the system.
constexpr char kSystemPackageName[] = "renoval";

std::string InstallPathName(int ModuleType) {
    return fmt::format("InstallPath{}", ModuleType);
}

// A database path relative to the server folder is resolved against it; a
// connection string with a server part ("host:path", "host@path") or a drive
// is a complete name already and stays as it is.
std::string ResolveDatabasePath(const std::string& Path, const std::string& ServerDir) {
    if (Path.find(':') != std::string::npos) return Path;
    return support::ResolvePath(Path, ServerDir);
}

// The statement level of the schema engine: from the client library's
// version, unless the settings force one.
void ChooseServerVersion(TRunHost& Host) {
    TRunState& run = Host.Run();
    const std::string clientVersion =
        run.ClientLibrary.empty() ? "0.0.0.0" : ReadClientLibraryVersion(run.ClientLibrary);
    run.ServerVersion = ServerVersionFor(clientVersion);
    const std::string& forcedName = run.Settings.EngineServerVersion;
    if (forcedName.empty()) return;
    engine::TIBSQLServerVersionType forced{};
    if (engine::ParseServerVersion(forcedName, forced))
        run.ServerVersion = forced;
    else
        Host.AddLog(fmt::format("Невалидна стойност на Engine/ServerVersion във файла с "
                                "настройки: {}; използва се {}",
                                forcedName, engine::ServerVersionName(run.ServerVersion)),
                    true);
}

// The stages in order; each returns true when the run can go on, with the
// failing stage in Stage otherwise.
class TPreparation {
public:
    TPreparation(TRunHost& Host, const TRunSteps& Steps, const TPrepareOptions& Options)
        : Host_(Host), Run_(Host.Run()), Steps_(Steps), Options_(Options) {}

    Failure Run() {
        try {
            if (FindServer() && FindListSource() && FindServerConfig() && FindSystemDatabase() &&
                OpenInventory())
                Stage_ = Failure::None;
        } catch (const std::exception& e) {
            Run_.LastError = ErrorText(e.what());
        }
        return Stage_;
    }

private:
    // The server folder from the registry store; the server program, the
    // client library, the 7-Zip program. Without any of them the run cannot
    // go on, and the server program is neither asked to quit nor restarted.
    bool FindServer() {
        const platform::RenovalSettings& settings = Run_.Settings;
        Run_.OwnVersion = OwnVersion();
        Run_.ServerDir = support::IncludeTrailingSlash(
            platform::ReadCompanyString(InstallPathName(kServerModuleType)));
        Stage_ = Failure::NoServerPath;
        if (Run_.ServerDir.empty()) return false;
        Run_.ServerExe = Run_.ServerDir + settings.ModuleFiles[kServerModuleType];
        Run_.UpdateDir = Run_.ServerDir + "update/";
        Run_.ClientLibrary = FindClientLibrary(Run_.ServerDir, settings.SystemClientLibrary);
        ChooseServerVersion(Host_);
        Run_.ArchiveLibrary = FindArchiver(Run_.ServerDir, settings.SystemArchivers);
        Stage_ = Failure::ServerMissing;
        if (settings.ModuleFiles[kServerModuleType].empty() ||
            !support::FileExists(Run_.ServerExe) || Run_.ClientLibrary.empty() ||
            Run_.ArchiveLibrary.empty()) {
            Run_.ServerExe.clear();
            return false;
        }
        return true;
    }

    // Where the update list will come from: an update file, a local
    // UPDATE.XML or the update server. Without any, the run ends here, before
    // the server program is touched.
    bool FindListSource() {
        if (!Run_.UpdateFile.empty() || !Run_.Settings.ServerAddress.empty() ||
            !LocalListPath(Run_.AppDir).empty())
            return true;
        Host_.AddLog("605:", false);
        Run_.LastError = ErrorText("the update server's address ([Server] Address) is not set "
                                   "and there is no local UPDATE.XML");
        Run_.ServerExe.clear();
        Stage_ = Failure::ListAddressMissing;
        return false;
    }

    // The server program's configuration file names the system database. The
    // program itself is asked to stop only once the run has something to
    // install, before its first change.
    bool FindServerConfig() {
        Run_.ServerIni = support::ChangeFileExt(Run_.ServerExe, ".ini");
        Stage_ = Failure::ServerConfigMissing;
        return support::FileExists(Run_.ServerIni);
    }

    bool FindSystemDatabase() {
        platform::IniFile ini;
        ini.Load(Run_.ServerIni);
        const std::string path = ini.ReadString("Database", "Path", "");
        Stage_ = Failure::SystemDatabaseMissing;
        if (path.empty()) return false;
        Run_.SystemDatabasePath = ResolveDatabasePath(path, Run_.ServerDir);
        return true;
    }

    // The installation, the server notifications, the list address, the
    // module inventory.
    bool OpenInventory() {
        const platform::RenovalSettings& settings = Run_.Settings;
        Stage_ = Failure::SystemDatabaseNotFound;
        Run_.InstallationId = settings.InstallationId;
        Run_.ServerType2 = settings.ServerType2;
        if (Options_.ChangesInstallation && Steps_.SendServerNotifications &&
            !settings.ServerAddress.empty())
            Steps_.SendServerNotifications(Host_);
        if (!settings.ServerAddress.empty())
            Run_.ListURL = settings.ServerAddress + "scripts/updatexmldata.php" +
                           ListQuery(Run_.InstallationId, Run_.OwnVersion);
        Stage_ = Failure::InventoryConfig;
        Run_.memVers.Open();
        Stage_ = Steps_.OpenInventory ? Steps_.OpenInventory(Host_) : Failure::None;
        return Stage_ == Failure::None;
    }

    TRunHost& Host_;
    TRunState& Run_;
    const TRunSteps& Steps_;
    const TPrepareOptions& Options_;
    Failure Stage_ = Failure::None;
};

} // namespace

std::string OwnVersion() {
    std::string version = kRenovalVersion;
    for (auto parts = std::count(version.begin(), version.end(), '.') + 1; parts < 4; ++parts)
        version += ".0";
    return version;
}

std::string FindUpdateFile(const std::string& Arg, const std::string& AppDir) {
    if (Arg.empty()) return {};
    const std::string inAppDir = support::ResolvePath(Arg, AppDir);
    if (support::FileExists(inAppDir)) return inAppDir;
    std::error_code ec;
    const std::string inCurrentDir = std::filesystem::absolute(Arg, ec).string();
    return !ec && support::FileExists(inCurrentDir) ? inCurrentDir : std::string();
}

Failure PrepareRun(TRunHost& Host, const TRunSteps& Steps, const TPrepareOptions& Options) {
    TRunState& run = Host.Run();
    // The application folder and the update file of the command line.
    const std::string exe = Options.Args.empty() ? std::string() : Options.Args[0];
    run.AppDir = std::filesystem::path(exe).parent_path().string() + "/";
    run.UpdateFile = FindUpdateFile(Options.Args.size() > 1 ? Options.Args[1] : "", run.AppDir);
    run.OwnExeFromSystemPackage =
        platform::ListedInSystemPackage(exe, kSystemPackageName, run.Settings.PackageInfoFolder);
    // This program's folder under the maker's key.
    if (Options.ChangesInstallation)
        platform::WriteCompanyString(InstallPathName(kUpdaterModuleType), run.AppDir);
    // Empty buffers of the run, no failure yet.
    run.WrittenExes.clear();
    run.ClearPackage();
    run.LastError.clear();
    return TPreparation(Host, Steps, Options).Run();
}

} // namespace updaterun
