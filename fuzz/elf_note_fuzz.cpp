// The ELF package note reader on arbitrary files: every read is bounded by
// the file, and the version is a field of the note's JSON or nothing.
#include "platform/ElfPackageNote.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static const int fd = ::memfd_create("elf-note-fuzz", 0);
    if (fd < 0) return 0;
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, Data, Size, 0) != static_cast<ssize_t>(Size))
        return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    platform::ReadElfPackageNote(path);
    platform::ReadElfPackageVersion(path);
    // The JSON reader alone, on the same bytes.
    platform::JsonStringField(std::string_view(reinterpret_cast<const char*>(Data), Size),
                              "version");
    return 0;
}
