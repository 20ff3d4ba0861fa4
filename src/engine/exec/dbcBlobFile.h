// The blob data file of a data script: a read-only file whose byte ranges
// are the values of blob parameters. A parameter named H<offset>_<size>
// (eight hexadecimal digits each) refers to such a range.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

class TBlobFile {
public:
    // Opens Path for reading; throws std::runtime_error with the system's
    // reason when it cannot.
    explicit TBlobFile(const std::string& Path);
    ~TBlobFile();
    TBlobFile(const TBlobFile&) = delete;
    TBlobFile& operator=(const TBlobFile&) = delete;

    // Size of the file when it was opened.
    std::uint64_t Size() const { return FSize; }

    // Replaces Buffer by the Count bytes at Offset. A range that does not
    // lie wholly inside the file, or a read that comes back short, throws
    // std::runtime_error and leaves Buffer empty.
    void Read(std::uint64_t Offset, std::uint64_t Count, std::string& Buffer) const;

private:
    int FFd = -1;
    std::uint64_t FSize = 0;
};

// True when Name is a blob reference: exactly 18 characters, "H" or "h"
// first, "_" tenth, and hexadecimal digits in places 2 to 9 (the offset)
// and 11 to 18 (the size).
bool ParseBlobReference(const std::string& Name, std::uint64_t& Offset, std::uint64_t& Size);

} // namespace engine
