#pragma once

// The installed-module inventory: the system database of the installation
// (named by the server program's configuration) lists every module database
// through its selectable procedure GETBASEYEARSDIRECTORY. Creation reads
// those rows once into memVers. The connection (FBDatabase with trInfo and
// dsetVers) stays open for the whole run; the database upgrade takes its
// connection settings from here.

#include "updaterun/core/RunCodes.h"

#include <string>

namespace platform {
class FbDatabase;
}

namespace updaterun {

class TRunHost;
struct TRunState;
struct TRunSteps;

// The exact statement the inventory issues.
inline constexpr char kInventoryStatement[] = "select * from GETBASEYEARSDIRECTORY where exist = 1";

// How the run connects to the installation's databases: the inventory
// connection's settings, which the database upgrade copies. Password is a
// secret of the settings file and is never logged or shown.
struct TConnectionSettings {
    std::string User;
    std::string Password;
    std::string CharSet = "WIN1251";
    int Dialect = 3;
    std::string ClientLibrary; // empty: the system's client library
};

// The inventory connection's settings for this run: user and password of the
// settings file, WIN1251, dialect 3, the run's client library.
TConnectionSettings InventoryConnectionSettings(const TRunState& Run);

// Gives Database these settings (its login parameters, dialect, client
// library); the database name is left alone.
void ApplyConnectionSettings(const TConnectionSettings& Settings, platform::FbDatabase& Database);

// The connection string of the system database path Path, or the stage that
// rejects it: InventoryConfig when the path does not split,
// InventoryDatabaseNotFound when a local file is missing.
struct TInventoryTarget {
    Failure Code = Failure::None;
    std::string ConnectionString;
};
TInventoryTarget InventoryConnectionString(const std::string& Path);

// Fills the OpenInventory and CloseInventory hooks. The connection belongs
// to an object the hooks share; it lives as long as the hooks do.
void InstallInventory(TRunSteps& Steps);

} // namespace updaterun
