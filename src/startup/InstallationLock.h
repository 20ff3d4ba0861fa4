#pragma once

// One update of an installation at a time on the machine, whoever runs it:
// the single-instance record lives in a runtime folder of each user, so a
// desktop user's start during the service's run would otherwise go on and
// ask the server program to quit in the middle of that run. A lock file in
// the server folder (".renoval.lock", made mode 0644 so that every user who
// may read the folder can lock it; a link or a file of a third user is
// refused) is held for the life of the process, taken before anything
// touches the server program.

#include "platform/FileDescriptor.h"

#include <stdexcept>
#include <string>

namespace startup {

// The lock is held by another process.
class InstallationBusy : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TInstallationLock {
public:
    // Locks ServerDir's lock file. Throws InstallationBusy when another
    // process holds it, std::runtime_error when it cannot be used.
    explicit TInstallationLock(const std::string& ServerDir);

    static std::string LockPath(const std::string& ServerDir);

private:
    platform::UniqueFd fd_;
};

} // namespace startup
