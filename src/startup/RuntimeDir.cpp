#include "startup/RuntimeDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace startup {

namespace {

constexpr char kRootFolder[] = "/run/renoval";
constexpr mode_t kFolderMode = 0700;

// The folder of a user without a runtime folder of the session.
std::string UserFolder(uid_t Uid) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    return (base / ("renoval-" + std::to_string(Uid))).string();
}

// Creates Path (mode 0700) when it is missing, then checks it.
std::string MadeFolder(const std::string& Path, uid_t Uid) {
    if (::mkdir(Path.c_str(), kFolderMode) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot create the runtime folder " + Path + ": " +
                                 std::strerror(errno));
    const FolderFault fault = CheckPrivateFolder(Path, Uid);
    if (fault != FolderFault::None)
        throw std::runtime_error("the runtime folder " + Path +
                                 " cannot be used: " + FolderFaultText(fault));
    return Path;
}

} // namespace

FolderFault CheckPrivateFolder(const std::string& Path, uid_t Uid) {
    struct stat st {};
    if (Path.empty() || ::lstat(Path.c_str(), &st) != 0) return FolderFault::Missing;
    if (!S_ISDIR(st.st_mode)) return FolderFault::NotAFolder;
    if (st.st_uid != Uid) return FolderFault::OtherOwner;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return FolderFault::OpenToOthers;
    return FolderFault::None;
}

const char* FolderFaultText(FolderFault Fault) {
    switch (Fault) {
    case FolderFault::None:
        return "usable";
    case FolderFault::Missing:
        return "it does not exist";
    case FolderFault::NotAFolder:
        return "it is not a folder";
    case FolderFault::OtherOwner:
        return "it belongs to another user";
    case FolderFault::OpenToOthers:
        return "other users may write to it";
    }
    return "unknown fault";
}

std::string PrivateRuntimeFolder() {
    const uid_t uid = ::geteuid();
    // The session's folder, when it is really this user's own.
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
        std::string path = xdg;
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        if (CheckPrivateFolder(path, uid) == FolderFault::None) return path;
    }
    return MadeFolder(uid == 0 ? std::string(kRootFolder) : UserFolder(uid), uid);
}

} // namespace startup
