#include "updaterun/core/ServerProgram.h"

#include "platform/ChildProcess.h"
#include "support/StringFuncs.h"
#include "updaterun/core/RunHost.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace updaterun {

namespace {

// Under systemd a process the run starts belongs to the run's unit: systemd
// ends it together with the unit (a oneshot service ends when renoval does)
// and it shares the unit's private /tmp. The server program runs on after
// the run, so under systemd its start goes through systemd-run, as a
// transient unit of its own. A service's processes carry INVOCATION_ID.
std::string SystemdRun() {
    const char* invocation = std::getenv("INVOCATION_ID");
    if (!invocation || !*invocation) return {};
    return platform::FindProgram("systemd-run");
}

// How long the server program's "quit" request itself may take; the wait
// for the program to be gone follows it.
constexpr int kQuitWaitMs = 5000;
// How often the run looks whether the server program has stopped.
constexpr int kStopPollMs = 100;

// systemctl with Args and the unit's name as its last argument, run to its
// end; its exit status and standard output.
struct TSystemctl {
    int ExitCode = -1;
    std::string Output;
    std::string Error;
};

TSystemctl Systemctl(std::vector<std::string> Args, const std::string& Unit) {
    const std::string program = platform::FindProgram("systemctl");
    if (program.empty()) return {-1, {}, "systemctl is not installed"};
    Args.insert(Args.begin(), "systemctl");
    Args.push_back("--");
    Args.push_back(Unit);
    TSystemctl result;
    platform::ChildProcess child;
    const auto ran = child.Run(program, Args, {}, {},
                               [&result](std::string_view Chunk) { result.Output += Chunk; });
    if (ran.StartError != 0) return {-1, {}, "systemctl cannot be started"};
    result.ExitCode = ran.ExitCode;
    result.Output = support::Trimmed(result.Output);
    result.Error = support::Trimmed(ran.Error);
    return result;
}

// Whether systemctl says the unit is running or on its way there or out.
bool UnitBusy(const std::string& Unit) {
    const std::string state = Systemctl({"is-active"}, Unit).Output;
    return state == "active" || state == "activating" || state == "deactivating" ||
           state == "reloading";
}

} // namespace

// The canonical form of Path, relative paths taken from Dir.
static std::filesystem::path Canonical(const std::filesystem::path& Path,
                                       const std::filesystem::path& Dir) {
    std::error_code ec;
    const auto full = std::filesystem::weakly_canonical(Path.is_absolute() ? Path : Dir / Path, ec);
    return ec ? std::filesystem::path() : full;
}

bool ProgramRunning(const std::string& Exe) {
    const std::filesystem::path exe = Canonical(Exe, "/");
    if (exe.empty()) return false;
    const std::string self = std::to_string(::getpid());
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid == self || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        if (std::filesystem::read_symlink(entry.path() / "exe", linkError) == exe) return true;
        // A script runs as its interpreter, with its path as the first
        // argument.
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        const std::string cmdline((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        const std::filesystem::path cwd =
            std::filesystem::read_symlink(entry.path() / "cwd", linkError);
        std::size_t start = 0;
        for (int arg = 0; arg < 2 && start < cmdline.size(); ++arg) {
            const std::size_t end = std::min(cmdline.find('\0', start), cmdline.size());
            const std::string value = cmdline.substr(start, end - start);
            if (!value.empty() && value[0] != '-' && Canonical(value, cwd) == exe) return true;
            start = end + 1;
        }
    }
    return false;
}

void StopServerProgram(TRunHost& Host) {
    TRunState& run = Host.Run();
    if (run.ServerExe.empty() || run.ServerStopped) return;
    // From here on the run starts it again, whatever happens.
    run.ServerStopped = true;
    const int waitSeconds = run.Settings.ServerStopSeconds;
    const QDeadlineTimer deadline(static_cast<qint64>(waitSeconds) * 1000);
    const std::string& unit = run.Settings.ServerUnit;
    if (unit.empty()) {
        Host.AddLog(fmt::format("Спиране на сървъра {}", run.ServerExe), true);
        StartServerProgram(run.ServerExe, {"quit"}, run.ServerDir, kQuitWaitMs);
        while (ProgramRunning(run.ServerExe)) {
            if (deadline.hasExpired())
                throw ServerNotStopped(fmt::format(
                    "the server program {} is still running {} s after it was asked to quit "
                    "([Server] StopSeconds); nothing was changed",
                    run.ServerExe, waitSeconds));
            Host.ProcessMessages();
            QThread::msleep(kStopPollMs);
        }
        return;
    }
    Host.AddLog(fmt::format("Спиране на услугата на сървъра {}", unit), true);
    const TSystemctl stop = Systemctl({"stop"}, unit);
    if (stop.ExitCode != 0)
        throw ServerNotStopped(fmt::format("systemctl stop {} failed: {}", unit,
                                           stop.Error.empty() ? "no reason given" : stop.Error));
    // systemctl waits for the stop job; a unit whose processes are still
    // going (another job, a slow stop) is waited for, within bounds.
    while (UnitBusy(unit)) {
        if (deadline.hasExpired())
            throw ServerNotStopped(
                fmt::format("the server program's unit {} has not stopped within {} s ([Server] "
                            "StopSeconds); nothing was changed",
                            unit, waitSeconds));
        Host.ProcessMessages();
        QThread::msleep(200);
    }
}

void RestartServerProgram(TRunHost& Host) {
    TRunState& run = Host.Run();
    if (run.ServerExe.empty() || !run.ServerStopped || run.ServerStarted) return;
    run.ServerStarted = true;
    const std::string& unit = run.Settings.ServerUnit;
    if (unit.empty()) {
        std::string note;
        const bool started =
            StartServerProgram(run.ServerExe, {"start", "min"}, run.ServerDir, 0, &note);
        if (!note.empty()) Host.AddLog(note, true);
        if (!started) {
            run.ServerDown = fmt::format("Сървърът {} не може да бъде стартиран", run.ServerExe);
            Host.AddLog(run.ServerDown, true);
        }
        return;
    }
    const TSystemctl start = Systemctl({"start"}, unit);
    if (start.ExitCode != 0) {
        run.ServerDown =
            fmt::format("Услугата на сървъра {} не може да бъде стартирана: {}", unit, start.Error);
        Host.AddLog(run.ServerDown, true);
    } else {
        Host.AddLog(fmt::format("Услугата на сървъра {} е стартирана", unit), true);
    }
}

bool StartServerProgram(const std::string& ServerExe, const QStringList& Arguments,
                        const std::string& ServerDir, int WaitMs, std::string* Note) {
    // The server program runs on long after the run: it gets none of our
    // descriptors (sockets, the log file, lock files, the database client's
    // connections) but its standard streams.
    platform::CloseOnExecAll();
    const QString program = QString::fromStdString(ServerExe);
    // A start that is waited for ("quit") ends within the run.
    if (const std::string systemdRun = WaitMs > 0 ? std::string() : SystemdRun();
        !systemdRun.empty()) {
        // systemd-run returns once the unit has started, or says why not (no
        // running systemd, a unit refused): then the program starts
        // directly, as a child that may end with the run's unit.
        std::vector<std::string> args{"systemd-run",
                                      "--quiet",
                                      "--collect",
                                      "--description=Server program, started by renoval",
                                      "--working-directory=" + ServerDir,
                                      "--",
                                      ServerExe};
        for (const QString& argument : Arguments)
            args.push_back(argument.toStdString());
        platform::ChildProcess child;
        child.WorkDir = ServerDir;
        const auto ran = child.Run(systemdRun, args, {}, {}, [](std::string_view) {});
        if (ran.StartError == 0 && ran.ExitCode == 0) return true;
        if (Note)
            *Note = fmt::format("systemd-run не стартира сървъра {} ({}); сървърът се стартира "
                                "пряко",
                                ServerExe,
                                ran.StartError != 0 ? std::string("cannot be started")
                                : ran.Error.empty() ? fmt::format("exit status {}", ran.ExitCode)
                                                    : support::Trimmed(ran.Error));
    }
    qint64 pid = 0;
    if (!QProcess::startDetached(program, Arguments, QString::fromStdString(ServerDir), &pid))
        return false;
    // The detached child belongs to init: it is gone once its pid is.
    const QDeadlineTimer deadline(WaitMs);
    while (WaitMs > 0 && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0 &&
           !deadline.hasExpired())
        QThread::msleep(10);
    return true;
}

} // namespace updaterun
