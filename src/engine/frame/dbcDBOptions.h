// Option objects of the schema engine: what to connect to, which
// InterBase/Firebird version and dialect a script is written for, a set of
// switches and facts about a database. Every holder owns its own option
// objects and copies values between them with Assign; they are never shared.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// Server type codes held by the executor, the connection, the parser and the
// structure. Only InterBase/Firebird is driven by this system.
enum TServerType : std::uint8_t {
    stIBServer = 1,
    stASAServer = 2,
    stMySQLServer = 3,
    stOracleServer = 4,
    stMSSQLServer = 5,
    stPGSQLServer = 6,
    stDB2Server = 7,
    stASEServer = 8,
};

enum TIBSQLServerVersionType : std::uint8_t {
    st_InterBase_4x = 0,
    st_InterBase_5x = 1,
    st_InterBase_6x = 2,
    st_FireBird_1x = 3,
    st_Yaffil_1x = 4,
    st_FireBird_15 = 5,
    st_InterBase_7x = 6,
    st_FireBird_2x = 7,
    st_InterBase_75 = 8,
    // Firebird 3 and later; numbered after the older levels so that no code
    // of theirs changes. For the grammar it stands above st_FireBird_2x.
    st_FireBird_3x = 9,
};

// Name of a server version as written in the code ("st_FireBird_2x"), and
// the reverse lookup; false when the name is unknown.
const char* ServerVersionName(TIBSQLServerVersionType v);
bool ServerVersionFromName(const std::string& name, TIBSQLServerVersionType& out);
// A level as a person writes it in a setting: the name above in any case,
// with or without its "st_" prefix, blanks around it ignored
// ("st_FireBird_3x", "firebird_3x"). False for an empty or unknown text.
bool ParseServerVersion(std::string_view text, TIBSQLServerVersionType& out);

enum TUpdateDescriptionType : std::uint8_t {
    udSysTables = 0,
    udDescribe = 1,
    udComment = 2,
};

enum TDBCProtocol : std::uint8_t {
    ptTCP = 0,
    ptSPX = 1,
    ptNamedPipe = 2,
    ptLocal = 3,
};

// SQL dialect 1 to 3.
using TIBSQLDialectType = std::uint8_t;

class TConnectionOptions {
public:
    TConnectionOptions() = default;
    TConnectionOptions(const TConnectionOptions&) = delete;
    TConnectionOptions& operator=(const TConnectionOptions&) = delete;

    void Assign(const TConnectionOptions& source);

    std::string DatabaseName;
    std::string UserName;
    std::string Password;
    std::string RoleName;
    std::int32_t Port = 0;
    std::string HostName;
    bool UseWindowsAuthentication = false;
    std::string ConnectionString;
    TDBCProtocol Protocol = ptTCP;
    std::string ClientLibrary;
};

class TIBCompareOptions {
public:
    TIBCompareOptions() = default;
    TIBCompareOptions(const TIBCompareOptions&) = delete;
    TIBCompareOptions& operator=(const TIBCompareOptions&) = delete;

    void Assign(const TIBCompareOptions& source);

    bool DbCharsetCompare = false;
    bool FldCharsetCompare = false;
    TUpdateDescriptionType UpdateDescriptionMode = udSysTables;
    bool ModifySystemTables = false;
    bool GenerateCOMMIT = false;
    bool UseRECONNECT = true;
    bool AllowDataTypeConversion = false;
    bool UpdateFieldPosition = true;
    bool ExtractOnlyComparedObjects = true;
    // The Firebird parser drops objects whose names begin with "IBE$".
    bool IgnoreIBEObjects = true;
};

class TIBDatabaseOptions {
public:
    TIBDatabaseOptions() = default;
    TIBDatabaseOptions(const TIBDatabaseOptions&) = delete;
    TIBDatabaseOptions& operator=(const TIBDatabaseOptions&) = delete;

    void Assign(const TIBDatabaseOptions& source);

    // Page size in bytes from a script's CREATE DATABASE; 0 = server default.
    std::int32_t PageSize = 0;
    // Dialect of the connected database, read right after connecting.
    std::int32_t DBSQLDialect = 0;
};

class TIBServerOptions {
public:
    TIBServerOptions();
    virtual ~TIBServerOptions();
    TIBServerOptions(const TIBServerOptions&) = delete;
    TIBServerOptions& operator=(const TIBServerOptions&) = delete;

    // Deep copy: the owned sub-objects are assigned from the source's,
    // never replaced.
    void Assign(const TIBServerOptions& source);

    TIBSQLServerVersionType SQLServerVersion = st_FireBird_15;
    TIBSQLDialectType SQLDialect = 3;

    const std::string& DBCharSet() const { return FDBCharSet; }
    // Stored upper-cased.
    void SetDBCharSet(const std::string& value);

    TIBCompareOptions& IBCompareOptions() { return *FIBCompareOptions; }
    const TIBCompareOptions& IBCompareOptions() const { return *FIBCompareOptions; }
    // Copies the given switches into the owned object.
    void SetIBCompareOptions(const TIBCompareOptions& value) { FIBCompareOptions->Assign(value); }

    TIBDatabaseOptions& DatabaseOptions() { return *FDatabaseOptions; }
    const TIBDatabaseOptions& DatabaseOptions() const { return *FDatabaseOptions; }

private:
    std::string FDBCharSet;
    std::unique_ptr<TIBCompareOptions> FIBCompareOptions;
    std::unique_ptr<TIBDatabaseOptions> FDatabaseOptions;
};

// The executor's form (published as IBServerOptions).
class TIBSQLExecOptions : public TIBServerOptions {};

// The connection's form.
class TIBEngineOptions : public TIBServerOptions {};

} // namespace engine
