#include "updaterun/NewMainForm.h"

#include "platform/Http.h"
#include "platform/IniFile.h"
#include "startup/InstanceChannel.h"
#include "startup/unitRegistryFuncs.h"
#include "support/dialogs/MessDlgs.h"
#include "updaterun/ClientLibrary.h"
#include "updaterun/RunLocale.h"
#include "updaterun/ServerProgram.h"
#include "updaterun/UpdateStep.h"

#include <QCoreApplication>
#include <algorithm>
#include <filesystem>
#include <fmt/format.h>

#ifndef RENOVAL_VERSION
#define RENOVAL_VERSION "0.0.0"
#endif

namespace updaterun {

namespace {

constexpr int kServerModuleType = 0;
constexpr int kUpdaterModuleType = 13;
// How long the server program's "quit" request may take before the run goes
// on; a request that takes longer is left running.
constexpr int kQuitWaitMs = 5000;

bool FileExists(const std::string& Path) {
    std::error_code ec;
    return !Path.empty() && std::filesystem::is_regular_file(Path, ec);
}

// The build's version with four parts.
std::string BuildVersion() {
    std::string version = RENOVAL_VERSION;
    for (int parts = static_cast<int>(std::count(version.begin(), version.end(), '.')) + 1;
         parts < 4; ++parts)
        version += ".0";
    return version;
}

// A database path relative to the server folder is resolved against it; a
// connection string with a server part ("host:path", "host@path") or a drive
// is a complete name already and stays as it is.
std::string ResolveDatabasePath(const std::string& Path, const std::string& ServerDir) {
    if (Path.find(':') != std::string::npos) return Path;
    return support::ResolvePath(Path, ServerDir);
}

std::string InstallPathName(int ModuleType) {
    return fmt::format("InstallPath{}", ModuleType);
}

} // namespace

std::string ErrorText(const std::string& Message) {
    return fmt::format("{}: {}", "Грешка", Message);
}

std::string DownloadResumeText(std::int64_t From) {
    return fmt::format("Продължаване на изтеглянето от {} байта", From);
}

TUpdateForm::TUpdateForm(TUpdateFormSetup Setup, QWidget* Parent)
    : QWidget(Parent), Setup_(std::move(Setup)) {
    BuildWindow();
    FormCreate();
}

void TUpdateForm::ApplySettings() {
    const platform::SettingsLoad load = platform::LoadSettings(platform::DefaultSettingsPath());
    Run_.Settings = load.settings;
    using Source = platform::SettingsLoad::Source;
    if (load.source == Source::Missing)
        AddLog(
            fmt::format("Няма файл с настройки {}; използват се стандартните настройки", load.path),
            true);
    else if (load.source == Source::Unreadable)
        AddLog(fmt::format("Файлът с настройки {} не може да бъде прочетен; използват се "
                           "стандартните настройки",
                           load.path),
               true);
    if (load.exposed)
        AddLog(fmt::format("Внимание: файлът с настройки {} е достъпен за други потребители "
                           "(права {:04o}); трябва да е 0600",
                           load.path, load.mode),
               true);
    for (const std::string& key : load.badValues)
        AddLog(fmt::format("Невалидна стойност на {} във файла с настройки; използва се "
                           "стандартната",
                           key),
               true);

    // The dialogs of the run: Bulgarian, skinned, without border; when nobody
    // watches, every dialog answers itself.
    support::TMsgOptions& options = support::MsgOptions();
    options.Language = 10;
    options.DialogBorder = false;
    options.SkinnedButtons = true;
    options.SkinnedPanel = true;
    support::SetColorSchemes(1);
    if (Setup_.Headless) {
        Run_.Settings.Unattended = true;
        AddLog("Няма дисплей: актуализирането продължава без прозорец и без въпроси", true);
    }
    options.UnattendedTimeout = Run_.Settings.Unattended ? Run_.Settings.DialogTimeout : 0;
}

void TUpdateForm::FormCreate() {
    TRunState& run = Run_;
    const platform::RenovalSettings& settings = run.Settings;
    // Come to the front when another start of this program asks.
    if (Setup_.Channel)
        connect(Setup_.Channel, &startup::TInstanceChannel::MessageReceived, this,
                &TUpdateForm::InstanceMessage);
    LogBusy_ = false;
    StartPending_ = false;
    run.ServerType2 = false;
    FixRegionalSettings();
    // The log, the caption and the settings.
    run.LogLines.clear();
    AddLog("Стартиране на актуализиращия модул", true);
    setWindowTitle(kWindowTitle);
    ApplySettings();
    // The application folder and the update file of the command line, found
    // there or in the current folder.
    const std::string exe = Setup_.Args.empty() ? std::string() : Setup_.Args[0];
    run.AppDir = std::filesystem::path(exe).parent_path().string() + "/";
    run.UpdateFile = Setup_.Args.size() > 1 ? Setup_.Args[1] : std::string();
    if (!run.UpdateFile.empty()) {
        const std::string inAppDir = support::ResolvePath(run.UpdateFile, run.AppDir);
        std::error_code ec;
        const std::string inCurrentDir = std::filesystem::absolute(run.UpdateFile, ec).string();
        if (FileExists(inAppDir))
            run.UpdateFile = inAppDir;
        else if (!ec && FileExists(inCurrentDir))
            run.UpdateFile = inCurrentDir;
        else
            run.UpdateFile.clear();
    }
    // This program's folder under the maker's key.
    startup::WriteCompanyString(InstallPathName(kUpdaterModuleType), run.AppDir);
    // Empty buffers of the run, the list address, no failure yet.
    run.WrittenExes.clear();
    run.ClearPackage();
    run.ListURL = settings.ServerAddress + "scripts/updatexmldata.php";
    run.LastError.clear();

    // The stage reached names the failure when creation stops.
    Failure stage = Failure::None;
    bool stop = false;
    try {
        run.OwnVersion = BuildVersion();
        // The server program's folder from the registry store.
        run.ServerDir =
            IncludeTrailingSlash(startup::ReadCompanyString(InstallPathName(kServerModuleType)));
        stage = Failure::NoServerPath;
        if (run.ServerDir.empty()) stop = true;
        if (!stop) {
            // The server program, the client library and the statement level
            // its version allows, the 7-Zip program.
            run.ServerExe = run.ServerDir + settings.ModuleFiles[kServerModuleType];
            run.UpdateDir = run.ServerDir + "update/";
            run.ClientLibrary = FindClientLibrary(run.ServerDir, settings.SystemClientLibrary);
            const std::string clientVersion =
                run.ClientLibrary.empty() ? "0.0.0.0" : ReadClientLibraryVersion(run.ClientLibrary);
            run.ServerVersion = ServerVersionFor(clientVersion);
            // The settings may force the schema engine's statement level.
            if (!settings.EngineServerVersion.empty()) {
                engine::TIBSQLServerVersionType forced{};
                if (engine::ParseServerVersion(settings.EngineServerVersion, forced))
                    run.ServerVersion = forced;
                else
                    AddLog(fmt::format("Невалидна стойност на Engine/ServerVersion във файла с "
                                       "настройки: {}; използва се {}",
                                       settings.EngineServerVersion,
                                       engine::ServerVersionName(run.ServerVersion)),
                           true);
            }
            run.ArchiveLibrary = FindArchiver(run.ServerDir, settings.SystemArchivers);
            // Without any of them the run cannot go on, and the server program
            // is neither asked to quit nor restarted.
            stage = Failure::ServerMissing;
            if (settings.ModuleFiles[kServerModuleType].empty() || !FileExists(run.ServerExe) ||
                run.ClientLibrary.empty() || run.ArchiveLibrary.empty()) {
                run.ServerExe.clear();
                stop = true;
            }
        }
        if (!stop) {
            // The running server program closes on this request.
            StartServerProgram(run.ServerExe, {"quit"}, run.ServerDir, kQuitWaitMs);
            // Its configuration file names the system database.
            run.ServerIni = ChangeFileExt(run.ServerExe, ".ini");
            stage = Failure::ServerConfigMissing;
            if (!FileExists(run.ServerIni)) stop = true;
        }
        if (!stop) {
            platform::IniFile ini;
            ini.Load(run.ServerIni);
            const std::string path = ini.ReadString("Database", "Path", "");
            stage = Failure::SystemDatabaseMissing;
            if (path.empty())
                stop = true;
            else
                run.SystemDatabasePath = ResolveDatabasePath(path, run.ServerDir);
        }
        if (!stop) {
            stage = Failure::SystemDatabaseNotFound;
            // The installation, the server notifications, the list address.
            run.InstallationId = settings.InstallationId;
            run.ServerType2 = settings.ServerType2;
            if (Setup_.Steps.SendServerNotifications) Setup_.Steps.SendServerNotifications(*this);
            run.ListURL += "?serverclsid=" + platform::UrlEscape(run.InstallationId) +
                           "&renovalver=" + platform::UrlEscape(run.OwnVersion);
            // The module inventory.
            stage = Failure::InventoryConfig;
            run.memVers.Open();
            if (Setup_.Steps.OpenInventory) {
                stage = Setup_.Steps.OpenInventory(*this);
                stop = stage != Failure::None;
            }
        }
        if (!stop) {
            // Ready: showing the window starts the run.
            stage = Failure::None;
            StartPending_ = true;
        }
    } catch (const std::exception& e) {
        run.LastError = ErrorText(e.what());
        stop = true;
    }
    if (stop) {
        PostStep(Step::Error, stage);
    } else if (isVisible()) {
        // Shown while being created (a come-to-the-front request handled by
        // the message pump of creation): start now, as showing would have.
        StartPending_ = false;
        PostStep(Step::LoadList);
    }
}

TUpdateForm::~TUpdateForm() {
    // FormDestroy: free the run's buffers and start the server program again.
    Run_.LogLines.clear();
    Run_.WrittenExes.clear();
    ReleasePackage();
    Run_.ClearPackage();
    if (!Run_.ServerExe.empty())
        StartServerProgram(Run_.ServerExe, {"start", "min"}, Run_.ServerDir);
    if (Setup_.Channel) disconnect(Setup_.Channel, nullptr, this, nullptr);
}

void TUpdateForm::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (StartPending_) {
        StartPending_ = false;
        PostStep(Step::LoadList);
    }
}

bool TUpdateForm::event(QEvent* Event) {
    if (Event->type() == TUpdateStepEvent::EventType()) {
        const auto* step = static_cast<TUpdateStepEvent*>(Event);
        // The step is the low byte of the message, as the window message carried it.
        WMUpdateStep(static_cast<Step>(Number(step->Step()) & 0xFF), step->Code());
        return true;
    }
    return QWidget::event(Event);
}

void TUpdateForm::PostStep(Step Next, Failure Code) {
    Frame_.Posted = true;
    auto event = std::make_unique<TUpdateStepEvent>(Next, Code);
    QCoreApplication::postEvent(this, event.release()); // the event queue owns it
}

void TUpdateForm::InstanceMessage(int Msg, int, int) {
    // Another start of this program: come to the front; a "quit" request is
    // not followed while a run is going on.
    if (Msg != startup::WM_INSTANCE_MESSAGE) return;
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    setVisible(true);
    raise();
    activateWindow();
}

} // namespace updaterun
