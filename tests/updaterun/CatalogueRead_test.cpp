// Step::ReadList: the update list's vendor block and key, the server type, and the
// matching of its products against the installed modules.
#include "CatalogueFixture.h"

#include "platform/Signature.h"
#include "updaterun/console/ConsoleRun.h"
#include "updaterun/steps/InstalledVersion.h"
#include "updaterun/steps/Rollout.h"

#include <fmt/format.h>

#include <filesystem>

using updaterun::Failure;
using updaterun::Step;

namespace {

// Feeds list texts to the reading step and checks which products become update rows, in which
// order, and which failure is posted when a list is refused. Read parses a text into the shared
// catalogue and runs ReadUpdateList, which matches the products against the inventory rows in
// memVers or, for modules without a database, against the program found through the registry
// store. The results are then read from memUpdate, the catalogue's Offers and HeldBack, LastError
// and the visible lines. Inventory, settings and registry must therefore be in place before each
// Read.
std::string Repeated(const std::string& Text, int Count) {
    std::string all;
    for (int i = 0; i < Count; ++i)
        all += Text;
    return all;
}

// Text nested Levels elements deep below the root element of a list:
// the root is level 1, the outermost wrapper level 2.
std::string Nested(const std::string& Text, int Levels) {
    std::string open, close;
    for (int i = 0; i < Levels; ++i) {
        open += "<a>";
        close += "</a>";
    }
    return open + Text + close;
}

// Skips the loading step: lists come as text, so no server or update file is needed to reach the
// reading.
class CatalogueReadTest : public CatalogueTest {
public:
    // Clears the earlier posts first, so a test may call it repeatedly and get the result of its
    // own run. An empty text stands for a document without a root and resets the list instead of
    // being parsed.
    std::pair<Step, Failure> Read(const std::string& Text) {
        host.posted.clear();
        if (Text.empty())
            catalogue.List.reset();
        else
            updaterun::ParseList(Text, catalogue.List);
        updaterun::ReadUpdateList(host, catalogue);
        return host.OnlyPost();
    }
};

TEST_F(CatalogueReadTest, ListsGiveTheirCodesAndOffers) {
    // Five elements, which with the subid and version written by Product make seven child nodes,
    // one more than the six of the accepted product in the attribute case below.
    const std::string seven = "<id>1</id><name>n</name><required></required><last-release>"
                              "20260101</last-release><info-url>u</info-url>";
    struct Case {
        const char* name;
        std::string list;
        Failure code;
        std::vector<std::string> offered;
    } cases[] = {
        {"lower versions of two modules, installed lowest first",
         List(Product(1, "2.0.0.0") + Product(2, "1.5.0.0")),
         Failure::None,
         {"1.5.0.0", "2.0.0.0"}},
        {"required equals the installed version",
         List(Product(1, "2.0.0.0", "<required>1.0.0.0</required>")),
         Failure::None,
         {"2.0.0.0"}},
        {"required differs from the installed version",
         List(Product(1, "2.0.0.0", "<required>1.1.0.0</required>")),
         Failure::NoUpdatesNeeded,
         {}},
        {"equal version", List(Product(1, "1.0.0.0")), Failure::NoUpdatesNeeded, {}},
        {"older version", List(Product(2, "0.9")), Failure::NoUpdatesNeeded, {}},
        {"no installed module of the type", List(Product(5, "9.0")), Failure::NoUpdatesNeeded, {}},
        {"no products", List(""), Failure::NoUpdatesNeeded, {}},
        {"product without version skipped",
         List("<product><subid>1</subid></product>" + Product(2, "3.0")),
         Failure::None,
         {"3.0"}},
        {"names in any case",
         "<Updates><VENDOR><Name>M</Name><EMail>e</EMail><KEY>" +
             support::EncipherText("3.0", kCipherKey) +
             "</KEY></VENDOR><PRODUCT><SubID>1</SubID><Version>2.0</Version></PRODUCT></Updates>",
         Failure::None,
         {"2.0"}},
        {"products anywhere below the root",
         List("<group>" + Product(1, "2.0") + "</group>"),
         Failure::None,
         {"2.0"}},
        {"no vendor",
         "<updates>" + Product(1, "2.0") + "</updates>",
         Failure::ListVendorMissing,
         {}},
        {"empty document", "", Failure::ListVendorMissing, {}},
        {"no vendor name",
         "<u><vendor><email>e</email><key>k</key></vendor></u>",
         Failure::ListNameMissing,
         {}},
        {"no e-mail",
         "<u><vendor><name>n</name><key>k</key></vendor></u>",
         Failure::ListEmailMissing,
         {}},
        {"no key",
         "<u><vendor><name>n</name><email>e</email></vendor></u>",
         Failure::ListKeyMissing,
         {}},
        {"key under another cipher key",
         List(Product(1, "2.0"), "", "3.1", "some-other-key"),
         Failure::ListFormatRejected,
         {}},
        {"format version not accepted",
         List(Product(1, "2.0"), "", "4.0"),
         Failure::ListFormatRejected,
         {}},
        {"key that is not Base64",
         "<u><vendor><name>n</name><email>e</email><key>*?*</key></vendor></u>",
         Failure::ListFormatRejected,
         {}},
        {"list for the other server type",
         List(Product(1, "2.0"), "<servertypeid>2</servertypeid>"),
         Failure::ListNotSuitable,
         {}},
        {"server type that is no number",
         List(Product(1, "2.0"), "<servertypeid>two</servertypeid>"),
         Failure::ListNotSuitable,
         {}},
        {"list for this server type",
         List(Product(1, "2.0"), "<servertypeid>1</servertypeid>"),
         Failure::None,
         {"2.0"}},
        {"product of seven nodes",
         List(Product(1, "2.0", seven)),
         Failure::ListProductRejected,
         {}},
        {"attributes do not count as nodes",
         List("<product sha256=\"ab\" edsignature=\"cd\"><id>1</id><subid>1</subid><version>2.0"
              "</version><name>n</name><last-release>x</last-release><info-url>u</info-url>"
              "</product>"),
         Failure::None,
         {"2.0"}},
        {"subid that is no number",
         List("<product><subid>x</subid><version>2.0</version></product>" + Product(1, "2.0")),
         Failure::ListProductInvalid,
         {}},
        // A size that cannot be read is as good as none (a visible line says so).
        {"size that is no number",
         List("<product size=\"12k\"><subid>1</subid><version>2.0</version></product>"),
         Failure::None,
         {"2.0"}},
        {"size of nothing",
         List("<product size=\"0\"><subid>1</subid><version>2.0</version></product>"),
         Failure::None,
         {"2.0"}},
        {"empty size",
         List("<product size=\"\"><subid>1</subid><version>2.0</version></product>"),
         Failure::None,
         {"2.0"}},
        {"the same module and version twice, the first kept",
         List(Product(1, "2.0") + Product(1, "2.0.0.0") + Product(2, "2.0")),
         Failure::None,
         {"2.0", "2.0"}},
        {"the same version of a module after one that does not apply",
         List(Product(1, "2.0", "<required>1.1</required>") + Product(1, "2.0.0.0")),
         Failure::None,
         {"2.0.0.0"}},
        {"two versions of one module",
         List(Product(1, "3.0") + Product(1, "2.0")),
         Failure::None,
         {"2.0", "3.0"}},
        {"200 products", List(Repeated(Product(1, "2.0"), 200)), Failure::None, {"2.0"}},
        {"201 products", List(Repeated(Product(1, "2.0"), 201)), Failure::None, {"2.0"}},
        // Only the products an installed module takes count against the bound.
        {"20001 products, most of them nested and for a module not installed",
         List(Product(1, "2.0") + "<group>" + Repeated(Product(7, "2.0"), 20000) + "</group>"),
         Failure::None,
         {"2.0"}},
        {"10001 products for installed modules",
         List(Repeated(Product(1, "2.0"), 10001)),
         Failure::ListProductRejected,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the inventory would grow by two rows with each case.
        host.Run().memVers.Rows.clear();
        AddInstalled(1, "1.0.0.0");
        AddInstalled(2, "1.0.0.0");
        const auto posted = Read(c.list);
        if (c.code == Failure::None)
            EXPECT_EQ(posted, std::make_pair(Step::Start, Failure::None)) << host.Run().LastError;
        else
            EXPECT_EQ(posted, std::make_pair(Step::Error, c.code)) << host.Run().LastError;
        // Checked for refused lists as well: Read does not clear memUpdate, so the reading itself
        // has to drop the rows of the case before.
        EXPECT_EQ(OfferedVersions(), c.offered);
    }
}

TEST_F(CatalogueReadTest, RowHoldsEveryFieldOfItsProduct) {
    AddInstalled(3, "1.2.3.4", "Store");
    // The attribute values have blanks around them to show that they are trimmed. The size,
    // 5,000,000,000, is above the 4,294,967,295 that 32 bits can hold. The second product leaves
    // out the optional fields and has a date with month 13.
    const auto posted = Read(List(
        "<product sha256=\" 00ff \" edsignature=\"c2ln\" size=\" 5000000000 \"><id>42</id>"
        "<subid>3</subid>"
        "<version>1.10.0.7</version><name>Склад 1.10</name><last-release>20261130</last-release>"
        "<info-url>http://h/p.7z</info-url></product>"
        "<product><subid>3</subid><version>1.3</version><last-release>20261330</last-release>"
        "<changes><line>едно</line><line>two</line>three</changes></product>"));
    ASSERT_EQ(posted, std::make_pair(Step::Start, Failure::None));
    const auto& rows = host.Run().memUpdate.Rows;
    ASSERT_EQ(rows.size(), 2u);
    // Sorted by version: 1.3 before 1.10.0.7; record ids stay those of insertion.
    EXPECT_EQ(rows[0].RecID, 2);
    EXPECT_EQ(rows[0].fFVersion, "00001.00003.00000.00000");
    // The line elements and the loose text after them are joined by carriage returns, in document
    // order.
    EXPECT_EQ(rows[0].fChanges, "едно\rtwo\rthree");
    EXPECT_EQ(rows[0].fDate.date(), QDate::currentDate()); // month 13
    EXPECT_EQ(rows[1].RecID, 1);
    EXPECT_EQ(rows[1].fID, 42);
    EXPECT_EQ(rows[1].fSubID, 3);
    EXPECT_EQ(rows[1].fName, "Склад 1.10");
    EXPECT_EQ(rows[1].fVersion, "1.10.0.7");
    EXPECT_EQ(rows[1].fDate, QDateTime(QDate(2026, 11, 30), QTime(0, 0)));
    EXPECT_EQ(rows[1].fURL, "http://h/p.7z");
    EXPECT_EQ(rows[1].fFVersion, "00001.00010.00000.00007");
    EXPECT_EQ(rows[1].fSha256, "00ff");
    EXPECT_EQ(rows[1].fEdSignature, "c2ln");
    EXPECT_EQ(rows[1].fSize, 5000000000u);
    EXPECT_EQ(rows[0].fSize, 0u);
    // One offer for each row, holding the inventory row that took the product; both products here
    // match the module at 1.2.3.4.
    ASSERT_EQ(catalogue.Offers.size(), 2u);
    EXPECT_EQ(catalogue.Offers[0].ModuleName, "Store");
    EXPECT_EQ(catalogue.Offers[0].Installed, "1.2.3.4");
    EXPECT_TRUE(host.Logged("100"));
    EXPECT_TRUE(host.Logged("108"));
}

// A list nested deeper than 256 levels is refused with 102 and the reason,
// however deep it goes; reading, looking up and freeing a list of 100,000
// levels never recurses per level (that would overflow the stack).
TEST_F(CatalogueReadTest, DeepListsAreRefusedWithoutRecursion) {
    AddInstalled(1, "1.0.0.0");
    // With 253 wrappers the root is level 1, the wrappers are levels 2 to 254, the product is 255
    // and its children are 256, the deepest level allowed. One more wrapper puts the children at
    // 257. The two lists of 100,000 levels place the depth after a usable product and inside the
    // vendor block, so neither place escapes the check.
    struct Case {
        const char* name;
        std::string list;
        Failure code;
    } cases[] = {
        {"product children at level 256", List(Nested(Product(1, "2.0"), 253)), Failure::None},
        {"product children at level 257", List(Nested(Product(1, "2.0"), 254)),
         Failure::ListTooDeep},
        {"100,000 levels after the products", List(Product(1, "2.0") + Nested("", 100000)),
         Failure::ListTooDeep},
        {"100,000 levels inside the vendor block", List(Product(1, "2.0"), Nested("x", 100000)),
         Failure::ListTooDeep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto posted = Read(c.list);
        if (c.code == Failure::None) {
            EXPECT_EQ(posted, std::make_pair(Step::Start, Failure::None)) << host.Run().LastError;
        } else {
            EXPECT_EQ(posted, std::make_pair(Step::Error, c.code));
            EXPECT_EQ(host.Run().LastError,
                      "Грешка: the update list is nested more than 256 levels deep");
            // The first case left an offer behind, so this also shows that a refused list clears
            // the earlier rows.
            EXPECT_TRUE(host.Run().memUpdate.Rows.empty());
        }
    }
    // The message for the code is a general one; the actual reason, with the limit, stands only in
    // LastError.
    EXPECT_EQ(updaterun::FailureMessage(Failure::ListTooDeep),
              "Липсва системна информация от актуализиращата конфигурация!");
    // The lookups of single elements walk a deep list without recursion too.
    updaterun::ParseList(List(Nested("<deep/>", 100000)), catalogue.List);
    // The element sought lies at the very bottom, and the missing name on the next line forces a
    // walk through the whole tree.
    EXPECT_TRUE(updaterun::FindElement(catalogue.List, "deep"));
    EXPECT_FALSE(updaterun::FindElement(catalogue.List, "missing"));
    // Freed here, inside the test, so that a stack overflow while freeing would be counted against
    // this test.
    catalogue.List.reset();
}

// The bound on products is a setting; a repeated product is passed over
// with a visible line.
TEST_F(CatalogueReadTest, ProductBoundAndRepeatedProducts) {
    AddInstalled(1, "1.0.0.0");
    // Four copies against a bound of three fail, although they would shrink to one row: the count
    // comes before repetitions are dropped.
    host.Run().Settings.CatalogueMaxProducts = 3;
    EXPECT_EQ(Read(List(Repeated(Product(1, "2.0"), 4))),
              std::make_pair(Step::Error, Failure::ListProductRejected));
    EXPECT_EQ(host.Run().LastError, "Грешка: the update list offers more than 3 products for the "
                                    "installed modules ([Catalogue] MaxProducts)");
    // Products of modules that are not installed do not count.
    EXPECT_EQ(Read(List(Product(1, "2.0") + Repeated(Product(7, "2.0"), 10))),
              std::make_pair(Step::Start, Failure::None));
    // Removes the lines of the earlier reads, so that the comparison below sees only those of the
    // next one.
    host.visible.clear();
    ASSERT_EQ(Read(List(Product(1, "2.0", "<name>first</name>") +
                        Product(1, "2.0", "<name>second</name>") + Product(1, "3.0"))),
              std::make_pair(Step::Start, Failure::None));
    // Three products just fit the bound of three; the second 2.0 is dropped, which leaves 2.0 and
    // 3.0.
    ASSERT_EQ(host.Run().memUpdate.Rows.size(), 2u);
    EXPECT_EQ(host.Run().memUpdate.Rows[0].fName, "first");
    EXPECT_EQ(host.visible, std::vector<std::string>{
                                "Повторената актуализация на модул 1 към версия 2.0 е пропусната"});
    // The same version for another required version serves other databases.
    host.Run().memVers.Rows.clear();
    AddInstalled(1, "1.0.0.0");
    AddInstalled(1, "1.5.0.0");
    ASSERT_EQ(Read(List(Product(1, "2.0", "<required>1.0.0.0</required>") +
                        Product(1, "2.0", "<required>1.5.0.0</required>"))),
              std::make_pair(Step::Start, Failure::None));
    ASSERT_EQ(host.Run().memUpdate.Rows.size(), 2u);
    EXPECT_EQ(host.Run().memUpdate.Rows[0].fRequired, "1.0.0.0");
    EXPECT_EQ(host.Run().memUpdate.Rows[1].fRequired, "1.5.0.0");
}

// A renoval from the system's package is the package manager's to update:
// an offer of renoval itself is passed over with a visible line, and alone
// it leaves nothing to do.
TEST_F(CatalogueReadTest, RenovalOffersArePassedOverWhenTheSystemPackageOwnsIt) {
    const std::string folder = dir / "renoval/";
    std::filesystem::create_directories(folder);
    // A file without a readable version does not stop the offer of 9.0, so the flag below is the
    // only thing that differs between the two passes.
    WriteText(folder + "renoval", "not a program with a version");
    // The number in InstallPath13 is the module type, the same as the subid of the product offered
    // below.
    WriteText(dir / "registry.ini",
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltarin]\nInstallPath13=" + folder + "\n");
    // The false pass goes first and shows that the offer would be made; only then does its absence
    // in the second pass mean something.
    for (const bool fromPackage : {false, true}) {
        SCOPED_TRACE(fromPackage ? "from the system package" : "installed by the run");
        host.Run().OwnExeFromSystemPackage = fromPackage;
        host.visible.clear();
        const auto posted = Read(List(Product(13, "9.0")));
        EXPECT_EQ(posted, fromPackage ? std::make_pair(Step::Error, Failure::NoUpdatesNeeded)
                                      : std::make_pair(Step::Start, Failure::None));
        EXPECT_EQ(host.visible.size(), fromPackage ? 1u : 0u);
    }
}

// A product rolled out to a share that leaves the installation out is
// passed over with a visible line, never hides another product and is never
// the installed version another product requires.
TEST_F(CatalogueReadTest, ProductsOutsideTheirRolloutShareAreHeldBack) {
    // An installation whose place for module 1 version 2.0 is neither first nor last.
    updaterun::TRunState& run = host.Run();
    // A share takes in the installations whose bucket is below it. Bucket 0 is ruled out because
    // the share that excludes it would be 0, which a list may not state, and bucket 99 because the
    // next share up would be 100, which is everyone. With bucket 37, for example, rollout 37 holds
    // the product back and 38 offers it.
    for (int i = 0;; ++i) {
        run.InstallationId = "site-" + std::to_string(i);
        const int bucket = updaterun::RolloutBucket(run.InstallationId, 1, "2.0");
        if (bucket > 0 && bucket < 99) break;
    }
    const int out = updaterun::RolloutBucket(run.InstallationId, 1, "2.0"); // excludes it
    const std::string held = fmt::format(" rollout=\"{}\"", out);
    const std::string heldLine =
        fmt::format("Актуализация на модул 1 към версия 2.0: held back: rollout {}%", out);
    // The attributes follow the tag name directly, so a text that is not empty must begin with a
    // blank.
    const auto product = [](const std::string& Attributes, const std::string& Version,
                            const std::string& Extra = "") {
        return "<product" + Attributes + "><subid>1</subid><version>" + Version + "</version>" +
               Extra + "</product>";
    };
    AddInstalled(1, "1.0.0.0");
    using platform::RolloutPolicy;
    struct Case {
        const char* name;
        std::string products;
        RolloutPolicy policy;
        std::vector<std::string> offered;
        std::vector<std::string> visible;
    } cases[] = {
        {"held back at a share that leaves it out",
         product(held, "2.0"),
         RolloutPolicy::Shares,
         {},
         {heldLine}},
        {"offered one percent later",
         product(fmt::format(" rollout=\"{}\"", out + 1), "2.0"),
         RolloutPolicy::Shares,
         {"2.0"},
         {}},
        {"offered to a site that does not wait",
         product(held, "2.0"),
         RolloutPolicy::All,
         {"2.0"},
         {}},
        {"never early: 99% waits",
         product(" rollout=\"99\"", "2.0"),
         RolloutPolicy::NeverEarly,
         {},
         {"Актуализация на модул 1 към версия 2.0: held back: rollout 99%"}},
        {"never early: 100% is offered",
         product(" rollout=\"100\"", "2.0"),
         RolloutPolicy::NeverEarly,
         {"2.0"},
         {}},
        {"the held-back version is no basis for the next one",
         product(held, "2.0", "<required>1.0.0.0</required>") +
             product("", "3.0", "<required>2.0</required>"),
         RolloutPolicy::Shares,
         {},
         {heldLine}},
        {"a held-back product hides no repeated one",
         product(held, "2.0") + product("", "2.0"),
         RolloutPolicy::Shares,
         {"2.0"},
         {heldLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run.Settings.CatalogueRollout = c.policy;
        host.visible.clear();
        const auto posted = Read(List(c.products));
        EXPECT_EQ(posted, c.offered.empty() ? std::make_pair(Step::Error, Failure::NoUpdatesNeeded)
                                            : std::make_pair(Step::Start, Failure::None));
        EXPECT_EQ(OfferedVersions(), c.offered);
        EXPECT_EQ(host.visible, c.visible);
        // In these cases every visible line reports a held-back product, so both counts agree; it
        // also shows that each reading starts HeldBack anew.
        EXPECT_EQ(catalogue.HeldBack.size(), c.visible.size());
    }
    // The held-back product as --check lists it.
    run.Settings.CatalogueRollout = RolloutPolicy::Shares;
    // Adds a date and an address, as the line below shows both: the date written with dashes, and
    // only the file name of the address.
    Read(List(product(held, "2.0",
                      "<last-release>20260301</last-release><info-url>"
                      "http://h/trade-2.0.7z</info-url>")));
    ASSERT_EQ(catalogue.HeldBack.size(), 1u);
    EXPECT_EQ(
        updaterun::HeldBackLine(catalogue.HeldBack[0]),
        fmt::format("1\tm\t1.0.0.0\t2.0\t2026-03-01\ttrade-2.0.7z\theld back: rollout {}%", out));
    // An update file is installed as given.
    run.UpdateFile = dir / "given.vxr";
    // The share and the policy are those that held the product back a moment ago; only the update
    // file path differs. The file need not exist, since the reading never opens it here.
    EXPECT_EQ(Read(List(product(held, "2.0"))), std::make_pair(Step::Start, Failure::None));
    // Left set, it would keep the next read under the rule for update files.
    run.UpdateFile.clear();
    // A share the list cannot mean fails the reading.
    EXPECT_EQ(Read(List(product(" rollout=\"0\"", "2.0"))),
              std::make_pair(Step::Error, Failure::ListProductInvalid));
    EXPECT_EQ(run.LastError, "Грешка: \"0\" is not a rollout share (1 to 100) in \"rollout\"");
}

// A correctly signed product is still offered only above the installed
// version: a genuine package of the same or an older version is never
// installed again. The offered row keeps "required" for the signature check.
TEST_F(CatalogueReadTest, SignedProductsAtOrBelowTheInstalledVersionAreNotOffered) {
    const platform::Ed25519KeyPair key = platform::Ed25519Generate();
    const std::string package = "package bytes";
    const auto signedProduct = [&](const std::string& Version, const std::string& Required) {
        // The signature covers the package bytes, the module type, the version and the required
        // version, so a change to any of them makes it invalid.
        const std::string signature = platform::Base64Encode(platform::Ed25519Sign(
            key.PrivateKey, platform::PackageSignatureText(package, 1, Version, Required)));
        return "<product edsignature=\"" + signature + "\"><subid>1</subid><version>" + Version +
               "</version><required>" + Required + "</required></product>";
    };
    AddInstalled(1, "2.0.0.0");
    const auto posted =
        Read(List(signedProduct("2.0.0.0", "") + signedProduct("1.5.0.0", "") +
                  signedProduct("1.9.0.0", "1.0.0.0") + signedProduct("3.0.0.0", "2.0.0.0")));
    ASSERT_EQ(posted, std::make_pair(Step::Start, Failure::None)) << host.Run().LastError;
    ASSERT_EQ(OfferedVersions(), std::vector<std::string>{"3.0.0.0"});
    const updaterun::TUpdateRow& row = host.Run().memUpdate.Rows[0];
    EXPECT_EQ(row.fRequired, "2.0.0.0");
    // The signed text is rebuilt from the row alone. It verifies only if the row keeps version and
    // required version exactly as the list wrote them, without padding or other reformatting.
    EXPECT_TRUE(platform::Ed25519Verify(
        key.PublicKey,
        platform::PackageSignatureText(package, row.fSubID, row.fVersion, row.fRequired),
        *platform::Base64Decode(row.fEdSignature)));
}

TEST_F(CatalogueReadTest, FirstMatchingInventoryRowDecides) {
    // Two databases of one module at different versions: the first row that
    // takes the offer decides.
    AddInstalled(1, "2.0.0.0", "first");
    AddInstalled(1, "1.0.0.0", "second");
    // Both rows are below 3.0 and would take the offer, so the order of the inventory decides.
    ASSERT_EQ(Read(List(Product(1, "3.0"))), std::make_pair(Step::Start, Failure::None));
    EXPECT_EQ(catalogue.Offers.at(0).ModuleName, "first");
    ASSERT_EQ(Read(List(Product(1, "3.0", "<required>1.0.0.0</required>"))),
              std::make_pair(Step::Start, Failure::None));
    EXPECT_EQ(catalogue.Offers.at(0).ModuleName, "second");
}

// A module without a database: its installed version is its executable's.
TEST_F(CatalogueReadTest, ModuleWithoutDatabaseMatchesByItsExecutable) {
    // No inventory row is added in this test, so a match can come only from the version of the
    // program in this folder.
    const std::string folder = dir / "backup/";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(RENOVAL_TEST_DATA) + "/pe/version64.exe",
                               folder + "VXBackup.exe");
    WriteText(dir / "registry.ini",
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltarin]\nInstallPath9=" + folder + "\n");
    struct Case {
        const char* offer;
        const char* required;
        bool offered;
    } cases[] = {
        {"2.16", "", true},
        {"2.16", "2.15.300.4001", true},
        {"2.16", "2.15", false},
        {"2.15.300.4001", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.offer) + " required " + c.required);
        Read(List(Product(9, c.offer, std::string("<required>") + c.required + "</required>")));
        EXPECT_EQ(host.Run().memUpdate.Rows.size(), c.offered ? 1u : 0u);
    }
    Read(List(Product(9, "2.16")));
    ASSERT_EQ(catalogue.Offers.size(), 1u);
    EXPECT_EQ(catalogue.Offers[0].Installed, "2.15.300.4001");
    EXPECT_EQ(catalogue.Offers[0].ModuleName, "VXBackup.exe");
    // A module with a database is never matched by an executable.
    WriteText(dir / "registry.ini",
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltarin]\nInstallPath1=" + folder + "\n");
    // The same program is now registered for module 1, so a lookup by executable would find it
    // below 2.16 and make the offer. That nothing is needed shows that such a module is matched by
    // inventory rows alone.
    host.Run().Settings.ModuleFiles[1] = "VXBackup.exe";
    EXPECT_EQ(Read(List(Product(1, "2.16"))),
              std::make_pair(Step::Error, Failure::NoUpdatesNeeded));
}

// A Linux program of a module without a database: the version of its
// package note; without one, the version the run recorded when it wrote
// exactly this file; else none (0.0.0.0).
TEST_F(CatalogueReadTest, LinuxProgramsMatchByTheirNoteOrWhatTheRunInstalled) {
    const std::string folder = dir / "server/";
    std::filesystem::create_directories(folder);
    WriteText(dir / "registry.ini",
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltarin]\nInstallPath0=" + folder + "\n");
    // The program name comes from the settings, so the file lies just where the reading looks for
    // it.
    const std::string exe = folder + host.Run().Settings.ModuleFiles[0];
    // Reads a new list on each call and so looks at the program again; changes to the file or to
    // the recorded version between calls take effect.
    const auto offered = [this](const char* Version) {
        Read(List(Product(0, Version)));
        return host.Run().memUpdate.Rows.size() == 1;
    };

    std::filesystem::copy_file(ELF_NOTE_SAMPLE, exe); // its note says 2.10.3
    EXPECT_FALSE(offered("2.10.3.0"));
    EXPECT_TRUE(offered("2.11"));

    // A program without a note, as this run wrote it for 3.1.
    std::filesystem::remove(exe);
    WriteText(exe, "#!/bin/sh\nexit 0\n");
    EXPECT_TRUE(offered("3.1")) << "nothing recorded yet: 0.0.0.0";
    // The record is tied to the SHA-256 of the content, so this text must equal, byte for byte,
    // what was written to the file above.
    updaterun::RecordInstalledVersion(0, "3.1.0.0", platform::Sha256Hex("#!/bin/sh\nexit 0\n"));
    EXPECT_FALSE(offered("3.1")) << "installed by the run: not again";
    EXPECT_TRUE(offered("3.2"));
    // Another file in its place has no recorded version.
    WriteText(exe, "#!/bin/sh\nexit 1\n");
    EXPECT_TRUE(offered("3.1"));
}

TEST(ParseYYYYMMDD, ReadsValidDatesAndFallsBackOtherwise) {
    // Its time is not midnight, so a fallback cannot be mistaken for a parsed date, which has the
    // time 00:00.
    const QDateTime fallback(QDate(2000, 1, 2), QTime(3, 4));
    // The 29th of February is accepted for 2024, a leap year, and refused for 2023. "2026-1-1" has
    // eight characters, but they are not all digits, and "2026010" is one digit short. A longer
    // text is read by its first eight digits, so "202601011200" gives the 1st of January and its
    // time is dropped.
    struct Case {
        const char* text;
        QDate date; // null: the fallback
    } cases[] = {
        {"20261231", QDate(2026, 12, 31)},
        {"20240229", QDate(2024, 2, 29)},
        {"20230229", QDate()},
        {"20261301", QDate()},
        {"20260132", QDate()},
        {"2026010", QDate()},
        {"2026-1-1", QDate()},
        {"00000101", QDate()},
        {"", QDate()},
        {"202601011200", QDate(2026, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QDateTime got = updaterun::ParseYYYYMMDD(c.text, fallback);
        EXPECT_EQ(got, c.date.isNull() ? fallback : QDateTime(c.date, QTime(0, 0)));
    }
    // Without a second argument the fallback is the current time. The clock moves on between the
    // two readings, so a difference of up to five seconds is allowed.
    const QDateTime now = updaterun::ParseYYYYMMDD("x");
    EXPECT_LE(std::abs(now.secsTo(QDateTime::currentDateTime())), 5);
}

} // namespace

namespace {

// A list written in code page 1251 (as its declaration says) reads as UTF-8.
TEST_F(CatalogueReadTest, ListInCodePage1251IsRead) {
    AddInstalled(1, "1.0");
    // The name is written as single bytes of the code page, which are not valid UTF-8; read
    // without regard to the declaration, it could not come out as the expected text.
    const std::string list = List(Product(1, "2.0", "<name>\xD1\xEA\xEB\xE0\xE4</name>"));
    // List always declares UTF-8, so its declaration is cut off up to and including "?>" and
    // replaced by one that names the code page. The rest of the list is plain ASCII, which has the
    // same bytes in both encodings.
    const std::string declared =
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>" + list.substr(list.find("?>") + 2);
    ASSERT_EQ(Read(declared), std::make_pair(Step::Start, Failure::None));
    EXPECT_EQ(host.Run().memUpdate.Rows.at(0).fName, "Склад");
}

} // namespace
