// Process entry of the updater: one instance per executable path, the
// update-file association, then the window of the run until the run ends.
#include "RenovalVersion.h"
#include "platform/BoundedFile.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "platform/Settings.h"
#include "platform/Termination.h"
#include "platform/unitRegistryFuncs.h"
#include "startup/CheckPrevious.h"
#include "startup/CmdLine.h"
#include "startup/InstallationLock.h"
#include "startup/InstanceChannel.h"
#include "startup/Registration.h"
#include "startup/TerminationSignals.h"
#include "updaterun/console/CheckRun.h"
#include "updaterun/console/DownloadRun.h"
#include "updaterun/console/JournalCommands.h"
#include "updaterun/console/UnattendedRun.h"
#include "updaterun/steps/Catalogue.h"
#include "updaterun/steps/DatabaseUpgrade.h"
#include "updaterun/steps/DownloadStep.h"
#include "updaterun/steps/Inventory.h"
#include "updaterun/steps/PackageInstall.h"
#include "updaterun/steps/RemoteReport.h"
#include "updaterun/window/NewMainForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

constexpr char kUsage[] =
    "Usage: renoval [UPDATEFILE.vxr] [regonly [systemwide]] [quit]\n"
    "       renoval --unattended [UPDATEFILE.vxr]\n"
    "       renoval --check | --download | --help | --version\n"
    "       renoval --history [ID] | --restore ID [--yes] | --resolved DATABASE\n"
    "\n"
    "One update run: asks the server program to quit, reads the installed modules,\n"
    "fetches the update list (the update server, a local UPDATE.XML or UPDATEFILE),\n"
    "installs every update with a backup of each database first, reports failures\n"
    "and starts the server program again.\n"
    "\n"
    "  UPDATEFILE.vxr  take the update list and packages from this update file\n"
    "  regonly         register the .vxr association and end (systemwide: for all users)\n"
    "  quit            bring a running update to the front; end at once when none runs\n"
    "  --unattended    the whole run without a window and without questions: what the\n"
    "                  window shows goes to standard output, a failure's code and text\n"
    "                  to standard error; needs no display\n"
    "  --check         list the offered updates without changing anything\n"
    "                  (exit 0: none offered, 100: updates offered, 1: failure)\n"
    "  --download      fetch and verify the offered packages into the package cache\n"
    "                  ahead of the run, without changing anything else\n"
    "                  (exit 0: none offered, 100: all in the cache, 1: failure)\n"
    "  --history [ID]  the journal of runs, newest first; with ID one record whole\n"
    "  --restore ID    put the installation back as it was before run ID (its old\n"
    "                  executables and the backups of its databases); asks first\n"
    "                  unless --yes is given\n"
    "  --resolved DATABASE  a database a failed run left between versions was\n"
    "                  mended by hand: later runs upgrade it again\n"
    "  --help          this text\n"
    "  --version       the program's version\n"
    "\n"
    "Settings: $RENOVAL_CONFIG, else /etc/veltarin/renoval.conf. Without a display the\n"
    "run goes on offscreen and unattended. Exit status: 0 after a successful update or\n"
    "when nothing was needed, 1 after a failure (its code is in the log and the report),\n"
    "2 for an argument the program does not take.\n";

// --help and --version, written with two dashes only (the run's own switches
// are bare words); true when one was answered.
bool AnswerInformationSwitch(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("renoval %s\n", kRenovalVersion);
            return true;
        }
    }
    return false;
}

bool Unset(const char* Name) {
    const char* value = std::getenv(Name);
    return value == nullptr || *value == '\0';
}

// Settings or a registry store that are there but cannot be used end the
// program before it does anything; true when that happened.
bool SettingsRefused() {
    const platform::SettingsLoad load = platform::LoadSettings(platform::DefaultSettingsPath());
    std::string refusal =
        load.refusal.empty() ? std::string() : load.refusal + " (" + load.path + ")";
    if (refusal.empty()) {
        const platform::BoundedRead store = platform::ReadBoundedFile(
            platform::RegistryStore::DefaultPath(), platform::IniFile::kMaxBytes);
        if (!store.ok && !store.missing)
            refusal = "the registry store cannot be read: " + store.error;
    }
    if (refusal.empty()) return false;
    std::fprintf(stderr, "renoval: %s; nothing was done\n", refusal.c_str());
    return true;
}

// The installation's lock, held until the process ends, taken before
// anything touches the server program; false (with the reason on the error
// stream) when another process updates the installation or the lock cannot
// be taken. Without a server folder there is nothing to lock: the run fails
// on its own before it touches anything.
bool LockInstallation(std::unique_ptr<startup::TInstallationLock>& Lock) {
    const std::string serverDir = platform::ReadCompanyString("InstallPath0");
    std::error_code ec;
    if (serverDir.empty() || !std::filesystem::is_directory(serverDir, ec)) return true;
    try {
        Lock = std::make_unique<startup::TInstallationLock>(serverDir);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "renoval: %s; nothing was done\n", e.what());
        return false;
    }
}

constexpr char kCheckSwitch[] = "--check";
constexpr char kDownloadSwitch[] = "--download";
constexpr char kUnattendedSwitch[] = "--unattended";

// The step groups of the run.
updaterun::TRunSteps RunSteps() {
    updaterun::TRunSteps steps;
    updaterun::InstallInventory(steps);
    updaterun::InstallCatalogue(steps);
    updaterun::InstallDownload(steps);
    updaterun::InstallPackageStep(steps);
    updaterun::InstallDatabaseUpgrade(steps);
    updaterun::InstallReporting(steps);
    return steps;
}

// What a run without a window holds while it goes on: the application
// object (no widgets), the termination signals, the command line without
// its switch, the single-instance record and the installation's lock.
class TConsoleProcess {
public:
    TConsoleProcess(int Argc, char** Argv, const char* Switch) : argc_(Argc), app_(argc_, Argv) {
        std::vector<const char*> params;
        for (int i = 0; i < Argc; ++i)
            if (i == 0 || std::strcmp(Argv[i], Switch) != 0) params.push_back(Argv[i]);
        startup::SetCmdLine(static_cast<int>(params.size()), params.data());
    }
    ~TConsoleProcess() { startup::FinalizeCheckPrevious(); }
    TConsoleProcess(const TConsoleProcess&) = delete;
    TConsoleProcess& operator=(const TConsoleProcess&) = delete;

    // One instance per program, and one update of the installation at a
    // time; false, with the reason on standard error, when another is going on.
    bool Start() {
        if (startup::CheckPreviousInstance(static_cast<std::int32_t>(::getpid()), 1)) {
            std::cerr << "renoval: another instance of this program is running\n";
            return false;
        }
        return LockInstallation(installation_);
    }

    // The command line, element 0 this program's full path.
    static std::vector<std::string> Args() {
        std::vector<std::string> args;
        for (int i = 0; i <= startup::ParamCount(); ++i)
            args.push_back(startup::ParamStr(i));
        return args;
    }

private:
    int argc_;
    QCoreApplication app_;
    // A termination request stops the run at its next transfer or pump.
    startup::TTerminationSignals termination_;
    std::unique_ptr<startup::TInstallationLock> installation_;
};

// "renoval --check [UPDATEFILE]": prints the updates a run would install, no
// window, no dialog, nothing changed. Exit 0: none; 100: some; 1: a failure.
// "renoval --download [UPDATEFILE]": the same, with their packages fetched
// into the cache and verified. Exit 0: none; 100: all there; 1: a failure.
int Check(int argc, char** argv, const char* Switch) {
    if (SettingsRefused()) return static_cast<int>(updaterun::CheckExit::Failed);
    TConsoleProcess process(argc, argv, Switch);
    // A run in progress is not checked alongside.
    if (!process.Start()) return static_cast<int>(updaterun::CheckExit::Failed);
    const std::vector<std::string> args = TConsoleProcess::Args();
    const bool download = std::strcmp(Switch, kDownloadSwitch) == 0;
    const updaterun::CheckExit exit =
        download ? updaterun::RunDownload(args, RunSteps(), std::cout, std::cerr, ::isatty(2) == 1)
                 : updaterun::RunCheck(args, RunSteps(), std::cout, std::cerr);
    if (platform::TerminationRequested()) {
        std::cerr << "renoval: the " << (download ? "download" : "check")
                  << " was ended by a termination request\n";
        return static_cast<int>(updaterun::CheckExit::Failed);
    }
    return static_cast<int>(exit);
}

// "renoval --unattended [UPDATEFILE]": the whole run without a window and
// without a display. Exit 0: success or nothing needed; 1: a failure.
int Unattended(int argc, char** argv) {
    if (SettingsRefused()) return 1;
    TConsoleProcess process(argc, argv, kUnattendedSwitch);
    QCoreApplication::setApplicationName("VX Renoval");
    if (!process.Start()) return 1;
    updaterun::TUnattendedSetup setup;
    setup.Args = TConsoleProcess::Args();
    setup.Steps = RunSteps();
    updaterun::TUnattendedRun run(std::move(setup), std::cout, std::cerr, ::isatty(1) == 1);
    return run.Exec();
}

// "renoval --history [ID]", "--restore ID [--yes]", "--resolved DATABASE":
// the journal's commands, without a window; nothing when argv names none.
std::optional<int> JournalCommand(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    const std::string command = argv[1];
    std::vector<std::string> params(argv + 2, argv + argc);
    const auto usage = [] {
        std::fputs(kUsage, stderr);
        return 2;
    };
    if (command == "--history") {
        if (params.size() > 1) return usage();
        return updaterun::HistoryCommand(params, std::cout, std::cerr);
    }
    if (command == "--resolved") {
        if (params.size() != 1) return usage();
        return updaterun::ResolvedCommand(params.front(), std::cout, std::cerr);
    }
    if (command != "--restore") return std::nullopt;
    updaterun::TRestoreOptions options;
    for (const std::string& param : params) {
        if (param == "--yes")
            options.Yes = true;
        else if (options.Id.empty())
            options.Id = param;
        else
            return usage();
    }
    if (options.Id.empty()) return usage();
    options.CanAsk = ::isatty(0) == 1;
    QCoreApplication app(argc, argv);
    startup::SetCmdLine(std::vector<std::string>{startup::ExecutablePath()});
    struct Finalize {
        ~Finalize() { startup::FinalizeCheckPrevious(); }
    } finalize;
    // The single-instance lock, as a run takes it.
    if (startup::CheckPreviousInstance(static_cast<std::int32_t>(::getpid()), 1)) {
        std::cerr << "renoval: another instance of this program is running\n";
        return 1;
    }
    // Nor alongside another user's run of the same installation.
    std::unique_ptr<startup::TInstallationLock> installation;
    if (!LockInstallation(installation)) return 1;
    options.Args = {startup::ParamStr(0)};
    return updaterun::RestoreCommand(options, RunSteps(), std::cin, std::cout, std::cerr);
}

int Run(int argc, char** argv) {
    if (AnswerInformationSwitch(argc, argv)) return 0;
    if (SettingsRefused()) return 1;
    // Without a display the run goes on offscreen and unattended.
    const bool headless = Unset("DISPLAY") && Unset("WAYLAND_DISPLAY");
    if (headless && Unset("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // 1. The application object and its title.
    QApplication app(argc, argv);
    QApplication::setApplicationName("VX Renoval");
    QApplication::setApplicationDisplayName("VX Renoval");
    startup::SetCmdLine(argc, argv);
    // A termination request makes the run fail in order (see
    // TUpdateForm::Terminate); before the window exists it is only recorded,
    // and the window's first step fails at once.
    startup::TTerminationSignals termination;

    // 2. Another instance in charge, or a "quit" request with nothing running.
    struct Finalize {
        ~Finalize() { startup::FinalizeCheckPrevious(); }
    } finalize;
    if (startup::CheckPreviousInstance(static_cast<std::int32_t>(::getpid()), 1)) return 0;

    // 3 to 5. The update-file association.
    const std::string exe = startup::ParamStr(0);
    const bool regonly = startup::FindCmdLineParam("regonly", "", true);
    const std::string command = platform::ReadAssociationCommand(startup::kUpdateFileExt);
    if (startup::RegistrationNeeded(command, exe) || regonly)
        startup::RegisterUpdateFiles(exe, startup::FindCmdLineParam("systemwide", "", true));
    if (regonly) return 0;
    // One update of the installation at a time, whichever user starts it.
    std::unique_ptr<startup::TInstallationLock> installation;
    if (!LockInstallation(installation)) return 1;

    // 6. The window of the run; Step::Finish ends the application.
    startup::TInstanceChannel channel(startup::InstanceChannelName(exe));
    std::vector<std::string> args;
    for (int i = 0; i <= startup::ParamCount(); ++i)
        args.push_back(startup::ParamStr(i));
    updaterun::TUpdateFormSetup setup;
    setup.Args = std::move(args);
    setup.Headless = headless;
    setup.Steps = RunSteps();
    updaterun::TUpdateForm form(std::move(setup));
    QObject::connect(&form, &updaterun::TUpdateForm::ApplicationEnd, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    // Another start of this program brings the window to the front.
    QObject::connect(&channel, &startup::TInstanceChannel::MessageReceived, &form,
                     [&form](int Msg, int, int) {
                         if (Msg == startup::WM_INSTANCE_MESSAGE) form.ComeToFront();
                     });
    QObject::connect(&termination, &startup::TTerminationSignals::Terminate, &form,
                     &updaterun::TUpdateForm::Terminate);

    form.show();
    app.exec();
    // A run ended by a termination request did not finish: not a success.
    // One that had made its last change when the request came keeps its
    // outcome.
    return form.Failed() || !form.Finished() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    // A write past the file size limit fails with its error like a full
    // disk does, instead of ending the process in the middle of a step.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        if (const std::optional<int> status = JournalCommand(argc, argv)) return *status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "renoval: %s\n", e.what());
        return 1;
    }
    // A misspelt switch must not start a full run that stops the server
    // program: anything the program does not take ends here.
    {
        std::vector<std::string> args(argv, argv + argc);
        const std::string exe = startup::ExecutablePath();
        const std::string appDir = std::filesystem::path(exe).parent_path().string() + "/";
        if (const auto unknown = startup::UnknownParam(
                args, {kCheckSwitch, kDownloadSwitch, kUnattendedSwitch, "--help", "--version"},
                appDir)) {
            std::fprintf(stderr, "renoval: unknown argument \"%s\"\n\n%s", unknown->c_str(),
                         kUsage);
            return 2;
        }
    }
    try {
        for (int i = 1; i < argc; ++i)
            for (const char* console : {kCheckSwitch, kDownloadSwitch})
                if (std::strcmp(argv[i], console) == 0) return Check(argc, argv, console);
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], kUnattendedSwitch) == 0) return Unattended(argc, argv);
        return Run(argc, argv);
    } catch (const std::exception& e) {
        // The single-instance record could not be set up.
        std::fprintf(stderr, "renoval: %s\n", e.what());
        return 1;
    }
}
