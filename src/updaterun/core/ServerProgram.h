#pragma once

// The server program of the module family, outside this system: asked to
// quit with "quit" before the update, started again with "start min" after it;
// or, when the settings name the systemd unit that runs it ([Server] Unit),
// stopped and started through systemctl.

#include <QStringList>
#include <stdexcept>
#include <string>

namespace updaterun {

class TRunHost;

// The server program is still running when the run is about to change
// something: the run fails before any change.
class ServerNotStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Stops the server program before the run's first change, once per run: its
// "quit" request, or "systemctl stop" of its unit; then waits until it has
// really stopped (no process of its executable left, or the unit inactive),
// [Server] StopSeconds at most. A program or unit that does not stop throws
// ServerNotStopped: the run must not replace a program that is still running.
void StopServerProgram(TRunHost& Host);

// Whether a process of Exe runs (its executable, or the script an
// interpreter runs), other than this one.
bool ProgramRunning(const std::string& Exe);

// Starts the server program again, once per run, as soon as the run has made
// its last change: "start min", or "systemctl start" of its unit. Nothing when
// the run never asked it to stop, or it was started already. A start that
// fails is a visible line of the log.
void RestartServerProgram(TRunHost& Host);

// Starts the server program with Arguments and ServerDir as its working
// folder, as a child of its own (under systemd, a start without a wait goes
// through systemd-run, so that the program outlives the run's unit); false
// when it cannot start. With a wait, it
// returns once that start has ended or WaitMs have passed: the "quit" request
// is done before anything else happens, so a later "start min" never overtakes it.
// A systemd-run that fails falls back to the direct start and says why in
// Note.
bool StartServerProgram(const std::string& ServerExe, const QStringList& Arguments,
                        const std::string& ServerDir, int WaitMs = 0, std::string* Note = nullptr);

} // namespace updaterun
