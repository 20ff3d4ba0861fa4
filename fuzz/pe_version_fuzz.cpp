// The PE version reader on arbitrary files: every read is bounded by the file.
#include "platform/PeVersion.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static const int fd = ::memfd_create("pe-fuzz", 0);
    if (fd < 0) return 0;
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, Data, Size, 0) != static_cast<ssize_t>(Size))
        return 0;
    platform::ReadPeFileVersion("/proc/self/fd/" + std::to_string(fd));
    return 0;
}
