#include "platform/SystemPackage.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

bool ListHolds(const fs::path& List, const std::vector<std::string>& Paths) {
    std::ifstream in(List);
    std::string line;
    while (std::getline(in, line))
        for (const std::string& path : Paths)
            if (line == path) return true;
    return false;
}

} // namespace

bool ListedInSystemPackage(const std::string& File, const std::string& Package,
                           const std::string& InfoFolder) {
    if (File.empty() || Package.empty()) return false;
    std::vector<std::string> paths{File};
    std::error_code ec;
    const fs::path resolved = fs::canonical(File, ec);
    if (!ec && resolved != File) paths.push_back(resolved.string());
    for (const auto& entry : fs::directory_iterator(InfoFolder, ec)) {
        const std::string name = entry.path().filename().string();
        // "NAME.list" or "NAME:ARCH.list"
        if (!name.starts_with(Package) || !name.ends_with(".list")) continue;
        const std::string rest = name.substr(Package.size());
        if (rest != ".list" && !rest.starts_with(":")) continue;
        if (ListHolds(entry.path(), paths)) return true;
    }
    return false;
}

} // namespace platform
