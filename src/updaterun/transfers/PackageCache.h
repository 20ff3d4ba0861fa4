#pragma once

// The package cache: verified packages kept between runs in [Download]
// CacheFolder, so that a package is fetched once even when a run fails
// after its download, and a download cut short is resumed by the next run.
// A package is filed under a name made from its update list entry (module
// type, version and the list's SHA-256), never from anything the server
// could make into a path; its partial download lies beside it with the
// extension ".part". The cache keeps only the packages of the current list,
// and at most [Download] CacheKeep bytes, oldest out first. Nothing in it is
// trusted: a package is checked against its list entry whenever it is used.

#include "updaterun/core/MemTables.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace updaterun {

// The cache name of an update list entry, "TYPE-VERSION-SHA256.7z" (the
// version only when it is digits and dots); empty when the entry gives no
// SHA-256 that is 64 hex digits: such a package is not cached.
std::string PackageCacheName(const TUpdateRow& Row);

// Whether a file name has the form of the cache's own files:
// "TYPE-[VERSION-]SHA256.7z" or that name with ".part".
bool IsPackageCacheName(std::string_view Name);

class TPackageCache {
public:
    // Folder: the cache folder, with or without a trailing "/".
    explicit TPackageCache(std::string Folder);

    // Makes the folder (mode 0700) when it is missing. Throws
    // std::runtime_error saying why when it cannot be used: it cannot be
    // made, it is no folder (a link is none), it is another user's, or
    // others may write to it.
    void Open() const;

    std::string Path(const std::string& Name) const { return folder_ + Name; }
    std::string PartPath(const std::string& Name) const { return folder_ + Name + ".part"; }

    // Looks only at names of the cache's own form (IsPackageCacheName); other
    // files of the folder are left alone. Removes every such file whose name
    // is not one of Keep (nor its partial file), then the files least
    // recently written or used until the rest take at most MaxBytes.
    // Protected and its partial file (the package in use) are never removed
    // while they are files; a link, folder or other entry under a cache name
    // is always removed, without following it. Returns the names removed; an
    // entry that cannot be removed stays.
    std::vector<std::string> Prune(const std::set<std::string>& Keep, const std::string& Protected,
                                   std::uint64_t MaxBytes) const;

    // Marks a package as just used, for the order of Prune.
    void Touch(const std::string& Name) const;

private:
    std::string folder_; // ends with "/"
};

} // namespace updaterun
