#pragma once

// The data of one update run: what creation finds out (paths, the server
// program, the client library, the statement level), the two in-memory
// tables, the current update and its package contents, and the text of the
// last failure. It holds no widget: steps read and change it through their
// host (RunHost.h), so a step can be tested without a window.

#include "engine/frame/dbcDBOptions.h"
#include "platform/Settings.h"
#include "support/StringFuncs.h"
#include "updaterun/core/MemTables.h"

#include <memory>
#include <string>
#include <vector>

namespace updaterun {

class TJournal;

// The window's caption.
inline constexpr char kWindowTitle[] = "Автоматична актуализация";

// A database the run passed over: its version is not the one the update
// of its module requires.
struct TPassedOver {
    int ModuleType = 0;
    std::string Directory;
    std::string Version; // the update's version
};

struct TRunState {
    platform::RenovalSettings Settings;

    // Every log line of the run ("[time] text"), markers included, oldest first.
    std::vector<std::string> LogLines;
    // The text of the last failure, shown and reported with its code.
    std::string LastError;

    // Where things are. Folders end with "/".
    std::string AppDir;         // this program's folder
    std::string UpdateFile;     // the update file of the command line, or empty
    bool ListIsLocal = false;   // the update list is the application folder's UPDATE.XML
    std::string OwnVersion;     // this program's version, four parts
    std::string ServerDir;      // the server program's folder
    std::string ServerExe;      // the server program; empty: never restarted
    bool ServerStopped = false; // the run asked the server program to stop
    bool ServerStarted = false; // the server program was started again
    // Why the server program could not be started again; empty when it was.
    std::string ServerDown;
    std::string ServerIni;      // the server program's configuration file
    std::string UpdateDir;      // ServerDir + "update/"
    std::string ClientLibrary;  // the Firebird client library in use
    std::string ArchiveLibrary; // the 7-Zip program in use
    // This program was installed from the system's package: the package
    // manager updates it, never the run.
    bool OwnExeFromSystemPackage = false;
    // The system database as the server configuration names it, resolved
    // against the server folder; the inventory turns it into MainDatabase.
    std::string SystemDatabasePath;
    std::string MainDatabase;
    std::string ListURL; // the update list's address on the update server
    std::string InstallationId;
    bool ServerType2 = false;
    // The package password in plain text, deciphered from the settings at
    // creation; opens packages and update files. Never logged.
    std::string PackagePassword;
    // The schema engine's statement level, chosen at creation.
    engine::TIBSQLServerVersionType ServerVersion = engine::st_FireBird_1x;

    // The installed databases (memVers) and the updates to install (memUpdate).
    TVersTable memVers;
    TUpdateTable memUpdate;

    // The update being installed: its module type and version, and the
    // version it requires a database to be at (empty: any lower one).
    int CurrentType = 0;
    std::string CurrentVersion;
    std::string CurrentRequired;
    // Each update this run began, as "MODULETYPE:VERSION", in order: what
    // the reports to the update server name.
    std::vector<std::string> UpdatesBegun;
    // The package file of the current update: in the package cache, in the
    // download's private folder, or the local file the address names. A
    // package is never held in memory whole.
    std::string PackageFile;
    // Receives each extracted script item.
    std::string ExtractBuffer;
    // The file of the extracted executable item being written.
    std::string ExtractFile;
    // The package's metadata scripts in archive order, its before and after
    // lines.
    support::ScriptStreamList MetaScripts;
    std::vector<std::string> BeforeScript;
    std::vector<std::string> AfterScript;
    // The databases passed over in this run, and the executables of modules
    // without a database that could not be replaced.
    std::vector<TPassedOver> PassedOver;
    std::vector<std::string> NotReplaced;
    // Upper-cased names of the executables written in this run.
    std::vector<std::string> WrittenExes;

    // The installation's journal of runs, from the first step on.
    std::shared_ptr<TJournal> Journal;
    // A database left between versions by an earlier run was passed over:
    // the run does not end as a success.
    bool HeldPassedOver = false;

    // Empties what one update leaves behind (Step::Start and the end of the run).
    void ClearPackage() {
        PackageFile.clear();
        ExtractBuffer.clear();
        ExtractFile.clear();
        MetaScripts.clear();
        BeforeScript.clear();
        AfterScript.clear();
    }
};

// The support contact block shown with errors, from the settings.
std::string SupportContacts(const platform::RenovalSettings& Settings);

} // namespace updaterun
