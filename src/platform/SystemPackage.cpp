/*
 * Looks for a file in dpkg's package lists by comparing whole lines. ListedInSystemPackage gathers
 * the spellings of the path, picks the package's lists by their file names and searches them until
 * one matches. A list that cannot be read within the size limit counts as not holding the file.
 */
#include "platform/SystemPackage.h"

#include "platform/BoundedFile.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

// A package's file list is a few kilobytes; a larger one is not read.
constexpr std::uint64_t kMaxListBytes = 16u << 20;

bool ListHolds(const fs::path& List, const std::vector<std::string>& Paths) {
    const BoundedRead read = ReadBoundedFile(List.string(), kMaxListBytes);
    if (!read.ok) return false;
    return FileListHolds(read.text, Paths);
}

} // namespace

bool FileListHolds(std::string_view List, const std::vector<std::string>& Paths) {
    while (!List.empty()) {
        const std::size_t eol = List.find('\n');
        const std::string_view line = List.substr(0, eol);
        for (const std::string& path : Paths)
            if (line == path) return true;
        if (eol == std::string_view::npos) break;
        List.remove_prefix(eol + 1);
    }
    return false;
}

bool ListedInSystemPackage(const std::string& File, const std::string& Package,
                           const std::string& InfoFolder) {
    if (File.empty() || Package.empty()) return false;
    std::vector<std::string> paths{File};
    std::error_code ec;
    const fs::path resolved = fs::canonical(File, ec);
    // When the links cannot be resolved, as for a file that does not exist, only the path as given
    // is searched for.
    if (!ec && resolved != File) paths.push_back(resolved.string());
    for (const auto& entry : fs::directory_iterator(InfoFolder, ec)) {
        const std::string name = entry.path().filename().string();
        // "NAME.list" or "NAME:ARCH.list"
        if (!name.starts_with(Package) || !name.ends_with(".list")) continue;
        // For the package "foo", "foo.list" leaves ".list" and "foo:amd64.list" leaves
        // ":amd64.list"; "foobar.list" leaves "bar.list" and is skipped.
        const std::string rest = name.substr(Package.size());
        if (rest != ".list" && !rest.starts_with(":")) continue;
        if (ListHolds(entry.path(), paths)) return true;
    }
    return false;
}

} // namespace platform
