// vx-publish as its users run it: keys that the updater deciphers, packages
// that 7-Zip opens only with the password, lists with digests, and clear
// refusals of bad input.
#include "platform/Signature.h"
#include "support/Cipher.h"

#include "ShellRun.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

class VxPublishTest : public ::testing::Test {
public:
    // FormatVersions lists two versions, and the tests expect the first, 3.1, in the enciphered
    // key. The password has a space and double quotes in it, so that a mistake in quoting or
    // splitting shows up. It is put into the environment because the program is given the name of
    // a variable; the shell started by Publish inherits it.
    void SetUp() override {
        WriteText(dir / "s.conf", "[Catalogue]\nCipherKey=publish-key-1\nFormatVersions=3.1,3.0\n"
                                  "[Support]\nWeb=www.maker.example\nEmail=upd@maker.example\n");
        ::setenv("VXP_TEST_PASSWORD", "pass word \"1\"", 1);
    }
    Result Publish(const std::string& Args) { return Shell(std::string(VX_PUBLISH) + " " + Args); }
    // Each test gets a fixture of its own and with it a new folder, so files of one test are not
    // seen by another.
    TempDir dir;
};

TEST_F(VxPublishTest, KeyAndPasswordDecipherUnderTheSettingsKey) {
    // The / of dir binds tighter than +, so the path is complete before the text around it is
    // joined on.
    const Result r =
        Publish("key --settings " + dir / "s.conf" + " --package-password-env VXP_TEST_PASSWORD");
    ASSERT_EQ(r.code, 0) << r.out;
    const size_t eol = r.out.find('\n');
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with "key=".
    ASSERT_EQ(r.out.rfind("key=", 0), 0u);
    // The value lies between the 4 characters of "key=" and the line end: with eol at 20 it is the
    // 16 characters from position 4.
    EXPECT_EQ(support::DecipherText(r.out.substr(4, eol - 4), "publish-key-1"), "3.1");
    const std::string password = r.out.substr(eol + 1);
    ASSERT_EQ(password.rfind("Password=", 0), 0u);
    // Leaves out the 9 characters of "Password=" in front and the newline at the end, 10 in total.
    // This holds only while the password is the last line printed.
    EXPECT_EQ(support::DecipherText(password.substr(9, password.size() - 10), "publish-key-1"),
              "pass word \"1\"");
}

TEST_F(VxPublishTest, PackageOpensOnlyWithThePasswordAndHidesItsNames) {
    WriteText(dir / "in/UPDATE.XML", "<updates/>");
    const std::string out = dir / "p.7z";
    // The item is given relative to the folder named by -C.
    Result r = Publish("package --password-env VXP_TEST_PASSWORD --out " + out + " -C " +
                       dir / "in" + " UPDATE.XML");
    ASSERT_EQ(r.code, 0) << r.out;
    // This needs 7zz, the 7-Zip console program, on the path. With -slt it prints a "Path = name"
    // line for an item, which the checks look for. The single quotes keep the password, with its
    // space and double quotes, in one argument.
    r = Shell("7zz l -slt '-ppass word \"1\"' " + out);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("Path = UPDATE.XML"), std::string::npos) << r.out;
    // Encrypted headers: without the password not even the names show.
    r = Shell("7zz l -slt -pwrong " + out);
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(r.out.find("UPDATE.XML"), std::string::npos);
    // A second run replaces the package instead of adding to it.
    WriteText(dir / "in/OTHER.TXT", "x");
    // 7-Zip adds to an archive that already exists, so without a fresh start UPDATE.XML would
    // still be listed after this run.
    ASSERT_EQ(Publish("package --password-env VXP_TEST_PASSWORD --out " + out + " -C " +
                      dir / "in" + " OTHER.TXT")
                  .code,
              0);
    r = Shell("7zz l -slt '-ppass word \"1\"' " + out);
    EXPECT_EQ(r.out.find("UPDATE.XML"), std::string::npos) << r.out;
}

// Items are stored under their file names, whatever folder they come from.
TEST_F(VxPublishTest, PackageStoresItemsUnderTheirFileNames) {
    WriteText(dir / "build/VXTrade.exe", "new program");
    WriteText(dir / "sql/01.SQL", "create table t (a integer);");
    const std::string out = dir / "p.7z";
    // One item is relative to -C and the other is an absolute path, so both ways of naming a file
    // are covered.
    const Result r = Publish("package --password-env VXP_TEST_PASSWORD --out " + out + " -C " +
                             dir.path().string() + " build/VXTrade.exe " + dir / "sql/01.SQL");
    ASSERT_EQ(r.code, 0) << r.out;
    const Result listing = Shell("7zz l -slt '-ppass word \"1\"' " + out);
    EXPECT_NE(listing.out.find("Path = VXTrade.exe\n"), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find("Path = 01.SQL\n"), std::string::npos) << listing.out;
    EXPECT_EQ(listing.out.find("build/"), std::string::npos) << listing.out;
    // With -so the content is written to standard output, which shows that the right file was
    // stored and not just its name.
    EXPECT_NE(
        Shell("7zz x -so '-ppass word \"1\"' " + out + " VXTrade.exe").out.find("new program"),
        std::string::npos);
}

// The 7-Zip program gets the password on its standard input only.
TEST_F(VxPublishTest, PasswordReachesTheArchiverOnlyThroughItsInput) {
    const std::string fake = dir / "fake7z";
    WriteText(fake, "#!/bin/sh\nenv > \"$0.env\"\necho \"$@\" > \"$0.args\"\n"
                    "cat > \"$0.stdin\"\n");
    // The script has to be executable before the program can start it.
    ASSERT_EQ(::chmod(fake.c_str(), 0755), 0);
    WriteText(dir / "f.txt", "x");
    const Result r = Publish("package --password-env VXP_TEST_PASSWORD --archiver " + fake +
                             " --out " + dir / "p.7z" + " " + dir / "f.txt");
    ASSERT_EQ(r.code, 0) << r.out;
    // One line with a newline at its end, as an answer typed at a password prompt would be.
    EXPECT_EQ(ReadText(fake + ".stdin"), "pass word \"1\"\n");
    EXPECT_EQ(ReadText(fake + ".env").find("pass word"), std::string::npos);
    // The name of the variable must be gone too, so it is not enough to check that its value is
    // missing.
    EXPECT_EQ(ReadText(fake + ".env").find("VXP_TEST_PASSWORD"), std::string::npos);
    EXPECT_EQ(ReadText(fake + ".args").find("pass word"), std::string::npos);
    // A bare -p makes 7-Zip ask for the password instead of taking it from the command line, where
    // other processes could read it. -mhe=on encrypts the file names as well, and -y answers its
    // other questions.
    EXPECT_NE(ReadText(fake + ".args").find("-mhe=on -p -y"), std::string::npos);
}

TEST_F(VxPublishTest, ListCarriesVendorKeyProductsAndDigests) {
    WriteText(dir / "pkg.7z", "abc");
    // A product is one argument of key=value pairs, held together by single quotes for the shell.
    // The double quotes around the name reach the program, which needs them because of the space
    // in it.
    const Result r = Publish(
        "list --settings " + dir / "s.conf" +
        " --server-type 2 --product 'subid=1 version=2.0.0.0 url=http://h/p.7z name=\"Търговия 2\" "
        "date=20261201 file=" +
        dir / "pkg.7z" +
        "' --product 'subid=9 version=1.5 url=u required=1.4 changes=a|b rollout=25'");
    ASSERT_EQ(r.code, 0) << r.out;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(r.out.c_str())) << r.out;
    const pugi::xml_node vendor = doc.child("updates").child("vendor");
    EXPECT_STREQ(vendor.child_value("name"), "www.maker.example");
    EXPECT_STREQ(vendor.child_value("email"), "upd@maker.example");
    // The key is compared after deciphering, as in the test of the key command above.
    EXPECT_EQ(support::DecipherText(vendor.child_value("key"), "publish-key-1"), "3.1");
    EXPECT_STREQ(vendor.child_value("servertypeid"), "2");
    const pugi::xml_node first = doc.child("updates").child("product");
    // SHA-256 of "abc".
    EXPECT_STREQ(first.attribute("sha256").value(),
                 "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Size and digest are taken from the file named by file=, here the 3 bytes "abc".
    EXPECT_STREQ(first.attribute("size").value(), "3");
    EXPECT_STREQ(first.child_value("name"), "Търговия 2");
    EXPECT_STREQ(first.child_value("last-release"), "20261201");
    // The value of url= ends up in the element info-url.
    EXPECT_STREQ(first.child_value("info-url"), "http://h/p.7z");
    const pugi::xml_node second = first.next_sibling("product");
    EXPECT_FALSE(second.attribute("size")); // no file= given
    // The attribute is written only for a product that was given a rollout.
    EXPECT_FALSE(first.attribute("rollout"));
    EXPECT_STREQ(second.attribute("rollout").value(), "25");
    EXPECT_STREQ(second.child_value("required"), "1.4");
    // The bar separates the changes, so "a|b" becomes two child elements and the last holds "b".
    EXPECT_STREQ(second.child("changes").last_child().child_value(), "b");
}

TEST_F(VxPublishTest, BadInputIsRefusedWithAReason) {
    const std::string list = "list --settings " + dir / "s.conf" + " --product ";
    // The quoted product is left open on purpose: a case can add keys, such as " rollout=50",
    // before it closes the quote itself.
    const std::string vxr0 = "vxr --settings " + dir / "s.conf" +
                             " --password-env VXP_TEST_PASSWORD --out " + dir / "x.vxr" + " -C " +
                             dir / "" + " --product 'subid=1 version=2";
    // The same command with the quote closed. The case without a version cuts this text at
    // "version=" and closes the quote again, which leaves only the subid.
    const std::string vxr = vxr0 + "' ";
    // The table only builds command lines, so the files it names can be written after it, as long
    // as they exist before the loop runs. In the case of too many elements the keys are subid,
    // version, url, id, name, date, required and changes, which makes the 8 in the message.
    // VXP_UNSET_VARIABLE must not be set where the tests run.
    struct Case {
        const char* name;
        std::string args;
        const char* reason;
    } cases[] = {
        {"no url", list + "'subid=1 version=2'", "has no url="},
        {"unknown key", list + "'subid=1 version=2 url=u colour=red'", "unknown key colour"},
        {"more than six elements",
         list + "'subid=1 version=2 url=u id=1 name=n date=20260101 required=1 changes=c'",
         "would have 8 elements"},
        {"bad date", list + "'subid=1 version=2 url=u date=2026-01-01'", "YYYYMMDD"},
        {"unclosed quote", list + "'subid=1 version=2 url=u name=\"x'", "unclosed quote"},
        {"repeated key", list + "'subid=1 subid=2 version=2 url=u'", "given twice"},
        {"subid out of range", list + "'subid=15 version=2 url=u'", "0 to 14"},
        {"rollout of none", list + "'subid=1 version=2 url=u rollout=0'",
         "rollout must be 1 to 100"},
        {"rollout above all", list + "'subid=1 version=2 url=u rollout=101'", "1 to 100"},
        {"rollout not a number", list + "'subid=1 version=2 url=u rollout=50%'", "1 to 100"},
        {"update file: a rollout", vxr0 + " rollout=50' s.conf", "unknown key rollout"},
        {"missing file", list + "'subid=1 version=2 url=u file=" + dir / "none" + "'",
         "cannot read"},
        {"no cipher key", "key --settings " + dir / "empty.conf", "CipherKey"},
        {"password variable unset",
         "package --password-env VXP_UNSET_VARIABLE --out " + dir / "x.7z" + " " + dir / "s.conf",
         "VXP_UNSET_VARIABLE"},
        {"no password option", "package --out " + dir / "x.7z" + " " + dir / "s.conf",
         "--password-env"},
        {"two items of one name",
         "package --password-env VXP_TEST_PASSWORD --out " + dir / "x.7z" + " " +
             dir / "a/VXT.EXE" + " " + dir / "b/vxt.exe",
         "two files of the package are named vxt.exe"},
        {"a folder as item",
         "package --password-env VXP_TEST_PASSWORD --out " + dir / "x.7z" + " " + dir / "a",
         "not a regular file"},
        // renoval refuses unencrypted items, and 7-Zip never encrypts an empty file.
        {"empty file",
         "package --password-env VXP_TEST_PASSWORD --out " + dir / "x.7z" + " -C " + dir / "" +
             " s.conf empty.conf in/nothing.txt",
         "in/nothing.txt is empty"},
        // An update file is made of the same items as a package.
        {"update file: empty item", vxr + "s.conf in/nothing.txt", "in/nothing.txt is empty"},
        {"update file: two items of one name", vxr + dir / "a/VXT.EXE" + " " + dir / "b/vxt.exe",
         "two files of the package are named vxt.exe"},
        {"update file: an item named as its list", vxr + dir / "in/update.xml",
         "update.xml is the update file's list"},
        {"update file: a package file", vxr0 + " file=x.7z' s.conf", "unknown key file"},
        {"update file: no version", vxr.substr(0, vxr.find("version=")) + "' s.conf",
         "has no version="},
        {"update file: no password",
         "vxr --settings " + dir / "s.conf" + " --product 'subid=1 version=2' --out " +
             dir / "x.vxr" + " " + dir / "s.conf",
         "--password-env"},
    };
    // Differs from the list's name UPDATE.XML only in case and is refused all the same.
    WriteText(dir / "in/update.xml", "<updates/>");
    // Empty only in the sense that it has no CipherKey. As an item it counts as a file with
    // content, so the refusal of empty files has to name in/nothing.txt and not this one.
    WriteText(dir / "empty.conf", "[Run]\nUnattended=yes\n");
    // The two names differ only in case. They are stored without their folders and would meet in
    // the package, so they count as one name; the message gives the second.
    WriteText(dir / "a/VXT.EXE", "1");
    WriteText(dir / "b/vxt.exe", "2");
    WriteText(dir / "in/nothing.txt", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = Publish(c.args);
        // A failure alone would not tell which rule was broken, so the reason is looked for as
        // well.
        EXPECT_NE(r.code, 0);
        EXPECT_NE(r.out.find(c.reason), std::string::npos) << r.out;
    }
}

} // namespace

// keygen writes a private key only its owner can read and never overwrites
// one; sign and list --sign-key give signatures the public key verifies.
TEST_F(VxPublishTest, KeygenSignAndSignedLists) {
    const std::string key = dir / "maker.key";
    const Result keygen = Publish("keygen --out " + key);
    ASSERT_EQ(keygen.code, 0) << keygen.out;
    // The first line of the output is the public key in Base64; the private key goes to the file
    // only.
    const std::optional<std::string> publicKey =
        platform::Base64Decode(keygen.out.substr(0, keygen.out.find('\n')));
    ASSERT_TRUE(publicKey.has_value());
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    // The mask drops the file type, which st_mode holds together with the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(Publish("keygen --out " + key).code, 0) << "an existing key was replaced";

    // The length is needed because the text contains a zero byte, at which a string made from a
    // plain literal would stop: 13 characters and 3 bytes make 16. A signer that treated the
    // package as text would fail here.
    WriteText(dir / "package.7z", std::string("package bytes\0\x01\x02", 16));
    const std::string package = ReadText(dir / "package.7z");
    // A signature covers the package with the product it is published as.
    const Result sign = Publish("sign --key " + key + " --subid 1 --version 2.0.0.0 --required " +
                                "1.0.0.0 " + dir / "package.7z");
    ASSERT_EQ(sign.code, 0) << sign.out;
    const auto signature = platform::Base64Decode(sign.out.substr(0, sign.out.find('\n')));
    ASSERT_TRUE(signature.has_value());
    // The signed text is built from the package together with its subid, version and required
    // version, so a verifier has to know the same four values.
    EXPECT_TRUE(platform::Ed25519Verify(
        *publicKey, platform::PackageSignatureText(package, 1, "2.0.0.0", "1.0.0.0"), *signature));
    // Leaving out the required version, or checking the bare package bytes as below, must not
    // match. A package therefore cannot be passed off under other conditions than those it was
    // signed with.
    EXPECT_FALSE(platform::Ed25519Verify(
        *publicKey, platform::PackageSignatureText(package, 1, "2.0.0.0", ""), *signature));
    EXPECT_FALSE(platform::Ed25519Verify(*publicKey, package, *signature));
    // Without the product's module type or version no signature is made.
    EXPECT_NE(Publish("sign --key " + key + " --subid 1 " + dir / "package.7z").code, 0);
    EXPECT_NE(Publish("sign --key " + key + " --version 2.0.0.0 " + dir / "package.7z").code, 0);

    // Both products use the same file and differ in subid and version, so a signature that covered
    // only the file would be equal for both.
    const Result list = Publish(
        "list --settings " + dir / "s.conf" + " --sign-key " + key +
        " --product 'subid=1 version=2.0.0.0 required=1.0.0.0 url=p.7z file=" + dir / "package.7z" +
        "' --product 'subid=2 version=3.0 url=q.7z file=" + dir / "package.7z" + "'");
    ASSERT_EQ(list.code, 0) << list.out;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(list.out.c_str()));
    const pugi::xpath_node_set products = doc.select_nodes("//product");
    // The size is asserted because the next line reads both entries by index.
    ASSERT_EQ(products.size(), 2u);
    const pugi::xml_node first = products[0].node(), second = products[1].node();
    EXPECT_EQ(std::string(first.attribute("sha256").value()), platform::Sha256Hex(package));
    // Signatures are deterministic: list signs what sign signs.
    EXPECT_EQ(std::string(first.attribute("edsignature").value()),
              sign.out.substr(0, sign.out.find('\n')));
    const auto listed = platform::Base64Decode(second.attribute("edsignature").value());
    ASSERT_TRUE(listed.has_value());
    // The second product has no required version, which goes into the signed text as an empty
    // string.
    EXPECT_TRUE(platform::Ed25519Verify(
        *publicKey, platform::PackageSignatureText(package, 2, "3.0", ""), *listed));
    // One more byte in the package is enough to make the signature fail.
    EXPECT_FALSE(platform::Ed25519Verify(
        *publicKey, platform::PackageSignatureText(package + "x", 2, "3.0", ""), *listed));
    // No "required" is written where none was given.
    EXPECT_FALSE(second.child("required"));
}

// An update file holds its items under their file names and their list,
// whose manifest names every other item with its digest in archive order
// and, with --sign-key, carries a signature the public key verifies.
TEST_F(VxPublishTest, UpdateFileCarriesItsManifest) {
    const std::string key = dir / "maker.key";
    const Result keygen = Publish("keygen --out " + key);
    ASSERT_EQ(keygen.code, 0) << keygen.out;
    const std::string publicKey =
        *platform::Base64Decode(keygen.out.substr(0, keygen.out.find('\n')));
    WriteText(dir / "build/VXTrade.exe", "new program");
    WriteText(dir / "sql/02.SQL", "create table b (a integer);");
    WriteText(dir / "sql/01.SQL", "create table a (a integer);");
    // Keyed by the stored name, without the folder, because the manifest names its items that way.
    const std::map<std::string, std::string> contents = {{"VXTrade.exe", "new program"},
                                                         {"01.SQL", "create table a (a integer);"},
                                                         {"02.SQL", "create table b (a integer);"}};
    // 02.SQL comes before 01.SQL, so the order given here is not the sorted one. One item is
    // absolute, the others are relative to -C.
    const std::string items = " build/VXTrade.exe sql/02.SQL " + dir / "sql/01.SQL";

    // Both rounds write the same file. The signed one goes first, so the unsigned round also shows
    // that nothing of the older file, such as its signature, is left in the new one.
    for (const bool signedFile : {true, false}) {
        SCOPED_TRACE(signedFile ? "signed" : "unsigned");
        const std::string out = dir / "trade.vxr";
        const Result r =
            Publish("vxr --settings " + dir / "s.conf" +
                    " --password-env VXP_TEST_PASSWORD --server-type 2 " +
                    (signedFile ? "--sign-key " + key : std::string()) + " --out " + out + " -C " +
                    dir.path().string() + " --product 'subid=1 version=2.0.0.0 required=1.0.0.0 " +
                    "name=\"Търговия 2\"'" + items);
        ASSERT_EQ(r.code, 0) << r.out;
        // A finished run must not leave a partial file beside the result.
        EXPECT_FALSE(std::filesystem::exists(out + ".part"));

        // The items in archive order, as 7-Zip lists them.
        const Result listing = Shell("7zz l -slt '-ppass word \"1\"' " + out);
        std::vector<std::string> order;
        // The pattern "\nPath = " is 8 characters long, so at += 8 moves to the first letter of
        // the name. With a match at 100 the name starts at 108 and runs to the next line end. The
        // next search begins there, so the loop moves forward each time.
        for (std::size_t at = 0; (at = listing.out.find("\nPath = ", at)) != std::string::npos;) {
            at += 8;
            const std::string name = listing.out.substr(at, listing.out.find('\n', at) - at);
            // 7-Zip also prints a Path line for the archive itself, and UPDATE.XML is the list
            // that holds the manifest, so neither belongs among the items.
            if (name != out && name != "UPDATE.XML") order.push_back(name);
        }
        ASSERT_EQ(order.size(), 3u) << listing.out;
        EXPECT_NE(listing.out.find("\nPath = UPDATE.XML\n"), std::string::npos);

        // The list is read out of the archive itself, so the checks below see what an updater
        // would unpack.
        const Result text = Shell("7zz x -so '-ppass word \"1\"' " + out + " UPDATE.XML");
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(text.out.c_str())) << text.out;
        const pugi::xml_node root = doc.child("updates");
        EXPECT_EQ(support::DecipherText(root.child("vendor").child_value("key"), "publish-key-1"),
                  "3.1");
        EXPECT_STREQ(root.child("vendor").child_value("servertypeid"), "2");
        const pugi::xml_node product = root.child("product");
        EXPECT_STREQ(product.child_value("subid"), "1");
        EXPECT_STREQ(product.child_value("version"), "2.0.0.0");
        EXPECT_STREQ(product.child_value("required"), "1.0.0.0");
        EXPECT_STREQ(product.child_value("name"), "Търговия 2");
        EXPECT_FALSE(product.child("info-url")); // the file is its own package
        EXPECT_FALSE(product.attribute("sha256"));

        const pugi::xml_node element = root.child("manifest");
        // The manifest is rebuilt from the XML alone and not from the command line, so the
        // signature is checked against what the file really says. A missing attribute would give 0
        // or an empty string here.
        platform::UpdateFileManifest manifest;
        manifest.SubID = element.attribute("subid").as_int();
        manifest.Version = element.attribute("version").value();
        manifest.Required = element.attribute("required").value();
        manifest.ServerType = element.attribute("servertypeid").as_int();
        std::vector<std::string> named;
        for (const pugi::xml_node& item : element.children("item")) {
            manifest.Items.push_back(
                {item.attribute("name").value(), item.attribute("sha256").value()});
            named.push_back(manifest.Items.back().Name);
            // at() throws for a name that was not packed, so an unexpected item fails the test
            // instead of being compared with empty content.
            EXPECT_EQ(manifest.Items.back().Sha256, platform::Sha256Hex(contents.at(named.back())));
        }
        // Vector equality compares the order as well as the names, so the manifest must follow the
        // archive and not the command line.
        EXPECT_EQ(named, order);
        EXPECT_EQ(manifest.SubID, 1);
        EXPECT_EQ(manifest.ServerType, 2);
        // Without --sign-key the attribute is absent altogether, not empty, and there is nothing
        // to verify.
        if (!signedFile) {
            EXPECT_FALSE(element.attribute("signature"));
            continue;
        }
        const auto signature = platform::Base64Decode(element.attribute("signature").value());
        ASSERT_TRUE(signature.has_value());
        EXPECT_TRUE(platform::Ed25519Verify(publicKey, platform::UpdateFileSignatureText(manifest),
                                            *signature));
        // Changing the digest of a single item must break the signature, which shows that the
        // items are covered and not only the version fields.
        manifest.Items[0].Sha256 = platform::Sha256Hex("other");
        EXPECT_FALSE(platform::Ed25519Verify(publicKey, platform::UpdateFileSignatureText(manifest),
                                             *signature));
    }
}
