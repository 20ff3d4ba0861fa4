/*
 * Checks how a Firebird client library and an archiver are found and how a library's version picks
 * the engine's statement level. FindClientLibrary gives a path, ReadClientLibraryVersion asks that
 * library for its four numbers, and ServerVersionFor turns them into a level. Some tests use what
 * the machine has, so a Firebird 3.0 client and /usr/bin/7zz must be installed.
 */
#include "updaterun/core/ClientLibrary.h"
#include "updaterun/core/ServerProgram.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace updaterun;

// Without a server version the level stops at 2x: 3.0.11.33703 alone gives no more.
TEST(ClientLibrary, ServerVersionThresholds) {
    const std::pair<const char*, engine::TIBSQLServerVersionType> cases[] = {
        {"0.0.0.0", engine::st_FireBird_1x},          {"1.0.3.972", engine::st_FireBird_1x},
        {"1.4.9999.9999", engine::st_FireBird_1x},    {"1.5.0.4", engine::st_FireBird_15},
        {"1.9999.9999.9999", engine::st_FireBird_15}, {"2.0.0.0", engine::st_FireBird_2x},
        {"3.0.11.33703", engine::st_FireBird_2x},
    };
    for (auto [version, expected] : cases)
        EXPECT_EQ(ServerVersionFor(version), expected) << version;
}

TEST(ClientLibrary, Firebird3LevelNeedsClientAndServer3) {
    const struct {
        const char* Client;
        const char* Server;
        engine::TIBSQLServerVersionType Expected;
    } cases[] = {
        {"3.0.11.33703", "3.0.11.33703", engine::st_FireBird_3x},
        {"4.0.2.2816", "3.0.0.1", engine::st_FireBird_3x},
        {"3.0.11.33703", "2.5.9.27139", engine::st_FireBird_2x},
        {"2.5.9.27139", "3.0.11.33703", engine::st_FireBird_2x},
        {"3.0.11.33703", "", engine::st_FireBird_2x},
        {"3.0.11.33703", "0.0.0.0", engine::st_FireBird_2x},
        {"1.5.0.4", "3.0.11.33703", engine::st_FireBird_15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ServerVersionFor(c.Client, c.Server), c.Expected) << c.Client << " " << c.Server;
}

TEST(ClientLibrary, VersionText) {
    const std::pair<const char*, const char*> cases[] = {
        {"LI-V6.3.11.33637 Firebird 3.0", "3.0.11.33637"},
        {"WI-V6.3.7.33374 Firebird 3.0", "3.0.7.33374"},
        {"LI-V2.5.9.27139 Firebird 2.5", "2.5.9.27139"},
        {"WI-V1.5.6.5026 Firebird 1.5", "1.5.6.5026"},
        {"WI-V1.0.3.972", "1.0.3.972"},
        {"Firebird", ""},
        {"", ""},
    };
    for (auto [text, version] : cases)
        EXPECT_EQ(ClientVersionFromText(text), version) << text;
}

TEST(ClientLibrary, VersionAskedFromTheLibrary) {
    const std::string system = FindClientLibrary("/nonexistent/", "libfbclient.so.2");
    // Calling front() on an empty string is undefined, so the test stops here if nothing was
    // found.
    ASSERT_FALSE(system.empty());
    EXPECT_EQ(system.front(), '/');
    const std::string version = ReadClientLibraryVersion(system);
    EXPECT_EQ(version.substr(0, 4), "3.0.") << version;
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3);
    EXPECT_EQ(ReadClientLibraryVersion("/nonexistent/libfbclient.so"), "0.0.0.0");
    EXPECT_EQ(ReadClientLibraryVersion("libc.so.6"), "0.0.0.0"); // loads, but says nothing
}

// Each file added wins over the one before: a library named by its path, then libfbclient.so.2 in
// the server folder, then libfbclient.so there. Presence is enough, since x is no library.
TEST(ClientLibrary, ServerFolderFirstThenTheSystem) {
    TempDir dir;
    const std::string server = dir / "srv/";
    EXPECT_EQ(FindClientLibrary(server, "libnowhere.so.1"), "");
    EXPECT_EQ(FindClientLibrary(server, ""), "");
    EXPECT_EQ(FindClientLibrary(server, dir / "missing.so"), "");
    WriteText(dir / "own.so", "x");
    EXPECT_EQ(FindClientLibrary(server, dir / "own.so"), dir / "own.so");
    WriteText(server + "libfbclient.so.2", "x");
    EXPECT_EQ(FindClientLibrary(server, "libnowhere.so.1"), server + "libfbclient.so.2");
    WriteText(server + "libfbclient.so", "x");
    EXPECT_EQ(FindClientLibrary(server, "libnowhere.so.1"), server + "libfbclient.so");

    EXPECT_EQ(FindArchiver(server, {"no-such-7zip"}), "");
    EXPECT_EQ(FindArchiver(server, {"no-such-7zip", "7zz"}), "/usr/bin/7zz");
    WriteText(server + "7z", "x");
    EXPECT_EQ(FindArchiver(server, {"7zz"}), server + "7z");
}
