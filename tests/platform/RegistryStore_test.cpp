/*
 * Reads and writes registry-like keys and values kept in an ini-style text file. Strings go
 * through an encode and decode pair, and typed values are written under a root and key, then read
 * back. The exact text of the file is compared as well, so a change of layout shows here. The last
 * test takes permissions away and checks that failed writes leave the old content in place.
 */
#include "platform/RegistryStore.h"

#include "TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::DecodeRegString;
using platform::EncodeRegString;
using platform::RegistryStore;
using platform::RegRoot;

TEST(RegistryStore, StringEncodingRoundTrips) {
    for (std::string value : {"", "plain", "with \"quotes\"", "C:\\path\\", "\"/opt/x\" %1"}) {
        EXPECT_EQ(DecodeRegString(EncodeRegString(value)), value) << value;
    }
    // Text without quotes is taken as it stands, which the last test relies on for its
    // InstallPath0 line. A dword: value is a number and so gives no string.
    EXPECT_EQ(DecodeRegString("/opt/srv/"), "/opt/srv/");
    EXPECT_EQ(DecodeRegString("dword:00000008"), std::nullopt);
}

TEST(RegistryStore, ValuesUnderRootsAndKeys) {
    TempDir dir;
    RegistryStore store(dir / "etc/registry.ini");
    EXPECT_FALSE(store.KeyExists(RegRoot::ClassesRoot, ".vxr"));
    EXPECT_EQ(store.ReadString(RegRoot::ClassesRoot, ".vxr", ""), std::nullopt);

    ASSERT_TRUE(store.WriteString(RegRoot::ClassesRoot, ".vxr", "", "Veltarin.Renoval"));
    ASSERT_TRUE(store.WriteInteger(RegRoot::ClassesRoot, "Veltarin.Renoval", "BrowserFlags", 8));
    // -1 is stored as its 32-bit pattern, dword:ffffffff in the text below, and must come back
    // signed.
    ASSERT_TRUE(store.WriteInteger(RegRoot::ClassesRoot, "Veltarin.Renoval", "Neg", -1));
    ASSERT_TRUE(
        store.WriteString(RegRoot::LocalMachine, "SOFTWARE\\Veltarin", "InstallPath0", "/opt/vx/"));

    EXPECT_TRUE(store.KeyExists(RegRoot::ClassesRoot, ".VXR"));
    EXPECT_FALSE(store.KeyExists(RegRoot::LocalMachine, ".vxr"));
    EXPECT_EQ(store.ReadString(RegRoot::ClassesRoot, ".vxr", ""), "Veltarin.Renoval");
    EXPECT_EQ(store.ReadInteger(RegRoot::ClassesRoot, "Veltarin.Renoval", "BrowserFlags"), 8);
    EXPECT_EQ(store.ReadInteger(RegRoot::ClassesRoot, "Veltarin.Renoval", "Neg"), -1);
    EXPECT_EQ(store.ReadString(RegRoot::ClassesRoot, "Veltarin.Renoval", "BrowserFlags"),
              std::nullopt);
    // Lookups ignore case and backslashes around the key, while the file keeps the spelling of the
    // write.
    EXPECT_EQ(store.ReadString(RegRoot::LocalMachine, "\\software\\veltarin\\", "installpath0"),
              "/opt/vx/");
    EXPECT_EQ(ReadText(dir / "etc/registry.ini"),
              "[HKEY_CLASSES_ROOT\\.vxr]\n@=\"Veltarin.Renoval\"\n"
              "[HKEY_CLASSES_ROOT\\Veltarin.Renoval]\nBrowserFlags=dword:00000008\n"
              "Neg=dword:ffffffff\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltarin]\nInstallPath0=\"/opt/vx/\"\n");
}

TEST(RegistryStore, AnUnwritableStoreFailsWithoutDamage) {
    TempDir dir;
    const fs::path file = dir / "registry.ini";
    {
        std::ofstream out(file);
        out << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltarin]\nInstallPath0=/opt/vx/\n";
    }
    ::chmod(file.parent_path().c_str(), 0500);
    RegistryStore store(file.string());
    // Root is not held back by permission bits, so refused writes are expected from other users
    // only.
    const bool root = ::geteuid() == 0;
    if (!root) {
        EXPECT_FALSE(store.WriteString(RegRoot::LocalMachine, "SOFTWARE\\Veltarin", "X", "y"));
    }
    ::chmod(file.parent_path().c_str(), 0700);
    EXPECT_EQ(store.ReadString(RegRoot::LocalMachine, "SOFTWARE\\Veltarin", "InstallPath0"),
              "/opt/vx/");
    // A store that exists but cannot be read is never replaced.
    ::chmod(file.c_str(), 0);
    if (!root) {
        EXPECT_FALSE(store.WriteString(RegRoot::LocalMachine, "SOFTWARE\\Veltarin", "X", "y"));
    }
    ::chmod(file.c_str(), 0600);
    EXPECT_NE(ReadText(file).find("InstallPath0=/opt/vx/"), std::string::npos);
}
