/*
 * Translates server version levels to names and back through one name table, and copies option
 * objects field by field. Assign of the server options hands its two owned objects on to their own
 * Assign, so source and target keep separate storage. A field added to one of these classes has to
 * be added to its Assign too, or a copy keeps the target's old value.
 */
#include "engine/frame/dbcDBOptions.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace engine {

namespace {
// Indexed by the numeric value of TIBSQLServerVersionType, so the order must follow the enum:
// index 7 is "st_FireBird_2x" and index 9 "st_FireBird_3x".
constexpr std::array<const char*, 10> kVersionNames = {
    "st_InterBase_4x", "st_InterBase_5x", "st_InterBase_6x", "st_FireBird_1x",  "st_Yaffil_1x",
    "st_FireBird_15",  "st_InterBase_7x", "st_FireBird_2x",  "st_InterBase_75", "st_FireBird_3x",
};
} // namespace

const char* ServerVersionName(TIBSQLServerVersionType v) {
    // A value past the table gives an empty string, not a null pointer.
    return v < kVersionNames.size() ? kVersionNames[v] : "";
}

// Matches the exact spelling; out stays untouched when nothing matches.
bool ServerVersionFromName(const std::string& name, TIBSQLServerVersionType& out) {
    for (std::size_t i = 0; i < kVersionNames.size(); ++i) {
        if (name == kVersionNames[i]) {
            out = static_cast<TIBSQLServerVersionType>(i);
            return true;
        }
    }
    return false;
}

bool ParseServerVersion(std::string_view text, TIBSQLServerVersionType& out) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    };
    for (std::size_t i = 0; i < kVersionNames.size(); ++i) {
        const std::string_view name = kVersionNames[i];
        // substr(3) drops "st_", so " firebird_15 " matches index 5 after trimming. A new name in
        // the table must keep a prefix of three characters.
        if (!text.empty() && (same(text, name) || same(text, name.substr(3)))) {
            out = static_cast<TIBSQLServerVersionType>(i);
            return true;
        }
    }
    return false;
}

void TConnectionOptions::Assign(const TConnectionOptions& source) {
    if (&source == this) return;
    DatabaseName = source.DatabaseName;
    UserName = source.UserName;
    Password = source.Password;
    RoleName = source.RoleName;
    Port = source.Port;
    HostName = source.HostName;
    UseWindowsAuthentication = source.UseWindowsAuthentication;
    ConnectionString = source.ConnectionString;
    Protocol = source.Protocol;
    ClientLibrary = source.ClientLibrary;
}

void TIBCompareOptions::Assign(const TIBCompareOptions& source) {
    if (&source == this) return;
    DbCharsetCompare = source.DbCharsetCompare;
    FldCharsetCompare = source.FldCharsetCompare;
    UpdateDescriptionMode = source.UpdateDescriptionMode;
    ModifySystemTables = source.ModifySystemTables;
    GenerateCOMMIT = source.GenerateCOMMIT;
    UseRECONNECT = source.UseRECONNECT;
    AllowDataTypeConversion = source.AllowDataTypeConversion;
    UpdateFieldPosition = source.UpdateFieldPosition;
    ExtractOnlyComparedObjects = source.ExtractOnlyComparedObjects;
    IgnoreIBEObjects = source.IgnoreIBEObjects;
}

void TIBDatabaseOptions::Assign(const TIBDatabaseOptions& source) {
    if (&source == this) return;
    PageSize = source.PageSize;
    DBSQLDialect = source.DBSQLDialect;
}

TIBServerOptions::TIBServerOptions()
    : FIBCompareOptions(std::make_unique<TIBCompareOptions>()),
      FDatabaseOptions(std::make_unique<TIBDatabaseOptions>()) {}

TIBServerOptions::~TIBServerOptions() = default;

void TIBServerOptions::Assign(const TIBServerOptions& source) {
    if (&source == this) return;
    SQLServerVersion = source.SQLServerVersion;
    SQLDialect = source.SQLDialect;
    // Copied directly because SetDBCharSet has already upper-cased the source's value.
    FDBCharSet = source.FDBCharSet;
    FIBCompareOptions->Assign(*source.FIBCompareOptions);
    FDatabaseOptions->Assign(*source.FDatabaseOptions);
}

void TIBServerOptions::SetDBCharSet(const std::string& value) {
    // Works byte by byte; the unsigned char parameter keeps the argument within the range toupper
    // accepts.
    FDBCharSet = value;
    std::transform(FDBCharSet.begin(), FDBCharSet.end(), FDBCharSet.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
}

} // namespace engine
