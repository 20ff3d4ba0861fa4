/*
 * Connects briefly to a database to learn its dialect and server version, and maps the version
 * text to a statement level. A failed probe raises no error; callers check Opened before using the
 * facts.
 */
#include "VxsqlTarget.h"

#include "platform/FbDatabase.h"

#include <exception>
#include <regex>

namespace vxsql {

TargetFacts ProbeTarget(const TargetLogin& Login) {
    TargetFacts facts;
    try {
        platform::FbDatabase db;
        db.DatabaseName = Login.Database;
        db.LibraryName = Login.ClientLibrary;
        db.Params.Lines.clear();
        if (!Login.User.empty()) db.Params.Add("user_name=" + Login.User);
        if (!Login.Password.empty()) db.Params.Add("password=" + Login.Password);
        if (!Login.CharSet.empty()) db.Params.Add("lc_ctype=" + Login.CharSet);
        db.Connect();
        facts.Dialect = db.DatabaseSQLDialect();
        facts.ServerVersion = db.ServerVersion();
        // Set after both queries, so that a failure in either leaves it false.
        facts.Opened = true;
        db.Disconnect();
    } catch (const std::exception&) {
        // The run reports why the database cannot be opened when it needs it.
    }
    return facts;
}

// version text := platform "-V" n "." n "." n "." n [ " " product " " major "." minor ]
int ServerMajorVersion(const std::string& VersionText) {
    std::smatch m;
    if (std::regex_search(VersionText, m, std::regex(R"(V(\d+)\.\d+\.\d+\.\d+\s+\S+\s+(\d+)\.)")))
        return std::stoi(m.str(2));
    // Without a product part, the number after V counts: "V2.5" gives 2.
    if (std::regex_search(VersionText, m, std::regex(R"(V(\d+)\.\d+)"))) return std::stoi(m.str(1));
    return 0;
}

engine::TIBSQLServerVersionType LevelForServer(const std::string& VersionText) {
    // Unrecognised text yields 0 and so selects st_FireBird_2x.
    return ServerMajorVersion(VersionText) >= 3 ? engine::st_FireBird_3x : engine::st_FireBird_2x;
}

} // namespace vxsql
