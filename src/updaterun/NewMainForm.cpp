#include "updaterun/NewMainForm.h"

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

std::string ErrorText(const std::string& Message) {
    return fmt::format("{}: {}", "Грешка", Message);
}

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

std::string& ExtractBuffer() {
    static std::string buffer;
    return buffer;
}

TUpdateForm::TUpdateForm(TUpdateFormSetup Setup, QWidget* Parent)
    : QWidget(Parent), Setup_(std::move(Setup)) {
    BuildWindow();
    FormCreate();
}

void TUpdateForm::ApplySettings() {
    const platform::SettingsLoad load = platform::LoadSettings(platform::DefaultSettingsPath());
    Settings_ = load.settings;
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
    options.UnattendedTimeout = Settings_.Unattended ? Settings_.DialogTimeout : 0;
}

void TUpdateForm::FormCreate() {
    // 1. Come to the front when another start of this program asks.
    if (Setup_.Channel)
        connect(Setup_.Channel, &startup::TInstanceChannel::MessageReceived, this,
                &TUpdateForm::InstanceMessage);
    LogBusy_ = false;
    StartPending_ = false;
    ServerType2_ = false;
    // 2. Regional settings.
    FixRegionalSettings();
    // 3. The log and the settings.
    LogLines_.clear();
    AddLog("Стартиране на актуализиращия модул", true);
    setWindowTitle("Автоматична актуализация");
    ApplySettings();
    // 4. Application directory.
    const std::string exe = Setup_.Args.empty() ? std::string() : Setup_.Args[0];
    AppDir_ = std::filesystem::path(exe).parent_path().string() + "/";
    // 5. An update file given as the first parameter.
    UpdateFile_ = Setup_.Args.size() > 1 ? Setup_.Args[1] : std::string();
    if (!UpdateFile_.empty()) {
        const std::string inAppDir = support::ResolvePath(UpdateFile_, AppDir_);
        std::error_code ec;
        const std::string inCurrentDir = std::filesystem::absolute(UpdateFile_, ec).string();
        if (FileExists(inAppDir))
            UpdateFile_ = inAppDir;
        else if (!ec && FileExists(inCurrentDir))
            UpdateFile_ = inCurrentDir;
        else
            UpdateFile_.clear();
    }
    // 6. This program's folder under the maker's key.
    startup::WriteCompanyString(InstallPathName(kUpdaterModuleType), AppDir_);
    // 7. Buffers of the run.
    WrittenExes_.clear();
    ExtractBuffer().clear();
    PackageData_.clear();
    MetaScripts_.clear();
    BeforeScript_.clear();
    AfterScript_.clear();
    ListURL_ = Settings_.ServerAddress + "scripts/updatexmldata.php";
    LastError_.clear();

    int stage = 0;
    bool stop = false;
    try {
        // 8.
        OwnVersion_ = BuildVersion();
        // 9. The server program's folder.
        ServerDir_ =
            IncludeTrailingSlash(startup::ReadCompanyString(InstallPathName(kServerModuleType)));
        stage = 1;
        if (ServerDir_.empty()) stop = true;
        if (!stop) {
            // 10. Server program, client library and its version, archiver.
            ServerExe_ = ServerDir_ + Settings_.ModuleFiles[kServerModuleType];
            UpdateDir_ = ServerDir_ + "update/";
            ClientLibrary_ = FindClientLibrary(ServerDir_, Settings_.SystemClientLibrary);
            const std::string clientVersion =
                ClientLibrary_.empty() ? "0.0.0.0" : ReadClientLibraryVersion(ClientLibrary_);
            ServerVersion_ = ServerVersionFor(clientVersion);
            ArchiveLibrary_ = FindArchiver(ServerDir_, Settings_.SystemArchivers);
            // 11.
            stage = 2;
            if (Settings_.ModuleFiles[kServerModuleType].empty() || !FileExists(ServerExe_) ||
                ClientLibrary_.empty() || ArchiveLibrary_.empty()) {
                ServerExe_.clear();
                stop = true;
            }
        }
        if (!stop) {
            // 12. The running server program closes on this request.
            StartServerProgram(ServerExe_, {"quit"}, ServerDir_);
            // 13.
            ServerIni_ = ChangeFileExt(ServerExe_, ".ini");
            stage = 3;
            if (!FileExists(ServerIni_)) stop = true;
        }
        if (!stop) {
            // 14. The system database.
            platform::IniFile ini;
            ini.Load(ServerIni_);
            const std::string path = ini.ReadString("Database", "Path", "");
            stage = 6;
            if (path.empty())
                stop = true;
            else
                SystemDatabasePath_ = ResolveDatabasePath(path, ServerDir_);
        }
        if (!stop) {
            stage = 7;
            // 15. The installation, the server notifications, the list address.
            InstallationId_ = Settings_.InstallationId;
            ServerType2_ = Settings_.ServerType2;
            if (Setup_.Steps.SendServerNotifications) Setup_.Steps.SendServerNotifications(*this);
            ListURL_ += "?serverclsid=" + InstallationId_ + "&renovalver=" + OwnVersion_;
            // 16. The module inventory.
            stage = 10;
            memVers_.Open();
            if (Setup_.Steps.OpenInventory) {
                stage = Setup_.Steps.OpenInventory(*this);
                stop = stage != 0;
            }
        }
        if (!stop) {
            // 17.
            stage = 0;
            StartPending_ = true;
        }
    } catch (const std::exception& e) {
        LastError_ = ErrorText(e.what());
        stop = true;
    }
    if (stop) PostStep(7, stage);
}

TUpdateForm::~TUpdateForm() {
    // FormDestroy: free the run's buffers and start the server program again.
    LogLines_.clear();
    WrittenExes_.clear();
    ExtractBuffer().clear();
    PackageData_.clear();
    ReleasePackage();
    MetaScripts_.clear();
    BeforeScript_.clear();
    AfterScript_.clear();
    if (!ServerExe_.empty()) StartServerProgram(ServerExe_, {"start", "min"}, ServerDir_);
    if (Setup_.Channel) disconnect(Setup_.Channel, nullptr, this, nullptr);
}

void TUpdateForm::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (StartPending_) {
        StartPending_ = false;
        PostStep(1, 0);
    }
}

bool TUpdateForm::event(QEvent* Event) {
    if (Event->type() == TUpdateStepEvent::EventType()) {
        const auto* step = static_cast<TUpdateStepEvent*>(Event);
        WMUpdateStep(step->WParam(), step->LParam());
        return true;
    }
    return QWidget::event(Event);
}

void TUpdateForm::PostStep(int Step, int Code) {
    auto event = std::make_unique<TUpdateStepEvent>(Code, Step);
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
