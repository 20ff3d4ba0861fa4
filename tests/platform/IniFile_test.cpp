#include "platform/IniFile.h"

#include "TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::IniFile;

TEST(IniFile, ReadsSectionsAndKeysWithoutRegardToCase) {
    IniFile ini;
    ini.Parse(
        "; top comment\r\n[Database]\r\n Path = /srv/main.fdb \r\nempty=\r\n[Other]\r\nx=1\r\n");
    EXPECT_EQ(ini.Read("database", "PATH"), "/srv/main.fdb");
    EXPECT_EQ(ini.Read("Database", "empty"), "");
    EXPECT_EQ(ini.Read("Database", "missing"), std::nullopt);
    EXPECT_EQ(ini.Read("Missing", "x"), std::nullopt);
    EXPECT_EQ(ini.Keys("DATABASE"), (std::vector<std::string>{"Path", "empty"}));
    EXPECT_EQ(ini.ReadString("Other", "y", "dflt"), "dflt");
}

// Keys and values lose the white space around them (vertical tab and form
// feed too, as every other text the settings read); other control bytes
// stay part of the value.
TEST(IniFile, KeysAndValuesLoseTheWhiteSpaceAroundThem) {
    IniFile ini;
    ini.Parse("[ V\v]\n\tkey\v=\f value\x01 \r\n");
    EXPECT_EQ(ini.Read("v", "KEY"), "value\x01");
}

TEST(IniFile, WriteKeepsCommentsOrderAndReplacesValues) {
    IniFile ini;
    ini.Parse("# keep me\n[A]\nk=1\n\n[B]\nz=2\n");
    ini.Write("a", "K", "10");
    ini.Write("A", "new", "v");
    ini.Write("C", "c", "3");
    EXPECT_EQ(ini.Text(), "# keep me\n[A]\nk=10\nnew=v\n\n[B]\nz=2\n[C]\nc=3\n");
}

TEST(IniFile, SaveIsAtomicAndKeepsTheModeOfAnExistingFile) {
    TempDir dir;
    const fs::path file = dir / "a.ini";
    IniFile ini;
    ini.Write("S", "k", "v");
    ASSERT_TRUE(ini.Save(file.string(), 0600));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::chmod(file.c_str(), 0640);
    ini.Write("S", "k", "w");
    ASSERT_TRUE(ini.Save(file.string(), 0600));
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(ReadText(file), "[S]\nk=w\n");
    // Only the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()),
              1);
    EXPECT_FALSE(ini.Save(dir / "no/such/dir/x.ini", 0600));
}

// Byte-order marks at the start are no part of the first line, however many
// there are; a document written back reads the same.
TEST(IniFile, LeadingByteOrderMarksAreNotText) {
    for (const std::string bom : {"\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF"}) {
        IniFile ini;
        ini.Parse(bom + "[Server]\r\nAddress=x\r\n");
        EXPECT_EQ(ini.Read("Server", "Address"), "x");
        EXPECT_EQ(ini.Text(), "[Server]\nAddress=x\n");
    }
}
