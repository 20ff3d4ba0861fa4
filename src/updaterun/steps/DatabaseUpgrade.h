#pragma once

// Step::Databases: every installed database of the module being updated is brought to
// the new version. Per database: a backup (when enabled), the before lines,
// each metadata script through the schema engine, the after lines, and the
// new version recorded in memVers. The first failure stops the run.

#include "support/StringFuncs.h"

#include <string>

namespace platform {
class FbDatabase;
}

namespace updaterun {

struct TRunState;
struct TRunSteps;

// The upgrade connection takes the inventory connection's settings: user and
// password of the settings, character set WIN1251, dialect 3, the run's
// client library, no login prompt.
void ConfigureUpgradeConnection(const TRunState& Run, platform::FbDatabase& Database);

// The server part of the main database's connection string; "127.0.0.1"
// when it names none.
std::string MainServerName(const TRunState& Run);

enum class TConnectionChoice : int {
    Use = 0,      // connect with the string given
    PassOver = 1, // a local file that is missing: the database is passed over
    Invalid = 2,  // the directory cannot be read as a database path
};

// The connection string of a database row's Directory (see the rules in
// DatabaseUpgrade.cpp).
TConnectionChoice DatabaseConnectionString(const std::string& Directory,
                                           const std::string& MainServer, std::string& Out);

// Fills Steps.UpdateDatabases.
void InstallDatabaseUpgrade(TRunSteps& Steps);

} // namespace updaterun
