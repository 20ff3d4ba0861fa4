#pragma once

// The settings of the updater: where the update server is, whom to tell about
// failures, how the installation identifies itself, the product's module file
// table, and the secrets of the run. They live only in the settings file
// ($RENOVAL_CONFIG, else /etc/veltarin/renoval.conf), which should be readable
// by its owner alone (mode 0600).
//
//   [Server]    Address (the update server; not set: none, the list must
//               come from a local UPDATE.XML or an update file), ReportAddress, InstallationId,
//               ServerType (1 or 2), Unit (the systemd service that runs the server program, e.g.
//               vxserver.service: the run stops and starts that unit instead
//               of asking the program to "quit" and starting it; empty: none;
//               a name that is not a service's refuses the run),
//               StopSeconds (how long the run waits for the server program
//               to be gone before its first change; 120)
//   [Support]   Web, Email, Phone, Messenger
//   [Modules]   File0 .. File14
//   [Database]  User, Password
//   [Package]   Password   (Base64 of the Blowfish-enciphered password)
//   [Catalogue] CipherKey, FormatVersions (comma-separated)
//   [Run]       Unattended (yes/no), DialogTimeout (seconds), LogFolder (one
//               log file per run), KeepLogs (how many log files are kept)
//   [Backup]    Enabled (yes/no), Folder (on the database server's side),
//               Keep (backups kept per database)
//   [Journal]   Folder (the installation's journal of runs, the executables
//               runs replaced, kept for undoing a run; /var/lib/renoval)
//   [Package]   PublicKey (Base64 of an Ed25519 public key; when set, every
//               package must carry a valid signature)
//   [Package]   MaxScriptBytes (the largest script item a package may hold,
//               checked from the archive's listing before anything is
//               unpacked, since scripts are kept in memory; 64 MB)
//   [Engine]    ServerVersion (forces the schema engine's statement level,
//               e.g. st_FireBird_2x; empty: chosen from the client library)
//   [Platform]  ClientLibrary (the system's Firebird client library, used when
//               the server folder has none), Archivers (7-Zip program names
//               looked up in PATH when the server folder has none),
//               PackageInfo (the system package manager's file lists, to tell
//               whether renoval was installed from its package; dpkg's folder)
//   [Download]  MaxBytes (the largest package a transfer takes when the update
//               list gives no size; 4294967296), MaxSeconds (the longest a
//               package transfer may take; 7200), CacheFolder (verified
//               packages kept between runs, created mode 0700, an absolute
//               path; /var/cache/renoval), CacheKeep (the most bytes the cache
//               keeps, oldest out first; 2147483648), Retries (how often a
//               dropped transfer is resumed within a run; 3)
//   [Catalogue] MaxProducts (the most products of an update list that an
//               installed module takes; 10000)
//   [Catalogue] Rollout (all: every product regardless of its rollout share;
//               never-early: only products at 100%; empty: follow the shares)

#include "platform/SystemPackage.h"

#include <array>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

inline constexpr int kModuleTypeCount = 15;

// How a site takes the products an update list rolls out to a share of
// the installations.
enum class RolloutPolicy : int {
    Shares = 0,     // offered when the installation is in the product's share
    All = 1,        // offered whatever the share
    NeverEarly = 2, // offered only once the share is 100%
};

struct RenovalSettings {
    // The maker's addresses are set per site in the settings file; nothing
    // leaves an unconfigured site.
    // Empty: not set (no update server); otherwise ends with "/".
    std::string ServerAddress;
    std::string ReportAddress = "support@veltarin.example";
    std::string InstallationId;
    bool ServerType2 = false;
    std::string ServerUnit;
    int ServerStopSeconds = 120;

    std::string SupportWeb = "www.veltarin.example";
    std::string SupportEmail = "support@veltarin.example";
    std::string SupportPhone;
    std::string SupportMessenger;

    std::array<std::string, kModuleTypeCount> ModuleFiles = DefaultModuleFiles();

    std::string DatabaseUser = "SYSDBA";
    std::string DatabasePassword;
    std::string PackagePasswordEnciphered;
    std::string CipherKey;
    std::vector<std::string> ListFormatVersions;

    bool Unattended = false;
    int DialogTimeout = 30; // seconds of every dialog's countdown when unattended
    std::string LogFolder = "/var/log/renoval";
    int KeepLogs = 30;

    bool BackupEnabled = true;
    std::string BackupFolder = "/var/backups/renoval";
    int BackupKeep = 3;

    std::string JournalFolder = "/var/lib/renoval";

    std::string PackagePublicKey;
    std::uint64_t PackageMaxScriptBytes = 64u << 20;
    std::string EngineServerVersion;

    std::string SystemClientLibrary = "libfbclient.so.2";
    std::vector<std::string> SystemArchivers = {"7zz", "7z"};
    std::string PackageInfoFolder = kDpkgInfoFolder;

    // Bounds of what the update server may send: a package's bytes (the
    // list's "size" of a product is used when it gives one, never more than
    // this), a package transfer's seconds, the products of a list.
    std::uint64_t DownloadMaxBytes = std::uint64_t{4} << 30;
    int DownloadMaxSeconds = 7200;
    // The package cache: where packages are kept under names made from
    // their update list entries, and the most bytes it keeps.
    std::string DownloadCacheFolder = "/var/cache/renoval";
    std::uint64_t DownloadCacheKeep = std::uint64_t{2} << 30;
    // How often a transfer that drops is resumed within the run.
    int DownloadRetries = 3;
    int CatalogueMaxProducts = 10000;
    RolloutPolicy CatalogueRollout = RolloutPolicy::Shares;

    static std::array<std::string, kModuleTypeCount> DefaultModuleFiles();
};

struct SettingsLoad {
    enum class Source { File, Missing, Unreadable };

    RenovalSettings settings;
    std::string path;
    Source source = Source::Missing;
    bool exposed = false; // group or others have access to the file
    mode_t mode = 0;
    // Keys whose values could not be used ("Section/Key"); their defaults stay.
    std::vector<std::string> badValues;
    // Why no run may start with these settings (a file that is there but
    // cannot be read, a server unit that is not a unit's name); empty: none.
    std::string refusal;
};

// $RENOVAL_CONFIG, else /etc/veltarin/renoval.conf.
std::string DefaultSettingsPath();
// Reads the settings file; a missing or unreadable file gives the defaults.
SettingsLoad LoadSettings(const std::string& path);

} // namespace platform
