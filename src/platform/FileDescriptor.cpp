/*
 * Moves and closes an owned descriptor, and repeats write until a whole buffer is out.
 */
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

UniqueFd& UniqueFd::operator=(UniqueFd&& Other) noexcept {
    if (this != &Other) {
        Close();
        fd_ = Other.fd_;
        Other.fd_ = -1;
    }
    return *this;
}

bool UniqueFd::Close() {
    if (fd_ < 0) return true;
    const int fd = fd_;
    // Forgotten before the close, so that a number the system may have given out again is not
    // closed twice.
    fd_ = -1;
    return ::close(fd) == 0;
}

bool WriteAll(int Fd, std::string_view Data) {
    while (!Data.empty()) {
        const ssize_t n = ::write(Fd, Data.data(), Data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        // A write may take only part of the data; the rest goes into the next round.
        Data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace platform
