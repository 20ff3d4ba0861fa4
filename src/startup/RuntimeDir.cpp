/*
 * Picks the folder for private runtime files and refuses one that fails the ownership and
 * permission checks. PrivateRuntimeFolder hands the effective user and the environment's value to
 * RuntimeFolderFor, which returns that folder if CheckPrivateFolder finds no fault. Otherwise root
 * gets a fixed folder through MadeFolder, and other users get an exception.
 */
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

// Creates Path (mode 0700) when it is missing, then checks it.
std::string MadeFolder(const std::string& Path, uid_t Uid) {
    // An existing path is no error here, since the check below decides whether it may be used.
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
    // lstat does not follow a link, so a link to a good folder is still reported as NotAFolder.
    if (Path.empty() || ::lstat(Path.c_str(), &st) != 0) return FolderFault::Missing;
    if (!S_ISDIR(st.st_mode)) return FolderFault::NotAFolder;
    if (st.st_uid != Uid) return FolderFault::OtherOwner;
    // Only write access counts: mode 0755 passes, 0775 does not.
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

std::string RuntimeFolderFor(uid_t Uid, const char* Xdg) {
    // The session's folder, when it is really this user's own.
    std::string path = Xdg ? Xdg : "";
    // A trailing slash would make lstat follow a link. "/run/user/1000/" becomes "/run/user/1000",
    // while "/" alone is kept.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const FolderFault fault = CheckPrivateFolder(path, Uid);
    if (fault == FolderFault::None) return path;
    // Root has a folder of its own that no other user can make first.
    if (Uid == 0) return MadeFolder(kRootFolder, Uid);
    if (path.empty())
        throw std::runtime_error("XDG_RUNTIME_DIR is not set: set it to this user's private "
                                 "runtime folder (as a login session does, /run/user/" +
                                 std::to_string(Uid) + ")");
    throw std::runtime_error("XDG_RUNTIME_DIR (" + path +
                             ") cannot be used: " + FolderFaultText(fault) +
                             "; set it to this user's private runtime folder");
}

std::string PrivateRuntimeFolder() {
    return RuntimeFolderFor(::geteuid(), std::getenv("XDG_RUNTIME_DIR"));
}

} // namespace startup
