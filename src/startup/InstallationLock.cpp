/*
 * Lets one run at a time update an installation by holding an exclusive flock on a file in its
 * folder. The constructor opens the file, examines it and then locks it, and throws when a step
 * fails. The lock belongs to the open file kept in fd_, so the file's mere presence on disk does
 * not mean that it is held.
 */
#include "startup/InstallationLock.h"

#include "support/StringFuncs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace startup {

std::string TInstallationLock::LockPath(const std::string& ServerDir) {
    return support::IncludeTrailingSlash(ServerDir) + ".renoval.lock";
}

TInstallationLock::TInstallationLock(const std::string& ServerDir) {
    const std::string path = LockPath(ServerDir);
    // Reading is enough for flock; a link is never followed.
    fd_ = platform::UniqueFd(
        ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644));
    if (fd_.get() < 0)
        throw std::runtime_error("cannot open the installation's lock file " + path + ": " +
                                 std::strerror(errno));
    struct stat st {};
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, so this test can refuse
    // it.
    if (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode))
        throw std::runtime_error("the installation's lock file " + path + " is not a regular file");
    // Made by root or by this user; a third user could hold it for ever.
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
        throw std::runtime_error("the installation's lock file " + path +
                                 " belongs to another user (" + std::to_string(st.st_uid) + ")");
    int rc;
    // A signal may interrupt the call, hence the retry; LOCK_NB reports a held lock at once.
    do {
        rc = ::flock(fd_.get(), LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 && errno == EWOULDBLOCK)
        throw InstallationBusy("another renoval is updating the installation in " + ServerDir +
                               " (it holds " + path + ")");
    if (rc != 0) throw std::runtime_error("cannot lock " + path + ": " + std::strerror(errno));
}

} // namespace startup
