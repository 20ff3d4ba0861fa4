// Extracts every item of a 7z archive into memory through the archive layer,
// as the package installation does: the archive bytes are in memory (mapped
// here, downloaded in the run), opened with their password and decompressed
// in one pass; each item is handed out as a string. Used by extract_vs_7z.sh.
//
//   archive_extract SEVENZIP ARCHIVE PASSWORD-FILE

#include "platform/SevenZipArchive.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: archive_extract SEVENZIP ARCHIVE PASSWORD-FILE\n");
        return 2;
    }
    const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size == 0) {
        std::fprintf(stderr, "archive_extract: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) {
        std::fprintf(stderr, "archive_extract: cannot map %s\n", argv[2]);
        return 1;
    }
    std::ifstream pw(argv[3]);
    std::string password;
    std::getline(pw, password);
    int rc = 0;
    try {
        platform::SevenZipArchive archive(argv[1]);
        archive.SetPassword(password);
        archive.Open(std::string_view(static_cast<const char*>(mapped), size));
        std::uint64_t bytes = 0;
        std::string item;
        for (std::size_t i = 0; i < archive.Count(); ++i) {
            archive.Extract(i, item);
            bytes += item.size();
        }
        std::printf("%zu items, %llu bytes\n", archive.Count(),
                    static_cast<unsigned long long>(bytes));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "archive_extract: %s\n", e.what());
        rc = 1;
    }
    ::munmap(mapped, size);
    return rc;
}
