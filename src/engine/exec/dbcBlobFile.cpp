/*
 * Reads byte ranges of one regular file as blob values and decodes the parameter names that refer
 * to them. The constructor opens the file and records its size, and Read checks each range against
 * that size before fetching it. ParseBlobReference needs no open file; it yields the offset and
 * size that Read takes.
 */
#include "engine/exec/dbcBlobFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// hex: eight hexadecimal digits, either case.
bool ParseHex8(const std::string& s, std::size_t from, std::uint64_t& value) {
    value = 0;
    for (std::size_t i = from; i < from + 8; ++i) {
        const char c = s[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return true;
}

} // namespace

TBlobFile::TBlobFile(const std::string& Path) {
    FFd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0) throw std::runtime_error("Cannot open " + Path + ": " + std::strerror(errno));
    struct stat st {};
    std::string problem;
    if (::fstat(FFd, &st) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        problem = "not a regular file";
    // No destructor runs for a constructor that throws, so the descriptor is closed here. The
    // errno text was copied first, because close may change errno.
    if (!problem.empty()) {
        ::close(FFd);
        FFd = -1;
        throw std::runtime_error("Cannot open " + Path + ": " + problem);
    }
    FSize = static_cast<std::uint64_t>(st.st_size);
}

TBlobFile::~TBlobFile() {
    if (FFd >= 0) ::close(FFd);
}

void TBlobFile::Read(std::uint64_t Offset, std::uint64_t Count, std::string& Buffer) const {
    Buffer.clear();
    // Testing Offset first keeps the subtraction from wrapping, which Offset + Count could do. In
    // a 100-byte file, offset 90 with count 11 fails (11 > 10), while offset 100 with count 0
    // passes and gives an empty buffer.
    if (Offset > FSize || Count > FSize - Offset) {
        throw std::runtime_error("Blob at offset " + std::to_string(Offset) + " of " +
                                 std::to_string(Count) + " bytes lies past the end of the " +
                                 "blob file (" + std::to_string(FSize) + " bytes).");
    }
    Buffer.resize(static_cast<std::size_t>(Count));
    std::uint64_t done = 0;
    while (done < Count) {
        // pread may deliver fewer bytes than asked, so each pass requests only the rest, at an
        // offset moved on by done.
        const ssize_t n = ::pread(FFd, Buffer.data() + done, static_cast<std::size_t>(Count - done),
                                  static_cast<off_t>(Offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string reason = n < 0 ? std::strerror(errno) : "the file has shrunk";
            Buffer.clear();
            throw std::runtime_error("Cannot read the blob at offset " + std::to_string(Offset) +
                                     " of the blob file: " + reason);
        }
        done += static_cast<std::uint64_t>(n);
    }
}

bool ParseBlobReference(const std::string& Name, std::uint64_t& Offset, std::uint64_t& Size) {
    if (Name.size() != 18 || (Name[0] != 'H' && Name[0] != 'h') || Name[9] != '_') return false;
    // H0000001A_00000010 gives offset 26 and size 16. Use the outputs only on true: a bad digit
    // leaves them partly written.
    return ParseHex8(Name, 1, Offset) && ParseHex8(Name, 10, Size);
}

} // namespace engine
