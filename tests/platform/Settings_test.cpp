/*
 * Loads ini-style settings files and compares both the settings and the report that comes with
 * them: where they came from, why the run is refused, which values were bad and whether others can
 * read the file. A text is written to a temporary file, loaded and deleted before the checks. A
 * bad value keeps its default and is named as Section/Key, and a bad service unit also refuses the
 * run. A missing file simply gives the defaults, but one that is there and cannot be read refuses
 * the run.
 */
#include "platform/Settings.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::LoadSettings;
using platform::RenovalSettings;
using platform::SettingsLoad;

namespace {

// Writes Text to a new file and returns its path; the caller removes it. mkstemp replaces the X's
// in the pattern itself, so the string must be writable and afterwards holds the real name. The
// descriptor is closed at once because the text goes through a stream. The mode is set after the
// write, so it cannot get in the way of writing.
fs::path WriteTemp(const std::string& text, mode_t mode) {
    std::string pattern = (fs::temp_directory_path() / "renoval-conf-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    ::close(fd);
    std::ofstream(pattern) << text;
    ::chmod(pattern.c_str(), mode);
    return pattern;
}

// The settings of a file of the owner's alone that holds Text.
SettingsLoad LoadText(const std::string& Text) {
    const fs::path file = WriteTemp(Text, 0600);
    SettingsLoad load = LoadSettings(file.string());
    fs::remove(file);
    return load;
}

// The bad values a load names when one value, Key, is bad or not.
std::vector<std::string> BadIf(bool Bad, const char* Key) {
    return Bad ? std::vector<std::string>{Key} : std::vector<std::string>{};
}

} // namespace

TEST(Settings, MissingFileGivesTheDefaults) {
    const SettingsLoad load = LoadSettings("/nonexistent/renoval.conf");
    EXPECT_EQ(load.source, SettingsLoad::Source::Missing);
    EXPECT_TRUE(load.refusal.empty());
    // No built-in update server: an unconfigured site asks no host.
    EXPECT_EQ(load.settings.ServerAddress, "");
    // The next test leaves File13 out of its text and expects this same name.
    EXPECT_EQ(load.settings.ModuleFiles[13], "renoval");
    EXPECT_FALSE(load.settings.ModuleFiles[0].empty());
    EXPECT_EQ(load.settings.DatabaseUser, "SYSDBA");
    EXPECT_TRUE(load.settings.DatabasePassword.empty());
    EXPECT_FALSE(load.settings.Unattended);
}

TEST(Settings, ReadsEveryValue) {
    // The text mixes forms: Address has blanks around the equals sign and no slash at its end,
    // File14 is empty, and FormatVersions has stray blanks and an empty entry. The checks below
    // show what becomes of each.
    const fs::path file = WriteTemp(R"([Server]
Address = https://updates.example.org/vx
ReportAddress=reports@example.org
InstallationId={1234-ABCD}
ServerType=2
[Support]
Web=www.example.org
Email=help@example.org
Phone=+359 2 000 000
Messenger=vx.support
[Modules]
File0=srvprog
File14=
[Database]
User=ADMIN
Password=s3cret
[Package]
Password=QUJDRA==
[Catalogue]
CipherKey=k3y
FormatVersions= 1.0 , 1.1,,2.0
[Run]
Unattended=yes
DialogTimeout=5
[Platform]
ClientLibrary=/opt/fb/lib/libfbclient.so
Archivers=7za
)",
                                    0600);
    const SettingsLoad load = LoadSettings(file.string());
    fs::remove(file);
    ASSERT_EQ(load.source, SettingsLoad::Source::File);
    EXPECT_FALSE(load.exposed);
    EXPECT_TRUE(load.badValues.empty());
    const RenovalSettings& s = load.settings;
    // A missing slash is added at the end, so /vx is loaded as /vx/. An address that already ends
    // in one stays unchanged, as the last test shows.
    EXPECT_EQ(s.ServerAddress, "https://updates.example.org/vx/");
    EXPECT_EQ(s.ReportAddress, "reports@example.org");
    EXPECT_EQ(s.InstallationId, "{1234-ABCD}");
    // The file holds a number but the setting is a flag: 2 turns it on. The next test gives 3,
    // which is a bad value and leaves it off.
    EXPECT_TRUE(s.ServerType2);
    EXPECT_EQ(s.SupportWeb, "www.example.org");
    EXPECT_EQ(s.SupportEmail, "help@example.org");
    EXPECT_EQ(s.SupportPhone, "+359 2 000 000");
    EXPECT_EQ(s.SupportMessenger, "vx.support");
    EXPECT_EQ(s.ModuleFiles[0], "srvprog");
    EXPECT_EQ(s.ModuleFiles[13], "renoval");
    // An empty module name is kept as empty and is not a bad value, whereas File13, absent from
    // the text, keeps its default.
    EXPECT_EQ(s.ModuleFiles[14], "");
    EXPECT_EQ(s.DatabaseUser, "ADMIN");
    EXPECT_EQ(s.DatabasePassword, "s3cret");
    EXPECT_EQ(s.PackagePasswordEnciphered, "QUJDRA==");
    EXPECT_EQ(s.CipherKey, "k3y");
    // The list is split at commas, the blanks around each entry are trimmed and the empty entry
    // between two commas is dropped, which leaves three versions.
    EXPECT_EQ(s.ListFormatVersions, (std::vector<std::string>{"1.0", "1.1", "2.0"}));
    EXPECT_TRUE(s.Unattended);
    EXPECT_EQ(s.DialogTimeout, 5);
    EXPECT_EQ(s.SystemClientLibrary, "/opt/fb/lib/libfbclient.so");
    EXPECT_EQ(s.SystemArchivers, (std::vector<std::string>{"7za"}));
}

TEST(Settings, BadValuesKeepTheirDefaultsAndAreNamed) {
    // Mode 0644 lets group and others read the file. That sets exposed and reports the mode, but
    // the load goes on and refusal stays empty. The empty Address is not counted as bad.
    const fs::path file = WriteTemp(
        "[Server]\nAddress=\nServerType=3\n[Run]\nUnattended=maybe\nDialogTimeout=0\n", 0644);
    const SettingsLoad load = LoadSettings(file.string());
    fs::remove(file);
    EXPECT_TRUE(load.exposed);
    EXPECT_EQ(load.mode, 0644u);
    // Comparing vectors pins the order of the names too, with the Server value ahead of those of
    // Run.
    EXPECT_EQ(load.badValues, (std::vector<std::string>{"Server/ServerType", "Run/Unattended",
                                                        "Run/DialogTimeout"}));
    EXPECT_TRUE(load.refusal.empty());
    EXPECT_EQ(load.settings.ServerAddress, "");
    EXPECT_FALSE(load.settings.ServerType2);
    EXPECT_FALSE(load.settings.Unattended);
    EXPECT_EQ(load.settings.DialogTimeout, 30);
}

// The bounds of what the update server may send; MaxBytes goes past 32 bits.
TEST(Settings, DownloadAndCatalogueBounds) {
    const RenovalSettings defaults;
    // The default is 2 to the power 32, one more than an unsigned 32-bit number can hold; a
    // narrower field would wrap it to 0.
    EXPECT_EQ(defaults.DownloadMaxBytes, 4294967296u);
    EXPECT_EQ(defaults.DownloadMaxSeconds, 7200);
    EXPECT_EQ(defaults.CatalogueMaxProducts, 10000);
    // The first case sets all three bounds to usable values. The second tries a zero, a negative
    // number and a word, one per key, and each falls back to the default checked above.
    struct Case {
        const char* text;
        std::uint64_t maxBytes;
        int maxSeconds;
        int maxProducts;
        std::vector<std::string> bad;
    } cases[] = {
        {"[Download]\nMaxBytes=8589934592\nMaxSeconds=30\n[Catalogue]\nMaxProducts=5\n",
         8589934592u,
         30,
         5,
         {}},
        {"[Download]\nMaxBytes=0\nMaxSeconds=-1\n[Catalogue]\nMaxProducts=many\n",
         4294967296u,
         7200,
         10000,
         {"Download/MaxBytes", "Download/MaxSeconds", "Catalogue/MaxProducts"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SettingsLoad load = LoadText(c.text);
        EXPECT_EQ(load.settings.DownloadMaxBytes, c.maxBytes);
        EXPECT_EQ(load.settings.DownloadMaxSeconds, c.maxSeconds);
        EXPECT_EQ(load.settings.CatalogueMaxProducts, c.maxProducts);
        EXPECT_EQ(load.badValues, c.bad);
    }
}

// The package cache and resumed transfers: an empty folder and values out
// of range keep their defaults and are named; CacheKeep goes past 32 bits.
TEST(Settings, CacheAndRetries) {
    const RenovalSettings defaults;
    EXPECT_EQ(defaults.DownloadCacheFolder, "/var/cache/renoval");
    EXPECT_EQ(defaults.DownloadCacheKeep, 2147483648u);
    EXPECT_EQ(defaults.DownloadRetries, 3);
    // Zero is a usable value for CacheKeep and Retries, unlike MaxBytes in the test before: the
    // first case loads Retries=0 and the second CacheKeep=0, with nothing named as bad. The third
    // case has an empty folder, a negative size and 101 retries, and all three fall back.
    struct Case {
        const char* text;
        std::string folder;
        std::uint64_t keep;
        int retries;
        std::vector<std::string> bad;
    } cases[] = {
        {"[Download]\nCacheFolder=/srv/cache\nCacheKeep=8589934592\nRetries=0\n",
         "/srv/cache",
         8589934592u,
         0,
         {}},
        {"[Download]\nCacheKeep=0\n", "/var/cache/renoval", 0, 3, {}},
        {"[Download]\nCacheFolder=\nCacheKeep=-1\nRetries=101\n",
         "/var/cache/renoval",
         2147483648u,
         3,
         {"Download/CacheFolder", "Download/CacheKeep", "Download/Retries"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SettingsLoad load = LoadText(c.text);
        EXPECT_EQ(load.settings.DownloadCacheFolder, c.folder);
        EXPECT_EQ(load.settings.DownloadCacheKeep, c.keep);
        EXPECT_EQ(load.settings.DownloadRetries, c.retries);
        EXPECT_EQ(load.badValues, c.bad);
    }
}

TEST(Settings, MaxScriptBytes) {
    EXPECT_EQ(RenovalSettings{}.PackageMaxScriptBytes, 67108864u);
    // The default, 67108864, is 64 * 1048576. The value 64M would give the same number if suffixes
    // were understood, so only the bad flag shows that it was refused as a whole and not read as
    // 64.
    const struct {
        const char* value;
        std::uint64_t expected;
        bool bad;
    } cases[] = {
        {"1048576", 1048576u, false}, {"8589934592", 8589934592u, false}, // above 4 GB
        {"0", 67108864u, true},       {"-5", 67108864u, true},
        {"64M", 67108864u, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const SettingsLoad load =
            LoadText(std::string("[Package]\nMaxScriptBytes=") + c.value + "\n");
        EXPECT_EQ(load.settings.PackageMaxScriptBytes, c.expected);
        EXPECT_EQ(load.badValues, BadIf(c.bad, "Package/MaxScriptBytes"));
    }
}

// The server program's unit goes to systemctl as an argument: only a plain
// service name is taken.
TEST(Settings, ServerUnit) {
    EXPECT_EQ(RenovalSettings{}.ServerUnit, "");
    // An empty expected string marks a refused value. The checks below derive both the bad name
    // and the refusal from it, so a new case needs no further flag.
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {
        {"vxserver.service", "vxserver.service"},
        {"vx-server@main.service", "vx-server@main.service"},
        {"vxserver", ""},            // not a service
        {"--now.service", ""},       // an option
        {"vx server.service", ""},   // a blank
        {"vx;reboot.service", ""},   // a shell's character
        {"../vxserver.service", ""}, // a path
        {".service", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const SettingsLoad load = LoadText(std::string("[Server]\nUnit=") + c.value + "\n");
        EXPECT_EQ(load.settings.ServerUnit, c.expected);
        EXPECT_EQ(load.badValues, BadIf(*c.expected == '\0', "Server/Unit"));
        // A unit that cannot be used refuses the run.
        EXPECT_EQ(load.refusal.empty(), *c.expected != '\0') << load.refusal;
    }
}

// How the site takes products rolled out to a share of the installations.
TEST(Settings, CatalogueRollout) {
    using platform::RolloutPolicy;
    EXPECT_EQ(RenovalSettings{}.CatalogueRollout, RolloutPolicy::Shares);
    // Values are matched without regard to case. An empty value counts as not given and is not
    // named as bad, unlike an empty CacheFolder, while an unknown word or a number is named and
    // leaves Shares in force.
    const struct {
        const char* value;
        RolloutPolicy expected;
        bool bad;
    } cases[] = {
        {"", RolloutPolicy::Shares, false},
        {"shares", RolloutPolicy::Shares, false},
        {"all", RolloutPolicy::All, false},
        {"ALL", RolloutPolicy::All, false},
        {"never-early", RolloutPolicy::NeverEarly, false},
        {"never", RolloutPolicy::Shares, true},
        {"50", RolloutPolicy::Shares, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const SettingsLoad load = LoadText(std::string("[Catalogue]\nRollout=") + c.value + "\n");
        EXPECT_EQ(load.settings.CatalogueRollout, c.expected);
        EXPECT_EQ(load.badValues, BadIf(c.bad, "Catalogue/Rollout"));
    }
}

// A settings file that is there but cannot be read refuses the run, with
// the reason: not a regular file (a FIFO must not hang the read, a device
// must not be read without end), or larger than any settings file.
TEST(Settings, AFileThatIsThereButCannotBeReadRefusesTheRun) {
    // WriteTemp serves only to get a unique name here: its file is deleted and a folder takes its
    // place.
    const fs::path dir = WriteTemp("", 0600);
    fs::remove(dir);
    fs::create_directories(dir);
    const std::string fifo = (dir / "fifo.conf").string();
    // Nothing opens this FIFO for writing, so an ordinary blocking open for reading would wait for
    // ever and hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = (dir / "big.conf").string();
    // 5u << 20 is 5 * 1048576 = 5242880 semicolons, so the file is a little over 5 MiB. The stream
    // is a temporary that closes at the end of the statement, so the whole text is on disk before
    // the load.
    std::ofstream(big) << "[Server]\n" << std::string(5u << 20, ';');
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {dir.string(), "not a regular file"},
        {big, "at most"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const SettingsLoad load = LoadSettings(c.path);
        // Unreadable is kept apart from Missing, which would let the run go on with the defaults.
        EXPECT_EQ(load.source, SettingsLoad::Source::Unreadable);
        EXPECT_NE(load.refusal.find(c.reason), std::string::npos) << load.refusal;
    }
    fs::remove_all(dir);
}

// A byte-order mark before the first section is no part of its name; a
// relative cache folder is a bad value (it would depend on the folder the
// run was started in).
TEST(Settings, ByteOrderMarkAndRelativeCacheFolder) {
    // The three escaped bytes EF BB BF are the UTF-8 byte-order mark. A hex escape goes on for as
    // long as hex digits follow, so the bracket is what ends the last one.
    const SettingsLoad load = LoadText(
        "\xEF\xBB\xBF[Server]\nAddress=https://u.example.org/\n[Download]\nCacheFolder=cache\n");
    // If the mark were taken as part of the section's name, this address would belong to no known
    // section and stay empty.
    EXPECT_EQ(load.settings.ServerAddress, "https://u.example.org/");
    EXPECT_EQ(load.settings.DownloadCacheFolder, "/var/cache/renoval");
    EXPECT_EQ(load.badValues, std::vector<std::string>{"Download/CacheFolder"});
}
