// An update file (.vxr) of the command line through Step::LoadList, ReadList, Download and Package:
// made by vx-publish, signed or not, and altered afterwards the way anyone
// who knows the package password can (unpacked and packed again by 7-Zip).
// A signed installation installs only what the maker signed, and refuses
// anything else with 301 before anything is written.
#include "CatalogueFixture.h"
#include "SevenZipTestKit.h"

#include "platform/Signature.h"
#include "updaterun/core/RunSteps.h"
#include "updaterun/steps/DownloadStep.h"
#include "updaterun/steps/PackageInstall.h"

#include <filesystem>
#include <functional>
#include <map>

using updaterun::Failure;
using updaterun::Step;
namespace fs = std::filesystem;

namespace {

using Contents = std::map<std::string, std::string>;

const Contents kItems = {{"VXTrade.exe", "trade 2.0\n"},
                         {"BEFORESQL.TXT", "update a;\r\n"},
                         {"01.SQL", "create table a (x integer);\n"},
                         {"02.SQL", "create table b (x integer);\n"}};

// Text with its first From replaced by To (the test fails when there is none).
std::string Replaced(std::string Text, const std::string& From, const std::string& To) {
    const std::size_t at = Text.find(From);
    EXPECT_NE(at, std::string::npos) << From << " is not in\n" << Text;
    if (at != std::string::npos) Text.replace(at, From.size(), To);
    return Text;
}

class UpdateFileInstallTest : public CatalogueTest {
public:
    void SetUp() override {
        CatalogueTest::SetUp();
        if (host.Run().ArchiveLibrary.empty()) GTEST_SKIP() << "the 7-Zip program is missing";
        WriteText(dir / "publish.conf", std::string("[Catalogue]\nCipherKey=") + kCipherKey +
                                            "\nFormatVersions=3.1\n[Support]\nWeb=maker.example\n"
                                            "Email=upd@maker.example\n");
        key = platform::Ed25519Generate();
        WriteText(dir / "maker.key", platform::Base64Encode(key.PrivateKey) + "\n");
        for (const auto& [name, content] : kItems)
            WriteText(dir / "items/" + name, content);
        updaterun::TRunState& run = host.Run();
        server = dir / "server/";
        fs::create_directories(server);
        run.ServerDir = server;
        run.ServerIni = server + "vxserver.ini";
        run.UpdateDir = server + "update/";
        WriteText(run.ServerIni, "[Database]\nPath=main.fdb\n");
        AddInstalled(1, "1.0.0.0");
        AddInstalled(2, "1.0.0.0");
        updaterun::InstallDownload(steps);
        updaterun::InstallPackageStep(steps);
    }

    // The update file vx-publish makes of kItems as module type 1, version
    // 2.0.0.0 for installed version 1.0.0.0; signed with the maker's key
    // when Signed.
    std::string MakeUpdateFile(const std::string& Name, bool Signed,
                               const QStringList& Extra = {}) {
        QStringList args = {"vxr",
                            "--settings",
                            QString::fromStdString(dir / "publish.conf"),
                            "--password-env",
                            "TEST_PACKAGE_PASSWORD",
                            "--product",
                            "subid=1 version=2.0.0.0 required=1.0.0.0 name=Търговия",
                            "--out",
                            QString::fromStdString(dir / Name),
                            "-C",
                            QString::fromStdString(dir / "items")};
        if (Signed) args << "--sign-key" << QString::fromStdString(dir / "maker.key");
        args << Extra;
        for (const auto& [name, content] : kItems)
            args << QString::fromStdString(name);
        EXPECT_EQ(Publish(args), 0) << publishErrors;
        return dir / Name;
    }

    // File unpacked, its items (the list among them) changed by Edit and
    // packed again with the package password as Name.
    std::string Altered(const std::string& File, const std::string& Name,
                        const std::function<void(Contents&)>& Edit) {
        const std::string out = dir / ("unpacked-" + Name);
        const std::string command = ShellQuoted(SevenZipProgram()) + " x -y -bso0 -bsp0 " +
                                    ShellQuoted(std::string("-p") + kPackagePassword) + " -o" +
                                    ShellQuoted(out) + " " + ShellQuoted(File);
        EXPECT_EQ(std::system(command.c_str()), 0);
        Contents items;
        for (const auto& entry : fs::directory_iterator(out))
            items[entry.path().filename()] = ReadText(entry.path());
        Edit(items);
        WriteText(dir / Name, MakeSevenZip(items, kPackagePassword, "-mhe=on"));
        return dir / Name;
    }

    // Step::LoadList and Step::ReadList on the update file, then Step::Download and Step::Package
    // on its one update; the last step posted.
    std::pair<Step, Failure> Install(const std::string& File, bool WithKey) {
        updaterun::TRunState& run = host.Run();
        run.Settings.PackagePublicKey = WithKey ? platform::Base64Encode(key.PublicKey) : "";
        run.UpdateFile = File;
        run.ClearPackage();
        run.LogLines.clear();
        host.posted.clear();
        std::pair<Step, Failure> posted = LoadAndRead();
        if (posted.first != Step::Start) return posted;
        EXPECT_EQ(run.memUpdate.Rows.size(), 1u);
        for (const auto& [next, routine] : {std::pair{Step::Package, steps.DownloadUpdate},
                                            std::pair{Step::Databases, steps.ProcessPackage}}) {
            host.posted.clear();
            routine(host);
            posted = host.OnlyPost();
            if (posted.first != next) return posted;
        }
        return posted;
    }

    platform::Ed25519KeyPair key;
    std::string server;
    updaterun::TRunSteps steps;
};

const std::pair<Step, Failure> kInstalled{Step::Databases, Failure::None};
const std::pair<Step, Failure> kRefused{Step::Error, Failure::PackageOpen};

// The maker's update file installs: on a signed installation with its
// signature checked, on an installation without a key as before, and an
// update file without a manifest where no key asks for one.
TEST_F(UpdateFileInstallTest, MakersUpdateFileInstalls) {
    const std::string signedFile = MakeUpdateFile("signed.vxr", true);
    const std::string unsignedFile = MakeUpdateFile("unsigned.vxr", false);
    const std::string withoutManifest = Altered(unsignedFile, "bare.vxr", [](Contents& items) {
        const std::string list = items["UPDATE.XML"];
        items["UPDATE.XML"] = list.substr(0, list.find("<manifest")) + "</updates>\n";
    });
    struct Case {
        const char* name;
        std::string file;
        bool withKey;
        const char* logged;
    } cases[] = {
        {"signed, with the key", signedFile, true, "Opening:update file:signature:ok"},
        {"signed, without a key", signedFile, false,
         "Opening:update file:manifest:ok, signature not verified (no [Package] PublicKey)"},
        {"unsigned, without a key", unsignedFile, false,
         "Opening:update file:manifest:ok, signature not verified (no [Package] PublicKey)"},
        {"no manifest, without a key", withoutManifest, false,
         "Opening:update file:not verified (no [Package] PublicKey)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(server + "update");
        WriteText(server + "VXTrade.exe", "trade 1.0\n");
        EXPECT_EQ(Install(c.file, c.withKey), kInstalled) << host.Run().LastError;
        EXPECT_EQ(ReadText(server + "VXTrade.exe"), "trade 2.0\n");
        std::vector<std::string> scripts;
        for (const auto& entry : host.Run().MetaScripts)
            scripts.push_back(entry.Name);
        EXPECT_EQ(scripts, (std::vector<std::string>{"01.SQL", "02.SQL"}));
        EXPECT_EQ(host.Run().BeforeScript, std::vector<std::string>{"update a;"});
        EXPECT_TRUE(host.Logged(c.logged));
    }
}

// Anything that changes what the file installs is refused with 301 and a
// text that names it, before anything is written.
TEST_F(UpdateFileInstallTest, AlteredUpdateFilesWriteNothing) {
    const std::string signedFile = MakeUpdateFile("signed.vxr", true);
    const auto list = [](const std::string& From, const std::string& To) {
        return [From, To](Contents& items) {
            items["UPDATE.XML"] = Replaced(items["UPDATE.XML"], From, To);
        };
    };
    const std::string changedExe = "trade 2.0\x01";
    const std::string forgedExe = "trade 6.6\n";
    const auto [forgedFrom, forgedTo] =
        std::pair{platform::Sha256Hex("trade 2.0\n"), platform::Sha256Hex(forgedExe)};
    struct Case {
        const char* name;
        std::string file;
        bool withKey;
        const char* text; // part of LastError
    } cases[] = {
        {"one byte of an item changed",
         Altered(signedFile, "changed.vxr",
                 [&](Contents& items) { items["VXTrade.exe"] = changedExe; }),
         true, "item \"VXTrade.exe\" was changed"},
        {"an item added",
         Altered(signedFile, "added.vxr",
                 [](Contents& items) { items["03.SQL"] = "drop table a;"; }),
         true, "item \"03.SQL\" was added"},
        {"an item removed",
         Altered(signedFile, "removed.vxr", [](Contents& items) { items.erase("02.SQL"); }), true,
         "item \"02.SQL\" was removed"},
        {"the list's version",
         Altered(signedFile, "version.vxr",
                 list("<version>2.0.0.0</version>", "<version>2.5.0.0</version>")),
         true, "the update list's \"version\" is \"2.5.0.0\""},
        {"the list's required version",
         Altered(signedFile, "required.vxr", list("<required>1.0.0.0</required>", "")), true,
         "the update list's \"required\" is \"\""},
        {"the list's module type",
         Altered(signedFile, "subid.vxr", list("<subid>1</subid>", "<subid>2</subid>")), true,
         "the update list's \"subid\" is \"2\""},
        {"an item changed and the manifest made to fit",
         Altered(signedFile, "forged.vxr",
                 [&](Contents& items) {
                     items["VXTrade.exe"] = forgedExe;
                     list(forgedFrom, forgedTo)(items);
                 }),
         true, "does not match its signature"},
        {"signed for the other server type",
         Altered(MakeUpdateFile("type2.vxr", true, {"--server-type", "2"}), "type2-any.vxr",
                 list("<servertypeid>2</servertypeid>", "")),
         true, "is for server type 2, and this installation is of server type 1"},
        {"unsigned on a signed installation", MakeUpdateFile("unsigned.vxr", false), true,
         "the update file's manifest is not signed"},
        {"no manifest on a signed installation",
         Altered(signedFile, "bare.vxr",
                 [](Contents& items) {
                     const std::string list = items["UPDATE.XML"];
                     items["UPDATE.XML"] = list.substr(0, list.find("<manifest")) + "</updates>\n";
                 }),
         true, "the update file is not signed (its UPDATE.XML has no manifest)"},
        // Without a key the manifest is still held against the items.
        {"one byte changed, without a key", dir / "changed.vxr", false,
         "item \"VXTrade.exe\" was changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(server + "VXTrade.exe", "trade 1.0\n");
        EXPECT_EQ(Install(c.file, c.withKey), kRefused) << host.Run().LastError;
        EXPECT_TRUE(host.Run().LastError.starts_with("Грешка: ")) << host.Run().LastError;
        EXPECT_NE(host.Run().LastError.find(c.text), std::string::npos) << host.Run().LastError;
        EXPECT_EQ(Entries(server), (std::vector<std::string>{"VXTrade.exe", "vxserver.ini"}));
        EXPECT_EQ(ReadText(server + "VXTrade.exe"), "trade 1.0\n");
        EXPECT_TRUE(host.Run().MetaScripts.empty());
        EXPECT_TRUE(host.Run().BeforeScript.empty());
    }
}

} // namespace
