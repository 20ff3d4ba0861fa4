#pragma once

// The step numbers of the run and its failure codes, with the numbers they
// carry in the step message, the log and the error report. This is the one
// table that defines them; everything else uses the names.

#include <string>

namespace updaterun {

// A step of the run: the step message's number.
enum class Step : int {
    ReadList = 0,  // read the update list (ReadUpdateList)
    LoadList = 1,  // load the update list (LoadUpdateList)
    Start = 2,     // start the next update (StartUpdate)
    Download = 3,  // get the package (DownloadUpdate)
    Package = 4,   // install the package (ProcessPackage)
    Done = 6,      // one update done (UpdateDone)
    Error = 7,     // show and report the failure (ReportFailure)
    Databases = 8, // upgrade the module's databases (UpdateDatabases)
    Finish = 9,    // end of the run (FinishRun)
};

// Where a step's own failure codes start: the step's base plus the stage it
// had reached.
enum class FailureBase : int {
    None = 0,
    ReadList = 100,
    Package = 300,
    Databases = 400,
    LoadList = 600,
};

// A failure code of the run, the step message's code. Codes without a name
// here are base + stage (see FailureBase and StageFailure).
enum class Failure : int {
    None = 0,
    // The package could not be got (its text is in LastError): the error
    // step's code of a failed download carries no number of its own.
    DownloadFailed = 0,
    // Creation of the window.
    NoServerPath = 1,
    ServerMissing = 2,
    ServerConfigMissing = 3,
    SystemDatabaseMissing = 6,
    SystemDatabaseNotFound = 7,
    InventoryConfig = 10,
    InventoryDatabaseNotFound = 11,
    InventoryConnect = 12,
    InventoryQuery = 13,
    // The list is for another server type.
    ListNotSuitable = 14,
    // Reading the update list.
    ListAccess = 101,
    ListVendorMissing = 102,
    ListTooDeep = 102, // the list is nested too deep to be read: no vendor block is looked for
    ListNameMissing = 103,
    ListEmailMissing = 104,
    ListKeyMissing = 105,
    ListFormatRejected = 106,
    ListProductRejected = 107,
    ListProductInvalid = 108,
    NoUpdatesNeeded = 109,
    // Getting the package.
    NoPackageAddress = 201,
    // Installing the package.
    PackageOpen = 301,
    PackageExtract = 302,
    PackageFiles = 305,
    PackageItemPath = 306,      // an item path that is absolute or climbs out
    NoRoomForExecutables = 306, // the executables do not fit where they go
    ExecutableWrite = 306,      // writing an executable failed
    // Upgrading the databases.
    DatabaseUpgrade = 401,
    DatabaseNotFound = 402,
    DatabaseConnect = 403,
    BeforeScript = 404,
    MetadataScript = 406,
    AfterScript = 407,
    // The backup before a database's upgrade failed.
    BackupFailed = 420,
    // A database an earlier run left between versions was passed over.
    DatabaseHeld = 421,
    // Loading the update list.
    UpdateFileLoad = 601,
    ListLoad = 604,
    ListAddressMissing = 605,
    ListFileAccess = 607,
};

constexpr int Number(Step S) {
    return static_cast<int>(S);
}
constexpr int Number(Failure F) {
    return static_cast<int>(F);
}

// The code of a step that failed at Stage.
constexpr Failure StageFailure(FailureBase Base, int Stage) {
    return static_cast<Failure>(static_cast<int>(Base) + Stage);
}

// The message shown for a failure code; empty for codes without one
// (NoUpdatesNeeded among them: it is shown as an information dialog instead).
std::string FailureMessage(Failure Code);

// Whether a failure is reported to the update server: every code but
// ListNotSuitable and NoUpdatesNeeded.
constexpr bool IsReported(Failure Code) {
    return Code != Failure::ListNotSuitable && Code != Failure::NoUpdatesNeeded;
}

} // namespace updaterun
