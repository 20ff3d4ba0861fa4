#pragma once

// The server program of the module family, outside this system: asked to
// quit with "quit" before the update, started again with "start min" after it.

#include <QStringList>
#include <string>

namespace updaterun {

// Starts the server program with Arguments and ServerDir as its working
// folder, as a child of its own (under systemd, a start without a wait goes
// through systemd-run, so that the program outlives the run's unit); false
// when it cannot start. With a wait, it
// returns once that start has ended or WaitMs have passed: the "quit" request
// is done before anything else happens, so a later "start min" never overtakes it.
bool StartServerProgram(const std::string& ServerExe, const QStringList& Arguments,
                        const std::string& ServerDir, int WaitMs = 0);

// Path with its extension (from the last "." of the file name on) replaced by
// Ext, or Ext appended when the file name has none.
std::string ChangeFileExt(const std::string& Path, const std::string& Ext);

// Appends "/" unless Path is empty or already ends with it.
std::string IncludeTrailingSlash(const std::string& Path);

} // namespace updaterun
