// What "vxsql run" finds out about its database before it loads the script:
// the database's SQL dialect and its server's version, which choose the
// statement level and the dialect of the connection.
#pragma once

#include "engine/frame/dbcDBOptions.h"

#include <string>

namespace vxsql {

struct TargetFacts {
    bool Opened = false;       // the database could be attached
    int Dialect = 0;           // its SQL dialect
    std::string ServerVersion; // "LI-V3.0.11.33637 Firebird 3.0"; may be empty
};

struct TargetLogin {
    std::string Database;
    std::string User;
    std::string Password;
    std::string CharSet;
    std::string ClientLibrary;
};

// Attaches to the database, reads its facts and detaches; Opened is false
// when it cannot be attached (nothing is reported).
TargetFacts ProbeTarget(const TargetLogin& Login);

// The major version in a server's version text: the product's own
// ("Firebird 3.0" gives 3), else the first of the "V" numbers; 0 when the
// text holds none.
int ServerMajorVersion(const std::string& VersionText);

// The statement level for a server: st_FireBird_3x for Firebird 3 or later,
// else st_FireBird_2x.
engine::TIBSQLServerVersionType LevelForServer(const std::string& VersionText);

} // namespace vxsql
