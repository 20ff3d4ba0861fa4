/*
 * Opens a file, checks its kind and size through the open descriptor, then reads it in chunks into
 * one string. Each failed step fills error and returns with ok still false; ok is set last, after
 * a read of zero bytes marks the end.
 */
#include "platform/BoundedFile.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

BoundedRead ReadBoundedFile(const std::string& Path, std::uint64_t MaxBytes) {
    BoundedRead read;
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    UniqueFd fd(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) {
        read.missing = errno == ENOENT;
        read.error = Path + ": " + std::strerror(errno);
        return read;
    }
    // Asking the descriptor, not the path again, makes the checks hold for the very file that is
    // read.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        read.error = Path + ": " + std::strerror(errno);
        return read;
    }
    if (!S_ISREG(st.st_mode)) {
        read.error = Path + " is not a regular file";
        return read;
    }
    if (static_cast<std::uint64_t>(st.st_size) > MaxBytes) {
        read.error = Path + " has " + std::to_string(st.st_size) + " bytes; it may have " +
                     std::to_string(MaxBytes) + " at most";
        return read;
    }
    // The file may grow while it is read: never more than the bound.
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            read.error = Path + ": " + std::strerror(errno);
            read.text.clear();
            return read;
        }
        if (got == 0) break;
        // Checked before the append, so text never exceeds MaxBytes: with a bound of 100000, a
        // chunk of 65536 fits and a following one of 40000 is refused.
        if (read.text.size() + static_cast<std::uint64_t>(got) > MaxBytes) {
            read.error = Path + " has more than " + std::to_string(MaxBytes) + " bytes";
            read.text.clear();
            return read;
        }
        read.text.append(buffer, static_cast<std::size_t>(got));
    }
    read.ok = true;
    return read;
}

} // namespace platform
