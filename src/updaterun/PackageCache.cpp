/*
 * Names downloaded packages by their digest and keeps them in one private folder within a size
 * limit. The name built from an update row is the key everywhere: a finished package bears it, an
 * unfinished one bears it with ".part" added. Open checks the folder and throws if it is unfit,
 * while Prune and Touch work through file names without repeating that check. They are tied by the
 * modification time, which Touch renews and Prune reads to decide what goes first.
 */
#include "updaterun/PackageCache.h"

#include "support/StringFuncs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace updaterun {

namespace {

constexpr char kPartSuffix[] = ".part";

bool IsHexDigit(char C) {
    return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
}

using support::Trimmed;

} // namespace

// Returns an empty name when the digest is not 64 hex digits, so a row without a usable digest has
// no cache name. SubID 7 with version "1.2" gives "7-1.2-<digest>.7z"; version "1.2b" gives
// "7-<digest>.7z".
std::string PackageCacheName(const TUpdateRow& Row) {
    std::string sha = Trimmed(Row.fSha256);
    if (sha.size() != 64 || !std::all_of(sha.begin(), sha.end(), IsHexDigit)) return {};
    std::transform(sha.begin(), sha.end(), sha.begin(), [](char c) {
        return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    // The version only helps a person reading the folder: it is left out
    // unless it is plain digits and dots.
    const std::string version = Trimmed(Row.fVersion);
    const bool plain = !version.empty() && version.size() <= 40 &&
                       std::all_of(version.begin(), version.end(),
                                   [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    return std::to_string(Row.fSubID) + "-" + (plain ? version + "-" : std::string()) + sha + ".7z";
}

TPackageCache::TPackageCache(std::string Folder) : folder_(std::move(Folder)) {
    if (folder_.empty() || folder_.back() != '/') folder_ += '/';
}

void TPackageCache::Open() const {
    const std::string folder = folder_.substr(0, folder_.size() - 1);
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(folder).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // An existing folder is accepted here, so mode 0700 holds only for a new one; the checks below
    // judge what was already there.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make the cache folder " + folder + ": " +
                                 std::strerror(errno));
    struct stat st {};
    // lstat does not follow a symbolic link, so a link to a folder fails the folder check.
    if (::lstat(folder.c_str(), &st) != 0)
        throw std::runtime_error("cannot reach the cache folder " + folder + ": " +
                                 std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        throw std::runtime_error("the cache folder " + folder + " is not a folder");
    if (st.st_uid != ::geteuid())
        throw std::runtime_error("the cache folder " + folder + " belongs to another user");
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw std::runtime_error("others may write to the cache folder " + folder);
}

// Keep holds names without ".part". Returns the names of the files removed in both passes; a
// folder that cannot be listed gives an empty result.
std::vector<std::string> TPackageCache::Prune(const std::set<std::string>& Keep,
                                              const std::string& Protected,
                                              std::uint64_t MaxBytes) const {
    struct Entry {
        std::string Name;
        std::uint64_t Bytes = 0;
        std::filesystem::file_time_type Time;
    };
    auto isProtected = [&Protected](const std::string& Name) {
        return !Protected.empty() && (Name == Protected || Name == Protected + kPartSuffix);
    };
    std::vector<std::string> removed;
    std::vector<Entry> kept;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(folder_, ec)) {
        std::error_code itemEc;
        const auto status = item.symlink_status(itemEc);
        if (itemEc || std::filesystem::is_directory(status)) continue;
        const std::string name = item.path().filename().string();
        std::string base = name;
        if (base.ends_with(kPartSuffix)) base.resize(base.size() - std::strlen(kPartSuffix));
        const bool regular = std::filesystem::is_regular_file(status);
        // The protected package stays whatever Keep says, but its size still counts towards the
        // total.
        if (isProtected(name) || (regular && Keep.count(base) != 0)) {
            if (regular)
                kept.push_back({name, std::filesystem::file_size(item.path(), itemEc),
                                std::filesystem::last_write_time(item.path(), itemEc)});
            continue;
        }
        if (std::filesystem::remove(item.path(), itemEc)) removed.push_back(name);
    }
    std::uint64_t total = 0;
    for (const Entry& entry : kept)
        total += entry.Bytes;
    // Oldest out first, until the rest fit.
    std::sort(kept.begin(), kept.end(),
              [](const Entry& a, const Entry& b) { return a.Time < b.Time; });
    // With MaxBytes 100 and sizes 60, 50 and 30 from oldest to newest, removing the 60 leaves 80
    // and the loop stops. A failed removal leaves the total as it was, so the next file is tried.
    for (const Entry& entry : kept) {
        if (total <= MaxBytes) break;
        if (isProtected(entry.Name)) continue;
        std::error_code itemEc;
        if (std::filesystem::remove(folder_ + entry.Name, itemEc)) {
            removed.push_back(entry.Name);
            total -= entry.Bytes;
        }
    }
    return removed;
}

void TPackageCache::Touch(const std::string& Name) const {
    ::utimensat(AT_FDCWD, Path(Name).c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
}

} // namespace updaterun
