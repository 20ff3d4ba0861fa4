/*
 * Checks ListedInSystemPackage against package lists written into a temporary folder. A table
 * varies the list's file name, its lines and the path asked about, and every row begins with an
 * emptied list folder.
 */
#include "platform/SystemPackage.h"

#include "TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

// dpkg's lists, written as dpkg writes them, in a folder of the test's own.
TEST(SystemPackage, AFileIsOwnedWhenItsPackageListsIt) {
    TempDir dir;
    const std::string info = dir / "info";
    std::filesystem::create_directories(info);
    std::filesystem::create_directories(dir / "usr/bin");
    const std::string renoval = dir / "usr/bin/renoval";
    WriteText(renoval, "elf");
    // The lists name only the link's target, so a true answer for the link needs the path resolved
    // first.
    std::filesystem::create_symlink(renoval, dir / "renoval-link");
    const struct {
        const char* name;
        const char* listName; // the package list written, or none
        std::string listed;   // its content
        std::string file;     // the file asked about
        bool owned;
    } cases[] = {
        {"listed", "renoval.list", "/.\n/usr\n" + renoval + "\n", renoval, true},
        {"one architecture", "renoval:amd64.list", renoval + "\n", renoval, true},
        {"through a link", "renoval.list", renoval + "\n", dir / "renoval-link", true},
        {"another file", "renoval.list", renoval + "x\n", renoval, false},
        {"another package", "renoval-tools.list", renoval + "\n", renoval, false},
        {"no package", nullptr, "", renoval, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the list of "one architecture" would still be there and make the later
        // rows owned.
        std::filesystem::remove_all(info);
        std::filesystem::create_directories(info);
        if (c.listName) WriteText(info + "/" + c.listName, c.listed);
        EXPECT_EQ(platform::ListedInSystemPackage(c.file, "renoval", info), c.owned);
    }
    // A folder that does not exist means not owned, not an exception.
    EXPECT_FALSE(platform::ListedInSystemPackage(renoval, "renoval", dir / "no-such-folder"));
}
