#pragma once

// The private folder of the program's runtime files: the single-instance
// lock and slot files, the instance record's key file and the
// come-to-the-front socket. They must not live in a folder every user can
// write to (/tmp): another user could create or hold them first and keep
// the updater from running, or make it end at once doing nothing. The
// folder is $XDG_RUNTIME_DIR when it is set and ours; else, for root,
// /run/renoval (created with mode 0700 when missing). Another user without a
// usable $XDG_RUNTIME_DIR gets an error that says to set it. A folder that
// is not ours, or that others may write to, is refused.

#include <string>
#include <sys/types.h>

namespace startup {

enum class FolderFault : int {
    None = 0,
    Missing = 1,      // it does not exist (or cannot be examined)
    NotAFolder = 2,   // a file, or a symbolic link
    OtherOwner = 3,   // it belongs to another user
    OpenToOthers = 4, // group or others may write to it
};

// Whether Path is a folder (not a link to one) owned by Uid that nobody
// else may write to.
FolderFault CheckPrivateFolder(const std::string& Path, uid_t Uid);
// The fault in words, for the error message.
const char* FolderFaultText(FolderFault Fault);

// The runtime folder of user Uid whose $XDG_RUNTIME_DIR is Xdg (null: not
// set), created when missing, without a trailing "/". Throws
// std::runtime_error naming the folder and the fault, or what to set, when
// no usable folder is found.
std::string RuntimeFolderFor(uid_t Uid, const char* Xdg);
// The same for this process.
std::string PrivateRuntimeFolder();

} // namespace startup
