/*
 * Turns the INI settings file into a SettingsLoad: the settings, where they came from, the keys
 * whose values were unusable, and a refusal when no run may start. LoadSettings begins with an
 * object full of defaults, checks the file with stat, parses it into an IniFile and hands both to
 * ReadAll. ReadAll pulls the keys through a Reader, which overwrites a default when a usable value
 * is found and otherwise notes "Section/Key" in badValues. Problems are therefore collected in the
 * result and not thrown, and the caller has to look at refusal before it starts a run.
 */
#include "platform/Settings.h"

#include "platform/IniFile.h"
#include "support/StringFuncs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <sys/stat.h>

namespace platform {

namespace {

// An empty result means the word is neither a yes nor a no. It is kept apart from false so that
// Reader::Bool can report the key and leave the default.
std::optional<bool> ParseBool(std::string_view text) {
    for (std::string_view yes : {"1", "yes", "true", "on"})
        if (support::SameText(text, yes)) return true;
    for (std::string_view no : {"0", "no", "false", "off"})
        if (support::SameText(text, no)) return false;
    return std::nullopt;
}

std::optional<long> ParseInt(const std::string& text) {
    // Without this test an empty value would read as 0, because strtol would stop at once at the
    // terminating zero.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // spoil a good number.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be the number: "30s" stops at the "s" and gives nothing, and so does a
    // number too large for long.
    if (*end != '\0' || errno != 0) return std::nullopt;
    return value;
}

// Grammar: list := [ item { "," item } ]; items are trimmed, empty ones dropped.
std::vector<std::string> ParseList(std::string_view text) {
    std::vector<std::string> items;
    // Takes one item off the front per round. "7zz, ,7z" gives "7zz", then a blank item that is
    // dropped, then "7z", whose search finds no comma and ends the loop.
    while (true) {
        const size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t'))
            item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t'))
            item.remove_suffix(1);
        if (!item.empty()) items.emplace_back(item);
        if (comma == std::string_view::npos) return items;
        text.remove_prefix(comma + 1);
    }
}

// Reads single keys into the settings. A key that is not in the file leaves its target alone,
// which is how the defaults survive. It holds references, so the IniFile and the SettingsLoad must
// outlive it.
class Reader {
public:
    Reader(const IniFile& ini, SettingsLoad& load) : ini_(ini), load_(load) {}

    void Text(const char* section, const char* key, std::string& target) {
        // No check is made here: a value that is present but empty replaces the default with an
        // empty string. Settings that cannot be empty are checked in ReadAll afterwards.
        if (std::optional<std::string> value = ini_.Read(section, key)) target = *value;
    }
    void Bool(const char* section, const char* key, bool& target) {
        if (std::optional<std::string> value = ini_.Read(section, key)) {
            if (std::optional<bool> flag = ParseBool(*value))
                target = *flag;
            else
                Bad(section, key);
        }
    }
    // An integer from min to max.
    template <typename Apply>
    void Int(const char* section, const char* key, long min, long max, Apply apply) {
        if (std::optional<std::string> value = ini_.Read(section, key)) {
            const std::optional<long> number = ParseInt(*value);
            // Both limits are included, and a number outside them is not clamped. StopSeconds =
            // 4000 with a limit of 3600 is reported as bad, and the default of 120 stays. The
            // limits also keep the casts to int in the callers from losing digits.
            if (number && *number >= min && *number <= max)
                apply(*number);
            else
                Bad(section, key);
        }
    }
    void Bad(const char* section, const char* key) {
        load_.badValues.push_back(std::string(section) + "/" + key);
    }

private:
    const IniFile& ini_;
    SettingsLoad& load_;
};

// A systemd service name as systemctl takes it without a second thought:
// letters, digits and ":-_.\@", ending in ".service", not starting with "-"
// (it would read as an option).
bool IsServiceUnitName(const std::string& Name) {
    constexpr std::string_view kSuffix = ".service";
    // The size test refuses a bare ".service" with no name before it, and it also makes Name[0]
    // valid.
    if (Name.size() <= kSuffix.size() || !Name.ends_with(kSuffix) || Name[0] == '-') return false;
    // The parameter is unsigned char because isalnum is undefined for negative values, which a
    // plain char above 127 may have.
    return std::all_of(Name.begin(), Name.end(), [](unsigned char c) {
        return std::isalnum(c) ||
               std::string_view(":-_.\\@").find(static_cast<char>(c)) != std::string_view::npos;
    });
}

void ReadAll(const IniFile& ini, SettingsLoad& load) {
    RenovalSettings& s = load.settings;
    Reader r(ini, load);
    // Not set: no update server; the list comes from a local UPDATE.XML or
    // an update file, or the run ends before it changes anything.
    r.Text("Server", "Address", s.ServerAddress);
    // Runs after the read, so "host/updates" becomes "host/updates/". An empty address stays
    // empty, since that means there is no server.
    if (!s.ServerAddress.empty() && s.ServerAddress.back() != '/') s.ServerAddress += '/';
    r.Text("Server", "ReportAddress", s.ReportAddress);
    r.Text("Server", "InstallationId", s.InstallationId);
    r.Int("Server", "ServerType", 1, 2, [&s](long v) { s.ServerType2 = v == 2; });
    r.Text("Server", "Unit", s.ServerUnit);
    if (!s.ServerUnit.empty() && !IsServiceUnitName(s.ServerUnit)) {
        // Going on without the unit would ask the program itself to quit
        // and start it outside its unit: the run must not start at all.
        r.Bad("Server", "Unit");
        // The message quotes the name, so it must be built before the name is cleared below.
        load.refusal =
            "[Server] Unit \"" + s.ServerUnit + "\" is not the name of a systemd service";
        s.ServerUnit.clear();
    }
    r.Int("Server", "StopSeconds", 1, 3600,
          [&s](long v) { s.ServerStopSeconds = static_cast<int>(v); });

    r.Text("Support", "Web", s.SupportWeb);
    r.Text("Support", "Email", s.SupportEmail);
    r.Text("Support", "Phone", s.SupportPhone);
    r.Text("Support", "Messenger", s.SupportMessenger);

    // The number in the key is the index into ModuleFiles, so File3 replaces entry 3 and the
    // entries without a key keep their default names.
    for (int type = 0; type < kModuleTypeCount; ++type) {
        const std::string key = "File" + std::to_string(type);
        r.Text("Modules", key.c_str(), s.ModuleFiles[type]);
    }

    r.Text("Database", "User", s.DatabaseUser);
    r.Text("Database", "Password", s.DatabasePassword);
    r.Text("Package", "Password", s.PackagePasswordEnciphered);
    r.Text("Package", "PublicKey", s.PackagePublicKey);
    // The upper limit, 1L << 40, is 1 TiB.
    r.Int("Package", "MaxScriptBytes", 1, 1L << 40,
          [&s](long v) { s.PackageMaxScriptBytes = static_cast<std::uint64_t>(v); });
    r.Text("Catalogue", "CipherKey", s.CipherKey);
    if (std::optional<std::string> list = ini.Read("Catalogue", "FormatVersions"))
        s.ListFormatVersions = ParseList(*list);

    r.Bool("Run", "Unattended", s.Unattended);
    r.Int("Run", "DialogTimeout", 1, 3600, [&s](long v) { s.DialogTimeout = static_cast<int>(v); });
    r.Text("Run", "LogFolder", s.LogFolder);
    r.Int("Run", "KeepLogs", 1, 100000, [&s](long v) { s.KeepLogs = static_cast<int>(v); });

    r.Bool("Backup", "Enabled", s.BackupEnabled);
    r.Text("Backup", "Folder", s.BackupFolder);
    r.Int("Backup", "Keep", 1, 1000, [&s](long v) { s.BackupKeep = static_cast<int>(v); });
    r.Text("Journal", "Folder", s.JournalFolder);
    // The Text call has already overwritten the default, so it is taken again from a fresh
    // RenovalSettings. The download cache folder below is restored in the same way.
    if (s.JournalFolder.empty()) {
        r.Bad("Journal", "Folder");
        s.JournalFolder = RenovalSettings{}.JournalFolder;
    }

    r.Text("Engine", "ServerVersion", s.EngineServerVersion);

    r.Text("Platform", "ClientLibrary", s.SystemClientLibrary);
    // A list in the file replaces the default list as a whole and is not added to it.
    if (std::optional<std::string> list = ini.Read("Platform", "Archivers"))
        s.SystemArchivers = ParseList(*list);
    r.Text("Platform", "PackageInfo", s.PackageInfoFolder);

    r.Int("Download", "MaxBytes", 1, std::numeric_limits<long>::max(),
          [&s](long v) { s.DownloadMaxBytes = static_cast<std::uint64_t>(v); });
    // The upper limit is one week, 604800 seconds.
    r.Int("Download", "MaxSeconds", 1, 7 * 24 * 3600,
          [&s](long v) { s.DownloadMaxSeconds = static_cast<int>(v); });
    r.Text("Download", "CacheFolder", s.DownloadCacheFolder);
    // A relative folder would be taken against whatever folder the run was
    // started in ("/" under systemd).
    if (s.DownloadCacheFolder.empty() || s.DownloadCacheFolder.front() != '/') {
        r.Bad("Download", "CacheFolder");
        s.DownloadCacheFolder = RenovalSettings{}.DownloadCacheFolder;
    }
    // Zero is accepted here, unlike for MaxBytes.
    r.Int("Download", "CacheKeep", 0, std::numeric_limits<long>::max(),
          [&s](long v) { s.DownloadCacheKeep = static_cast<std::uint64_t>(v); });
    r.Int("Download", "Retries", 0, 100, [&s](long v) { s.DownloadRetries = static_cast<int>(v); });
    r.Int("Catalogue", "MaxProducts", 1, 100000,
          [&s](long v) { s.CatalogueMaxProducts = static_cast<int>(v); });
    // CatalogueRollout already holds Shares, so "shares" and an empty value need no assignment. An
    // unknown word is reported and leaves Shares in force.
    if (std::optional<std::string> rollout = ini.Read("Catalogue", "Rollout")) {
        if (support::SameText(*rollout, "all"))
            s.CatalogueRollout = RolloutPolicy::All;
        else if (support::SameText(*rollout, "never-early"))
            s.CatalogueRollout = RolloutPolicy::NeverEarly;
        else if (!rollout->empty() && !support::SameText(*rollout, "shares"))
            r.Bad("Catalogue", "Rollout");
    }
}

} // namespace

// The position is the module type, the same index as in the File0 to File14 keys, so the order
// must not change. A new type needs a name here as well as a higher kModuleTypeCount; a missing
// one would silently be an empty string.
std::array<std::string, kModuleTypeCount> RenovalSettings::DefaultModuleFiles() {
    return {"vxserver",      "VXTrade.exe",    "VXStore.exe", "VXLedger.exe", "VXPayroll.exe",
            "VXAssets.exe",  "VXProduct.exe",  "VXHotel.exe", "VXRetail.exe", "VXBackup.exe",
            "VXReports.exe", "VXExchange.exe", "VXAdmin.exe", "renoval",      "VXOnline.exe"};
}

std::string DefaultSettingsPath() {
    // A variable that is set but empty counts as not set.
    const char* env = std::getenv("RENOVAL_CONFIG");
    return env && *env ? std::string(env) : std::string("/etc/veltarin/renoval.conf");
}

SettingsLoad LoadSettings(const std::string& path) {
    SettingsLoad load;
    load.path = path;
    struct stat st {};
    // Only a file that does not exist counts as Missing, which gives plain defaults and no
    // refusal. Any other stat error goes on to Load.
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        load.source = SettingsLoad::Source::Missing;
        return load;
    }
    // Drops the file type bits and keeps the permissions: 0100600 becomes 0600.
    load.mode = st.st_mode & 07777;
    // Any single bit for group or others is enough: 0640 is exposed, 0600 is not. This is only
    // recorded; the file is still read.
    load.exposed = (st.st_mode & (S_IRWXG | S_IRWXO)) != 0;
    IniFile ini;
    std::string error;
    if (!ini.Load(path, &error)) {
        // The settings are still the defaults here, but refusal keeps them from being used for a
        // run: a file that is there was meant to say something.
        load.source = SettingsLoad::Source::Unreadable;
        load.refusal = "the settings file cannot be read: " + error;
        return load;
    }
    load.source = SettingsLoad::Source::File;
    ReadAll(ini, load);
    return load;
}

} // namespace platform
