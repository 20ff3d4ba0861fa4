/*
 * Tells before any write whether the planned files fit. FolderRoom climbs to the nearest existing
 * folder for the free space, MaxFileBytes reads the process limit, and RoomShortage, which gets
 * both from its caller, adds up the writes per file system and returns the first obstacle as text.
 */
#include "updaterun/steps/PackageRoom.h"

#include <fmt/format.h>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace updaterun {

std::optional<TFolderRoom> FolderRoom(const std::string& Folder) {
    // A folder the step has yet to create takes its room from its parent.
    std::string path = Folder;
    while (!path.empty()) {
        struct stat st {};
        struct statvfs vfs {};
        if (::stat(path.c_str(), &st) == 0) {
            if (::statvfs(path.c_str(), &vfs) != 0) return std::nullopt;
            return TFolderRoom{static_cast<std::uint64_t>(st.st_dev),
                               static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize};
        }
        // Trailing slashes go first, so that each round drops a name: "/a/b/" becomes "/a", then
        // "/". A relative path without a slash left has no parent to ask and gives nothing.
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        const auto slash = path.find_last_of('/');
        if (slash == std::string::npos) return std::nullopt;
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> MaxFileBytes() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

std::string RoomShortage(const std::vector<TPlannedWrite>& Writes, const FolderRoomFn& Room,
                         std::optional<std::uint64_t> MaxFile) {
    struct Need {
        std::string Folder;
        std::uint64_t Bytes = 0;
        std::uint64_t Free = 0;
    };
    std::map<std::uint64_t, Need> byDevice;
    for (const TPlannedWrite& write : Writes) {
        // Tested before the room is asked for, so the limit also holds for a folder whose free
        // space cannot be told.
        if (MaxFile && write.Bytes > *MaxFile)
            return fmt::format("a file of {} bytes is to be written in {}, but this process may "
                               "write files of {} bytes at most; nothing was written",
                               write.Bytes, write.Folder, *MaxFile);
        const std::optional<TFolderRoom> room = Room(write.Folder);
        if (!room) continue;
        Need& need = byDevice[room->Device];
        if (need.Folder.empty()) need.Folder = write.Folder;
        // Free is set, not added, because folders on one device share the same space. Two writes
        // of 60 bytes with 100 free make 120 against 100: a shortage, though each would fit alone.
        need.Free = room->FreeBytes;
        need.Bytes += write.Bytes;
    }
    for (const auto& [device, need] : byDevice)
        if (need.Bytes > need.Free)
            return fmt::format("the package's executables need {} bytes in {}, but only {} are "
                               "free; nothing was written",
                               need.Bytes, need.Folder, need.Free);
    return {};
}

} // namespace updaterun
