/*
 * Makes and recognises cache file names, checks that the cache folder is usable, and thins it out.
 * PackageCacheName and IsPackageCacheName are two sides of one name format: Prune skips whatever
 * IsPackageCacheName refuses, so changing one without the other leaves files that are never
 * removed. The constructor touches no disk; Open does the making and checking. The order in which
 * Prune drops files rests on their modification times alone, which Touch renews.
 */
#include "updaterun/transfers/PackageCache.h"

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

bool AllOf(std::string_view Text, bool (*Test)(char)) {
    return !Text.empty() && std::all_of(Text.begin(), Text.end(), Test);
}

} // namespace

bool IsPackageCacheName(std::string_view Name) {
    // Dropped first, so a partial download passes exactly the tests of its package.
    if (Name.ends_with(kPartSuffix)) Name.remove_suffix(std::strlen(kPartSuffix));
    if (!Name.ends_with(".7z")) return false;
    Name.remove_suffix(3);
    // With "3-1.2-SHA", first is 1 and last is 5, so the version is the 3 characters from index 2.
    // With a single dash both are equal and there is no version; "3--SHA" has an empty one, which
    // AllOf refuses.
    const std::size_t first = Name.find('-');
    const std::size_t last = Name.rfind('-');
    if (first == std::string_view::npos) return false;
    const std::string_view type = Name.substr(0, first);
    const std::string_view sha = Name.substr(last + 1);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (type.size() > 3 || !AllOf(type, digit) || sha.size() != 64 ||
        !AllOf(sha, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        return false;
    if (first == last) return true;
    const std::string_view version = Name.substr(first + 1, last - first - 1);
    return version.size() <= 40 &&
           AllOf(version, [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

std::string PackageCacheName(const TUpdateRow& Row) {
    std::string sha = Trimmed(Row.fSha256);
    if (sha.size() != 64 || !std::all_of(sha.begin(), sha.end(), IsHexDigit)) return {};
    // One hash written in either case must give one name, and IsPackageCacheName accepts lower
    // case only.
    std::transform(sha.begin(), sha.end(), sha.begin(), [](char c) {
        return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    // The version only helps a person reading the folder: it is left out
    // unless it is plain digits and dots.
    const std::string version = Trimmed(Row.fVersion);
    // The same limits as in IsPackageCacheName: a version outside them would make a name that
    // Prune passes over.
    const bool plain = !version.empty() && version.size() <= 40 &&
                       std::all_of(version.begin(), version.end(),
                                   [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
    return std::to_string(Row.fSubID) + "-" + (plain ? version + "-" : std::string()) + sha + ".7z";
}

TPackageCache::TPackageCache(std::string Folder) : folder_(std::move(Folder)) {
    if (folder_.empty() || folder_.back() != '/') folder_ += '/';
}

void TPackageCache::Open() const {
    // The slash has to go: lstat on a path ending in "/" would follow a link instead of reporting
    // it.
    const std::string folder = folder_.substr(0, folder_.size() - 1);
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(folder).parent_path();
    // An error here is not lost: without the parent, mkdir fails and its reason is thrown.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    // An entry that already exists is accepted for now; the checks below decide whether it will
    // do.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make the cache folder " + folder + ": " +
                                 std::strerror(errno));
    struct stat st {};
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
        const std::string name = item.path().filename().string();
        // The folder may be shared with other files: only the cache's own
        // names are its business.
        if (!IsPackageCacheName(name)) continue;
        std::error_code itemEc;
        const auto status = item.symlink_status(itemEc);
        if (itemEc) continue;
        // A link, folder or anything else under a cache name is none of the
        // cache's files and would fail every use of that name: it goes (a
        // link itself, never what it points to), in use or not.
        if (!std::filesystem::is_regular_file(status)) {
            // On an error remove_all returns the largest count, which is also above 0, so the
            // error code must be tested too.
            if (std::filesystem::remove_all(item.path(), itemEc) > 0 && !itemEc)
                removed.push_back(name);
            continue;
        }
        std::string base = name;
        // Keep holds package names, so a partial file is looked up by the package it belongs to.
        if (base.ends_with(kPartSuffix)) base.resize(base.size() - std::strlen(kPartSuffix));
        if (isProtected(name) || Keep.count(base) != 0) {
            kept.push_back({name, std::filesystem::file_size(item.path(), itemEc),
                            std::filesystem::last_write_time(item.path(), itemEc)});
            continue;
        }
        if (std::filesystem::remove(item.path(), itemEc)) removed.push_back(name);
    }
    // Protected files count towards the total although they cannot go, so the rest may still
    // exceed MaxBytes. For example, 60, 50 and 30 bytes, oldest first, against a bound of 100: the
    // total is 140, removing the first leaves 80, and the loop stops.
    std::uint64_t total = 0;
    for (const Entry& entry : kept)
        total += entry.Bytes;
    // Oldest out first, until the rest fit.
    std::sort(kept.begin(), kept.end(),
              [](const Entry& a, const Entry& b) { return a.Time < b.Time; });
    for (const Entry& entry : kept) {
        if (total <= MaxBytes) break;
        if (isProtected(entry.Name)) continue;
        std::error_code itemEc;
        // A file that cannot be removed still counts, so the next oldest goes in its place.
        if (std::filesystem::remove(folder_ + entry.Name, itemEc)) {
            removed.push_back(entry.Name);
            total -= entry.Bytes;
        }
    }
    return removed;
}

// The null times mean now; a link under this name would be stamped itself, not its target.
void TPackageCache::Touch(const std::string& Name) const {
    ::utimensat(AT_FDCWD, Path(Name).c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
}

} // namespace updaterun
