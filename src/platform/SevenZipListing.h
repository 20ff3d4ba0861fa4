#pragma once

// Reading the technical listing the 7-Zip program prints for `l -slt`: the
// program's banner, then the archive's own properties, then one block of
// "Key = Value" lines per item, in archive order. The text comes from a
// child program reading an archive from outside, so every line is checked.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct SevenZipItem {
    std::string Path;       // as stored (UTF-8)
    std::uint64_t Size = 0; // unpacked bytes
    bool IsFolder = false;
    // Its data is encrypted with the archive's password ("Encrypted = +");
    // false when the listing says "-" or nothing.
    bool Encrypted = false;
    // Absolute, with a drive, or with a ".." part: never to be written.
    bool UnsafePath = false;
};

struct SevenZipListing {
    bool Banner = false; // the program introduced itself as 7-Zip
    std::string Type;    // the archive's type ("7z")
    std::vector<SevenZipItem> Items;
};

class ListingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// listing    := { line } [ props ] separator { item }
// banner     := first non-blank line, starting "7-Zip"
// props      := "--" NL { key " = " value NL }
// separator  := "----------" NL
// item       := { blank NL } "Path = " path NL { key " = " value NL }
// Known keys of an item: Size (decimal), Folder ("+"/"-"), Attributes (a
// leading "D" marks a folder), Encrypted ("+"/"-"; anything but "+", or no
// such line, is not encrypted); others are skipped. Throws ListingError on a
// line of an item that is not "key = value", a Size that is not a number,
// or a listing without the separator.
SevenZipListing ParseSevenZipListing(std::string_view Text);

// An item path that must not be written anywhere: empty, absolute ("/",
// "\\", "C:"), or with a ".." part between any separators.
bool IsUnsafeItemPath(std::string_view Path);

} // namespace platform
