#pragma once

// The server program of the module family, outside this system: asked to
// quit with "quit" before the update, started again with "start min" after it;
// or, when the settings name the systemd unit that runs it ([Server] Unit),
// stopped and started through systemctl.

#include <QStringList>
#include <string>

namespace updaterun {

class TRunHost;

// Stops the server program before the run changes anything: its "quit"
// request (at most a few seconds), or "systemctl stop" of its unit, waiting
// until the unit has stopped. A unit that cannot be stopped throws: the run
// must not replace a program that is still running.
void StopServerProgram(TRunHost& Host);

// Starts the server program again, once per run, as soon as the run has made
// its last change: "start min", or "systemctl start" of its unit. Nothing when
// no server program was found (ServerExe empty) or it was started already. A
// start that fails is a visible line of the log.
void RestartServerProgram(TRunHost& Host);

// Starts the server program with Arguments and ServerDir as its working
// folder, as a child of its own (under systemd, a start without a wait goes
// through systemd-run, so that the program outlives the run's unit); false
// when it cannot start. With a wait, it
// returns once that start has ended or WaitMs have passed: the "quit" request
// is done before anything else happens, so a later "start min" never overtakes it.
bool StartServerProgram(const std::string& ServerExe, const QStringList& Arguments,
                        const std::string& ServerDir, int WaitMs = 0);

} // namespace updaterun
