#pragma once

// Whether the executables of a package fit where they will be written,
// checked from the sizes the archive lists before anything is unpacked: the
// free space of each target folder's file system (files on one file system
// add up) and the largest file this process may write.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace updaterun {

// One file the step will write: the folder it goes to and its size.
struct TPlannedWrite {
    std::string Folder;
    std::uint64_t Bytes = 0;
};

// What a folder's file system offers: an id of the file system and the
// bytes free for this process; nothing when it cannot be told.
struct TFolderRoom {
    std::uint64_t Device = 0;
    std::uint64_t FreeBytes = 0;
};
using FolderRoomFn = std::function<std::optional<TFolderRoom>(const std::string& Folder)>;

// The room of the nearest existing folder at or above Folder (statvfs).
std::optional<TFolderRoom> FolderRoom(const std::string& Folder);
// The largest file this process may write (RLIMIT_FSIZE); nothing when unlimited.
std::optional<std::uint64_t> MaxFileBytes();

// Empty when every write fits; else why not, naming the folder and the bytes.
std::string RoomShortage(const std::vector<TPlannedWrite>& Writes, const FolderRoomFn& Room,
                         std::optional<std::uint64_t> MaxFile);

} // namespace updaterun
