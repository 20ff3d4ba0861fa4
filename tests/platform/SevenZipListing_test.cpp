/*
 * Parses listing texts written by hand, without running 7-Zip, into a banner flag, an archive type
 * and a list of items. Items are blocks of "key = value" lines after a row of dashes, and a text
 * that breaks this form throws. The check for unsafe paths is tested by itself as well, and its
 * result is also kept in the parsed items.
 */
#include "platform/SevenZipListing.h"

#include <gtest/gtest.h>

using platform::IsUnsafeItemPath;
using platform::ListingError;
using platform::ParseSevenZipListing;

namespace {

// The Path above the row of dashes is the archive's own and makes no item. The four items differ
// in form: a folder known by its D attribute, a name that contains " = ", a block with CRLF line
// ends, and a folder known by "Folder = +" whose Size is empty.
const char kListing[] = "\n7-Zip (z) 26.02 (x64) : Copyright (c) 1999-2026 Igor Pavlov\n"
                        "\nListing archive: /tmp/x/package.7z\n\n--\n"
                        "Path = /tmp/x/package.7z\nType = 7z\nPhysical Size = 302\n\n"
                        "----------\n"
                        "Path = d\nSize = 0\nAttributes = D drwxr-xr-x\nCRC = \nBlock = \n\n"
                        "Path = a = b.txt\nSize = 6\nAttributes = A -rw-r--r--\n\n"
                        "Path = ../up\r\nSize = 18446744073709551615\r\nFolder = -\r\n\r\n"
                        "Path = sub/dir\nFolder = +\nSize =\n";

TEST(SevenZipListing, ReadsItemsInOrder) {
    const platform::SevenZipListing l = ParseSevenZipListing(kListing);
    EXPECT_TRUE(l.Banner);
    EXPECT_EQ(l.Type, "7z");
    ASSERT_EQ(l.Items.size(), 4u);
    EXPECT_EQ(l.Items[0].Path, "d");
    EXPECT_TRUE(l.Items[0].IsFolder);
    // Only the first " = " parts key from value; the rest belongs to the name.
    EXPECT_EQ(l.Items[1].Path, "a = b.txt");
    EXPECT_EQ(l.Items[1].Size, 6u);
    EXPECT_FALSE(l.Items[1].IsFolder);
    EXPECT_EQ(l.Items[2].Path, "../up");
    EXPECT_TRUE(l.Items[2].UnsafePath);
    // This is the largest unsigned 64-bit number, so a signed or narrower field would not hold it.
    EXPECT_EQ(l.Items[2].Size, 18446744073709551615u);
    EXPECT_TRUE(l.Items[3].IsFolder);
}

// A missing or unknown value counts as not encrypted, so doubt leads to a refusal and not to a
// pass.
TEST(SevenZipListing, EncryptedOnlyWhenTheListingSaysPlus) {
    const platform::SevenZipListing l = ParseSevenZipListing("7-Zip\n----------\n"
                                                             "Path = a.sql\nEncrypted = +\n\n"
                                                             "Path = b.sql\nEncrypted = -\n\n"
                                                             "Path = c.sql\nSize = 1\n\n"
                                                             "Path = d.sql\nEncrypted = yes\n");
    ASSERT_EQ(l.Items.size(), 4u);
    const bool expected[] = {true, false, false, false};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(l.Items[i].Encrypted, expected[i]) << l.Items[i].Path;
}

TEST(SevenZipListing, RejectsBrokenListings) {
    const char* cases[] = {
        "7-Zip\n--\nType = 7z\n",                                        // no item section
        "7-Zip\n----------\nSize = 5\n",                                 // key before Path
        "7-Zip\n----------\nPath = a\nline break in name\n",             // not key = value
        "7-Zip\n----------\nPath = a\nSize = 12x\n",                     // bad number
        "7-Zip\n----------\nPath = a\nSize = 99999999999999999999999\n", // too big
        "",
    };
    for (const char* text : cases)
        EXPECT_THROW(ParseSevenZipListing(text), ListingError) << text;
}

TEST(SevenZipListing, NoBannerIsNoted) {
    EXPECT_FALSE(ParseSevenZipListing("p7 fake\n----------\n").Banner);
}

TEST(SevenZipListing, UnsafePaths) {
    // Two dots matter only as a whole part of the path: "..a/b.." passes, while "a/.." is unsafe
    // although it never leaves the folder. Backslashes part names just as slashes do, and a drive
    // letter or an empty path is unsafe.
    const std::pair<const char*, bool> cases[] = {
        {"a.exe", false}, {"dir/a.sql", false},  {"..a/b..", false},  {"a/.../b", false},
        {"", true},       {"/etc/passwd", true}, {"\\x", true},       {"C:x", true},
        {"..", true},     {"../a", true},        {"a/../../b", true}, {"a\\..\\b", true},
        {"a/..", true},
    };
    for (const auto& [path, unsafe] : cases)
        EXPECT_EQ(IsUnsafeItemPath(path), unsafe) << path;
}

} // namespace
