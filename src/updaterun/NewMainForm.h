#pragma once

// The window of the update run. Creating it prepares the run (paths, the
// server program, the client library, the module inventory); showing it posts
// the first step. Each step is one step message handled by WMUpdateStep,
// which calls the step's routine; the routine posts exactly one further step
// (or the error step 7 with a failure code). Step 9 ends the application, and
// destroying the window starts the server program again.

#include "engine/frame/dbcDBOptions.h"
#include "platform/Settings.h"
#include "support/StringFuncs.h"
#include "updaterun/MemTables.h"

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace support {
class TGradientPanel;
}
namespace startup {
class TInstanceChannel;
}

namespace updaterun {

class TUpdateForm;

// Where the steps of later components plug in. An empty routine leaves its
// step to the stand-in behaviour noted with it.
struct TRunSteps {
    // Creation stages 10 to 13: opens the module inventory and fills memVers;
    // returns 0 or the failing stage (LastError set on an exception). Empty:
    // memVers stays empty.
    std::function<int(TUpdateForm&)> OpenInventory;
    // Closes the inventory query (error step). Empty: nothing.
    std::function<void(TUpdateForm&)> CloseInventory;
    // Creation: the two server notifications. Empty: nothing is sent.
    std::function<void(TUpdateForm&)> SendServerNotifications;
    // Step 1. Empty: posts step 0.
    std::function<void(TUpdateForm&)> LoadUpdateList;
    // Step 0. Empty: no update list is known; posts step 7 with 109.
    std::function<void(TUpdateForm&)> ReadUpdateList;
    // Step 3. Empty: posts step 4.
    std::function<void(TUpdateForm&)> DownloadUpdate;
    // Step 4. Empty: posts step 8.
    std::function<void(TUpdateForm&)> ProcessPackage;
    // Step 8. Empty: posts step 6.
    std::function<void(TUpdateForm&)> UpdateDatabases;
    // Steps 2 and 9: closes and releases the open package archive. Empty: nothing.
    std::function<void(TUpdateForm&)> ReleasePackageArchive;
    // The one-line success report and the error report to the update server.
    // Empty: nothing is sent.
    std::function<void(TUpdateForm&, const std::string& Text)> SendRemoteLog;
    std::function<void(TUpdateForm&, int Code, const std::string& LastError)> SendErrorReport;
    // The dialogs of the run. Empty: the message dialogs.
    std::function<void(const QString& Msg, int TimeoutSeconds)> ShowInformation;
    std::function<void(const QString& Msg, int TimeoutSeconds)> ShowErrorMessage;
};

struct TUpdateFormSetup {
    // The command line, element 0 the full path of this program.
    std::vector<std::string> Args;
    // The come-to-the-front channel of the admitted instance, or none.
    startup::TInstanceChannel* Channel = nullptr;
    TRunSteps Steps;
};

class TUpdateForm : public QWidget {
    Q_OBJECT
public:
    explicit TUpdateForm(TUpdateFormSetup Setup, QWidget* Parent = nullptr);
    ~TUpdateForm() override; // FormDestroy

    // Components of the window, in their order of declaration.
    support::TGradientPanel* XiPanel4 = nullptr;
    QLabel* labUpdateInfo = nullptr;
    QLabel* labBottom = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPlainTextEdit* richInfo = nullptr;

    // Posts the step message: step in the low byte of LParam, code in WParam.
    void PostStep(int Step, int Code = 0);

    // The log routine: one line "[time] text" into LogLines, and on top of
    // richInfo when Visible.
    void AddLog(const std::string& Text, bool Visible);
    const std::vector<std::string>& LogLines() const { return LogLines_; }
    // Lines of richInfo, newest first.
    QStringList VisibleLog() const;
    bool LogBusy() const { return LogBusy_; }

    // Extraction progress of the current archive item.
    void ReportExtractProgress(bool IsTotal, std::int64_t Value);
    bool MarqueeRunning() const;

    // The support contact block shown with errors.
    std::string SupportContacts() const;

    // State of the run.
    const std::string& LastError() const { return LastError_; }
    void SetLastError(std::string Text) { LastError_ = std::move(Text); }
    TUpdateTable& memUpdate() { return memUpdate_; }
    TVersTable& memVers() { return memVers_; }
    const platform::RenovalSettings& Settings() const { return Settings_; }
    const std::string& AppDir() const { return AppDir_; }
    const std::string& UpdateFile() const { return UpdateFile_; }
    const std::string& OwnVersion() const { return OwnVersion_; }
    const std::string& ServerDir() const { return ServerDir_; }
    const std::string& ServerExe() const { return ServerExe_; }
    const std::string& ServerIni() const { return ServerIni_; }
    const std::string& UpdateDir() const { return UpdateDir_; }
    const std::string& ClientLibrary() const { return ClientLibrary_; }
    const std::string& ArchiveLibrary() const { return ArchiveLibrary_; }
    // The system database as the server configuration names it, resolved
    // against the server folder; the inventory turns it into MainDatabase.
    const std::string& SystemDatabasePath() const { return SystemDatabasePath_; }
    const std::string& MainDatabase() const { return MainDatabase_; }
    void SetMainDatabase(std::string Value) { MainDatabase_ = std::move(Value); }
    const std::string& ListURL() const { return ListURL_; }
    const std::string& InstallationId() const { return InstallationId_; }
    bool ServerType2() const { return ServerType2_; }
    engine::TIBSQLServerVersionType ServerVersion() const { return ServerVersion_; }
    int CurrentType() const { return CurrentType_; }
    const std::string& CurrentVersion() const { return CurrentVersion_; }
    std::string& PackageData() { return PackageData_; }
    support::ScriptStreamList& MetaScripts() { return MetaScripts_; }
    std::vector<std::string>& BeforeScript() { return BeforeScript_; }
    std::vector<std::string>& AfterScript() { return AfterScript_; }
    QStringList& WrittenExes() { return WrittenExes_; }

signals:
    // A step message is being handled (before its routine runs).
    void StepStarted(int Step, int Code);
    // Step 9 ended the run: the application should quit.
    void ApplicationEnd();

protected:
    bool event(QEvent* Event) override;
    void showEvent(QShowEvent* Event) override; // CMShowingChanged

private:
    void BuildWindow();
    void FormCreate();
    void ApplySettings();
    void InstanceMessage(int Msg, int WParam, int LParam);

    void WMUpdateStep(int WParam, int LParam);
    void ProcessMessages();
    void StopMarquee();

    // Step routines.
    void LoadUpdateList();
    void ReadUpdateList();
    void StartUpdate();
    void DownloadUpdate();
    void ProcessPackage();
    void UpdateDatabases();
    void UpdateDone();
    void ReportFailure(int Code);
    void FinishRun();
    void ReleasePackage();
    void Inform(const std::string& Text, int TimeoutSeconds);
    void ShowError(const std::string& Text, int TimeoutSeconds);

    TUpdateFormSetup Setup_;

    bool StartPending_ = false;
    QStringList WrittenExes_;
    std::string OwnVersion_;
    std::string ServerIni_;
    std::string ServerExe_;
    std::string ServerDir_;
    std::string UpdateDir_;
    std::string LastError_;
    std::string MainDatabase_;
    std::string SystemDatabasePath_;
    std::string ClientLibrary_;
    std::string ArchiveLibrary_;
    std::string ListURL_;
    int CurrentType_ = 0;
    std::string InstallationId_;
    std::string UpdateFile_;
    std::string CurrentVersion_;
    support::ScriptStreamList MetaScripts_;
    std::string PackageData_;
    std::vector<std::string> LogLines_;
    std::vector<std::string> BeforeScript_;
    std::vector<std::string> AfterScript_;
    bool ServerType2_ = false;
    bool LogBusy_ = false;
    std::string AppDir_;
    engine::TIBSQLServerVersionType ServerVersion_ = engine::st_FireBird_1x;
    std::int64_t ProgressMax_ = 100;
    platform::RenovalSettings Settings_;
    TUpdateTable memUpdate_;
    TVersTable memVers_;
};

// Buffer that receives each extracted archive item.
std::string& ExtractBuffer();

} // namespace updaterun
