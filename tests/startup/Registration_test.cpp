/*
 * Checks how an update file type is tied to the program that opens it, both through registry keys
 * kept in an ini file and through desktop entry, MIME and mimeapps files. The fixture points three
 * environment variables at a temporary folder, which has to happen before a routine reads or
 * writes. Its tests write through the registration routines, then compare the raw text of the
 * files or read values back through the lookup functions. The tests without the fixture cover the
 * command rules and a desktop write with explicit paths, which needs root because it changes the
 * owner of folders.
 */
#include "platform/unitRegistryFuncs.h"
#include "startup/DesktopEntry.h"
#include "startup/Registration.h"

#include "TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace startup;
using namespace platform;

namespace {

// Points the registry routines at a store of the test's own.
class RegistryTest : public ::testing::Test {
protected:
    // The last argument 1 replaces a value already in the environment, so the settings of whoever
    // runs the tests do not decide where the files go.
    void SetUp() override {
        ::setenv("VELTARIN_REGISTRY", (dir / "registry.ini").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    }
    std::string Store() const { return ReadText(dir / "registry.ini"); }

    // GoogleTest builds a new fixture object for each test, so each one holds its own TempDir.
    TempDir dir;
};

} // namespace

TEST(Registration, NeededForNoCommandOlderFormsAndPercentS) {
    const std::string exe = "/opt/vx/renoval";
    struct Case {
        std::string command;
        bool needed;
    };
    // An empty command needs registering. Otherwise both conditions must hold: the program's file
    // name is ours, in whatever folder, and the argument is %s rather than %1. So /usr/bin/renoval
    // with %s is replaced, while archiver with %s is left to its owner.
    const Case cases[] = {
        {"", true},
        {"\"/opt/vx/renoval\" %s", true},        // the older form
        {"\"/srv/other/renoval\" \"%s\"", true}, // our file name with %s
        {"/usr/bin/renoval %s --x", true},       // same
        {"\"/opt/vx/renoval\" %1", false},       // current form
        {"\"/srv/other/renoval\" %1", false},    // our file in another folder, %1
        {"\"/usr/bin/archiver\" %s", false},     // another program
        {"\"/opt/vx/RENOVAL\" %s", false},       // file names compare with case
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegistrationNeeded(c.command, exe), c.needed) << c.command;
    EXPECT_EQ(AssociationCommand(exe), "\"/opt/vx/renoval\" %1");
}

TEST_F(RegistryTest, RegisteringWritesTheSixValuesInOrder) {
    EXPECT_EQ(ReadAssociationCommand(".vxr"), "");
    RegisterUpdateFiles("/opt/vx/renoval", false);
    // Keys appear in the order they were written, integers as eight hex digits. Quotes inside a
    // value are stored with a backslash before them, while the backslashes in key names stay
    // single.
    EXPECT_EQ(Store(), "[HKEY_CLASSES_ROOT\\.vxr]\n"
                       "@=\"Veltarin.Renoval\"\n"
                       "[HKEY_CLASSES_ROOT\\Veltarin.Renoval]\n"
                       "@=\"Veltarin Renoval File\"\n"
                       "BrowserFlags=dword:00000008\n"
                       "EditFlags=dword:00000000\n"
                       "[HKEY_CLASSES_ROOT\\Veltarin.Renoval\\shell]\n"
                       "@=\"open\"\n"
                       "[HKEY_CLASSES_ROOT\\Veltarin.Renoval\\shell\\open\\command]\n"
                       "@=\"\\\"/opt/vx/renoval\\\" %1\"\n");
    EXPECT_EQ(ReadAssociationCommand(".vxr"), "\"/opt/vx/renoval\" %1");
    // The extension is looked up without regard to case, unlike the program's file name in the
    // test above.
    EXPECT_EQ(ReadAssociationCommand(".VXR"), "\"/opt/vx/renoval\" %1");
    EXPECT_EQ(ReadAssociationCommand(".other"), "");
}

TEST_F(RegistryTest, AssociationCommandNeedsTheIdentifierAndItsCommand) {
    // The lookup takes two steps, from the extension to an identifier and from there to
    // shell\open\command. An empty identifier or one without a command key ends it with an empty
    // string, so the command appears only after the third write.
    ClassesWriteString(".vxr", "", "");
    EXPECT_EQ(ReadAssociationCommand(".vxr"), "");
    ClassesWriteString(".vxr", "", "Some.Id");
    EXPECT_EQ(ReadAssociationCommand(".vxr"), "");
    ClassesWriteString("Some.Id\\shell\\open\\command", "", "run %1");
    EXPECT_EQ(ReadAssociationCommand(".vxr"), "run %1");
}

TEST_F(RegistryTest, CompanyValuesLiveUnderTheMakersKey) {
    EXPECT_EQ(ReadCompanyString("InstallPath0"), "");
    WriteCompanyString("InstallPath0", "/opt/vx/server/");
    EXPECT_EQ(ReadCompanyString("InstallPath0"), "/opt/vx/server/");
    // Reading the same value by its full key proves where the company functions keep it; the next
    // line proves the key matters.
    EXPECT_EQ(ReadRegString("SOFTWARE\\Veltarin", "InstallPath0"), "/opt/vx/server/");
    EXPECT_EQ(ReadRegString("SOFTWARE\\Other", "InstallPath0"), "");
    WriteRegInteger(platform::RegRoot::LocalMachine, "SOFTWARE\\Veltarin", "N", 5);
    EXPECT_EQ(ReadCompanyString("N"), ""); // not a string value
}

TEST_F(RegistryTest, FailuresAreSilent) {
    ::setenv("VELTARIN_REGISTRY", "/proc/no/such/registry.ini", 1);
    // Folders cannot be created under /proc, even by root, so the store can be neither written nor
    // read. The calls must return normally and later reads must give empty strings.
    RegisterUpdateFiles("/opt/vx/renoval", false);
    WriteCompanyString("InstallPath13", "/x/");
    EXPECT_EQ(ReadCompanyString("InstallPath13"), "");
    EXPECT_EQ(ReadAssociationCommand(".vxr"), "");
}

TEST(DesktopEntry, ExecLineQuotesAndEscapesThePath) {
    struct Case {
        std::string path;
        std::string exec;
    };
    // Two layers of escaping add up. Quoting puts one backslash before a quote, dollar or
    // backslash, and the entry file's string rules double each backslash. A dollar thus gets two
    // in front and a single backslash becomes four. A percent sign is doubled, since %f is a field
    // code.
    const Case cases[] = {
        {"/opt/vx/renoval", R"("/opt/vx/renoval" %f)"},
        {"/opt/my apps/renoval", R"("/opt/my apps/renoval" %f)"},
        {"/opt/100%/renoval", R"("/opt/100%%/renoval" %f)"},
        {"/opt/$HOME/a\"b", R"("/opt/\\$HOME/a\\"b" %f)"},
        {"/opt/back\\slash", R"("/opt/back\\\\slash" %f)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopExecLine(c.path), c.exec) << c.path;
    // A desktop entry holds one value per line, so a path with a line feed gives no Exec line at
    // all.
    EXPECT_EQ(DesktopExecLine("/opt/a\nb"), std::nullopt);
}

TEST_F(RegistryTest, RegisteringWritesTheDesktopFiles) {
    // A default the user already has must survive; the new one joins the same group below it, as
    // the last check shows.
    WriteText(dir / "config/mimeapps.list", "[Default Applications]\ntext/plain=editor.desktop\n");
    RegisterUpdateFiles("/opt/my apps/renoval", false);
    const std::string entry = ReadText(dir / "data/applications/veltarin-renoval.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=\"/opt/my apps/renoval\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=application/x-veltarin-renoval;\n"), std::string::npos);
    const std::string mime = ReadText(dir / "data/mime/packages/veltarin-renoval.xml");
    EXPECT_NE(mime.find("<mime-type type=\"application/x-veltarin-renoval\">"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.vxr\"/>"), std::string::npos);
    EXPECT_EQ(ReadText(dir / "config/mimeapps.list"),
              "[Default Applications]\ntext/plain=editor.desktop\n"
              "application/x-veltarin-renoval=veltarin-renoval.desktop\n");
}

// Root with another user's HOME (as sudo -E leaves it) writes nothing into
// that user's folders, and never reads a file a link there points at; a
// link planted in root's own folder in place of mimeapps.list is not read.
TEST(DesktopEntry, NothingGoesThroughAnotherUsersFoldersOrLinks) {
    // The usual number of the nobody account; what matters here is that it differs from root's.
    constexpr uid_t kNobody = 65534;
    TempDir dir;
    WriteText(dir / "secret", "root only\n");
    // The user's home, with links planted where the files go.
    const std::string home = dir / "home";
    std::filesystem::create_directories(home + "/.config");
    std::filesystem::create_directories(home + "/.local/share");
    std::filesystem::create_directory_symlink(dir / "rootdir", home + "/.local/share/applications");
    std::filesystem::create_symlink(dir / "secret", home + "/.config/mimeapps.list");
    // Changing owners needs root, so the test stops here for an ordinary user. The links are not
    // in the list, because chown would follow them to their targets.
    for (const std::string& path :
         {home, home + "/.config", home + "/.local", home + "/.local/share"})
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    EXPECT_FALSE(WriteDesktopAssociation("/opt/vx/renoval",
                                         DesktopPaths{home + "/.local/share", home + "/.config"}));
    // The applications link points at a folder that does not exist, so its appearance would show
    // that something was created through the link.
    EXPECT_FALSE(std::filesystem::exists(dir / "rootdir"));
    EXPECT_FALSE(std::filesystem::exists(home + "/.local/share/mime"));
    EXPECT_TRUE(std::filesystem::is_symlink(home + "/.config/mimeapps.list"));

    // Root's own folders: the files are written; a link in place of the
    // list is not read (the secret never lands in the new list).
    std::filesystem::create_directories(dir / "root/config");
    std::filesystem::create_symlink(dir / "secret", dir / "root/config/mimeapps.list");
    // The result is false although the desktop entry gets written, because the list could not be
    // updated; a caller cannot take false to mean that nothing changed.
    EXPECT_FALSE(WriteDesktopAssociation("/opt/vx/renoval",
                                         DesktopPaths{dir / "root/data", dir / "root/config"}));
    EXPECT_TRUE(std::filesystem::exists(dir / "root/data/applications/veltarin-renoval.desktop"));
    EXPECT_EQ(ReadText(dir / "secret"), "root only\n");
    // The link has to stay a link: it is neither followed for writing nor replaced by a new file.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "root/config/mimeapps.list"));
}
