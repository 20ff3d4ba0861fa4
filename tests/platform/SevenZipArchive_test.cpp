/*
 * Runs the 7-Zip program through the archive class and follows an archive from its password
 * through opening, listing and extraction to closing. The password is set before opening, because
 * encrypted headers need it for the listing already. Archives are built on the spot by the test
 * kit, and a scope that redirects TMPDIR lets tests count what is left behind. Failures are
 * compared by kind and often by message. All tests share a fixture that skips them when 7-Zip is
 * not installed, even those that run another program in its place.
 */
#include "platform/SevenZipArchive.h"

#include "SevenZipTestKit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using platform::ArchiveError;
using platform::ArchiveFailure;
using platform::SevenZipArchive;

namespace {

// The set covers a name outside ASCII, a file in a subfolder, a large file, an empty file and a
// folder, which is marked by a slash at its end. Comparisons of content skip names with that
// slash. The sizes 20, 28 and 200003 are added up again in the progress check, so a change here
// needs one there.
const std::map<std::string, std::string> kFiles = {
    {"BEFORESQL.TXT", "update t set a = 1;\n"},
    {"Скрипт.sql", "CREATE TABLE T (A INTEGER);\n"},
    {"bin/PROG.EXE", std::string(200000, 'x') + "end"},
    {"empty.txt", ""},
    {"docs/", ""},
};

// Runs Body with TMPDIR pointing at a fresh folder, and returns that folder's
// entries left behind afterwards.
class TmpDirScope {
public:
    // TMPDIR belongs to the whole process, so its old value has to be put back. The value is
    // copied before setenv, which may invalidate the pointer from getenv. hadOld_ tells an unset
    // variable from an empty one, so that the destructor can unset it again. Create the scope
    // before the archive, or the archive's folder may land elsewhere.
    TmpDirScope() {
        const char* old = std::getenv("TMPDIR");
        if (old) old_ = old, hadOld_ = true;
        ::setenv("TMPDIR", dir_.path().c_str(), 1);
    }
    ~TmpDirScope() {
        if (hadOld_)
            ::setenv("TMPDIR", old_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    int Entries() const {
        int n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.path()))
            ++n;
        return n;
    }
    // Call this only when Entries() is 1. In an empty folder the iterator is already at its end
    // and must not be dereferenced, which is why callers assert the count first.
    std::filesystem::path Only() const {
        return std::filesystem::directory_iterator(dir_.path())->path();
    }

private:
    TempDir dir_;
    std::string old_;
    bool hadOld_ = false;
};

// Returns the kind of the ArchiveError that Body throws and, if asked, its text. Any other
// exception passes through and fails the test in gtest. When nothing is thrown, the failure is
// recorded here; the value returned then is only a filler and Message stays as it was.
ArchiveFailure FailureOf(const std::function<void()>& Body, std::string* Message = nullptr) {
    try {
        Body();
    } catch (const ArchiveError& e) {
        if (Message) *Message = e.what();
        return e.Kind();
    }
    ADD_FAILURE() << "no ArchiveError";
    return static_cast<ArchiveFailure>(0);
}

class SevenZipArchiveTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test's body from running, so the bodies can take program as set.
    void SetUp() override {
        program = SevenZipProgram();
        if (program.empty()) GTEST_SKIP() << "the 7-Zip program is not installed";
    }
    std::string program;
};

TEST_F(SevenZipArchiveTest, ReadsItemsInOrderWithAndWithoutEncryptedHeaders) {
    // The empty switch leaves the item names readable, while -mhe=on encrypts the headers too, so
    // that even the listing needs the password.
    for (const std::string extra : {"", "-mhe=on"}) {
        SCOPED_TRACE(extra);
        const std::string bytes = MakeSevenZip(kFiles, "p@ss wörd", extra);
        ASSERT_FALSE(bytes.empty());
        TmpDirScope tmp;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
        {
            SevenZipArchive archive(program);
            archive.SetPassword("p@ss wörd");
            // The callback gets the total first and the bytes done second; the pairs are checked
            // after the archive is gone.
            archive.SetProgress(
                [&](std::uint64_t t, std::uint64_t c) { progress.emplace_back(t, c); });
            archive.Open(bytes);
            // The archive bytes sit in a folder of our own.
            ASSERT_EQ(tmp.Entries(), 1);
            struct stat st {};
            ASSERT_EQ(::stat(tmp.Only().c_str(), &st), 0);
            // The mask drops the file type bits of st_mode. Only the owner may enter the folder,
            // since decrypted items end up in it.
            EXPECT_EQ(st.st_mode & 0777, 0700u);

            std::map<std::string, std::string> got;
            std::vector<std::string> order;
            // Items are asked for one at a time, yet the progress below must never go back. If
            // each call started a pass that counted from 0 again, that check would fail.
            for (std::size_t i = 0; i < archive.Count(); ++i) {
                const platform::SevenZipItem& item = archive.Item(i);
                EXPECT_FALSE(item.UnsafePath) << item.Path;
                order.push_back(item.Path);
                if (item.IsFolder) continue;
                archive.Extract(i, got[item.Path]);
            }
            // 7-Zip's own order: folders and empty files first, then by
            // extension and name.
            const std::vector<std::string> expected = {
                "bin", "docs", "empty.txt", "BEFORESQL.TXT", "bin/PROG.EXE", "Скрипт.sql"};
            EXPECT_EQ(order, expected);
            for (const auto& [name, content] : kFiles)
                if (!name.ends_with("/")) {
                    EXPECT_EQ(got[name], content) << name;
                }
            // Close itself must remove the folder, so the count is taken while the archive object
            // still exists and its destructor has not run.
            archive.Close();
            EXPECT_EQ(tmp.Entries(), 0);
        }
        // One pass: one start at 0 and the end at the total, never backwards.
        ASSERT_GE(progress.size(), 2u);
        // The three files with content give 200051 bytes; the folders and the empty file add
        // nothing.
        const std::uint64_t total = 200003 + 20 + 28;
        EXPECT_EQ(progress.front(), std::make_pair(total, std::uint64_t{0}));
        EXPECT_EQ(progress.back(), std::make_pair(total, total));
        for (std::size_t i = 1; i < progress.size(); ++i)
            EXPECT_GE(progress[i].second, progress[i - 1].second);
    }
}

// An archive file is read where it is: the private folder holds only the
// extracted items, each a file of its own, and nothing of them once closed.
TEST_F(SevenZipArchiveTest, AnArchiveFileIsReadInPlaceAndItemsGoToFiles) {
    // This folder is made before the scope redirects TMPDIR, so it is not among the entries
    // counted below.
    TempDir work;
    const std::string file = work / "package.7z";
    WriteText(file, MakeSevenZip(kFiles, "pw", "-mhe=on"));
    TmpDirScope tmp;
    SevenZipArchive archive(program);
    archive.SetPassword("pw");
    archive.OpenFile(file);
    ASSERT_EQ(tmp.Entries(), 1);
    EXPECT_TRUE(std::filesystem::is_empty(tmp.Only()));
    std::map<std::string, std::string> got;
    for (std::size_t i = 0; i < archive.Count(); ++i) {
        const platform::SevenZipItem& item = archive.Item(i);
        if (item.IsFolder) continue;
        // The path points into the private folder, so the file must be read before Close deletes
        // it.
        const std::string extracted = archive.ExtractedFile(i);
        EXPECT_TRUE(extracted.starts_with(tmp.Only().string() + "/")) << extracted;
        got[item.Path] = ReadText(extracted);
    }
    for (const auto& [name, content] : kFiles)
        if (!name.ends_with("/")) EXPECT_EQ(got[name], content) << name;
    archive.Close();
    EXPECT_EQ(tmp.Entries(), 0);
    // Closing removes the private folder only; the archive file belongs to the caller and stays.
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(SevenZipArchiveTest, WrongPasswordIsToldApart) {
    // With encrypted headers the listing fails; otherwise the extraction.
    for (const std::string extra : {"", "-mhe=on"}) {
        SCOPED_TRACE(extra);
        const std::string bytes = MakeSevenZip(kFiles, "right", extra);
        // An empty password is reported as a wrong one, with the same kind and text.
        for (const std::string password : {"wrong", ""}) {
            TmpDirScope tmp;
            SevenZipArchive archive(program);
            archive.SetPassword(password);
            std::string message;
            // Opening and extracting share one body, so the same check holds whichever of the two
            // steps finds the password wrong.
            EXPECT_EQ(FailureOf(
                          [&] {
                              archive.Open(bytes);
                              archive.ExtractAll();
                          },
                          &message),
                      ArchiveFailure::WrongPassword);
            EXPECT_NE(message.find("Wrong password"), std::string::npos) << message;
            // Close must clean up after a failed opening or extraction too.
            archive.Close();
            EXPECT_EQ(tmp.Entries(), 0);
        }
    }
}

TEST_F(SevenZipArchiveTest, DamagedAndTruncatedArchives) {
    const std::string plain = MakeSevenZip(kFiles, "pw");
    const std::string hidden = MakeSevenZip(kFiles, "pw", "-mhe=on");
    const std::string zip = MakeSevenZip({{"a.txt", "a"}}, "", "-tzip");
    // A 7z file keeps its headers at the end, where the start header points, so both cuts lose
    // part of them. Twenty bytes do not even hold the 32-byte start header. The zip file is sound
    // in itself but of another type, and it gets the same kind of failure as the broken ones.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated", plain.substr(0, plain.size() / 2)},
        {"truncated, encrypted headers", hidden.substr(0, hidden.size() - 10)},
        {"only the signature", plain.substr(0, 20)},
        {"not an archive", "just some text\n"},
        {"no bytes", ""},
        {"a zip archive", zip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TmpDirScope tmp;
        {
            SevenZipArchive archive(program);
            archive.SetPassword("pw");
            std::string message;
            EXPECT_EQ(FailureOf(
                          [&] {
                              archive.Open(c.bytes);
                              archive.ExtractAll();
                          },
                          &message),
                      ArchiveFailure::Damaged);
            EXPECT_EQ(message.find("renoval-7z"), std::string::npos) << message;
        }
        // Nothing calls Close in this test, so the archive's destructor has to remove the folder,
        // even after a failure.
        EXPECT_EQ(tmp.Entries(), 0);
    }
}

TEST_F(SevenZipArchiveTest, EmptyArchiveHasNoItems) {
    const std::string bytes = MakeSevenZip({}, "");
    ASSERT_FALSE(bytes.empty());
    SevenZipArchive archive(program);
    archive.SetPassword("any");
    archive.Open(bytes);
    EXPECT_EQ(archive.Count(), 0u);
    // Having nothing to extract is no error; an exception here would fail the test.
    archive.ExtractAll();
}

TEST_F(SevenZipArchiveTest, MissingProgramAndOtherPrograms) {
    const std::string bytes = MakeSevenZip({{"a.txt", "a"}}, "pw");
    // The first two programs cannot be started: one does not exist and the other is a plain text
    // file. The last two run but print no 7-Zip listing. /bin/echo ends with success and
    // /bin/false with failure, yet both give NotSevenZip, so the exit status alone does not settle
    // the kind.
    struct Case {
        std::string program;
        ArchiveFailure kind;
        std::string message;
    } cases[] = {
        {"/nonexistent/7zz", ArchiveFailure::ProgramMissing,
         "Error loading library /nonexistent/7zz"},
        {"/etc/hostname", ArchiveFailure::ProgramMissing, "Error loading library /etc/hostname"},
        {"/bin/echo", ArchiveFailure::NotSevenZip, "/bin/echo is not a 7z library"},
        {"/bin/false", ArchiveFailure::NotSevenZip, "/bin/false is not a 7z library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        TmpDirScope tmp;
        SevenZipArchive archive(c.program);
        std::string message;
        EXPECT_EQ(FailureOf([&] { archive.Open(bytes); }, &message), c.kind);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(tmp.Entries(), 0);
    }
}

TEST_F(SevenZipArchiveTest, AbsoluteAndClimbingPathsAreReported) {
    TempDir work;
    WriteText(work / "inner/abs.txt", "absolute");
    WriteText(work / "inner/up.txt", "climbing");
    WriteText(work / "inner/ok.txt", "fine");
    const std::string archive = work / "a.7z";
    const std::string seven = ShellQuoted(program);
    // With -spf 7-Zip stores the paths as they are given, so the absolute name and the one that
    // starts with ../ really get into the archive.
    const std::string command = "cd " + ShellQuoted(work / "inner") + " && " + seven +
                                " a -bso0 -pPW -spf " + ShellQuoted(archive) + " " +
                                ShellQuoted(work / "inner/abs.txt") + " ../inner/up.txt ok.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);

    SevenZipArchive zip(program);
    zip.SetPassword("PW");
    zip.Open(ReadText(archive));
    ASSERT_EQ(zip.Count(), 3u);
    int unsafe = 0;
    for (std::size_t i = 0; i < zip.Count(); ++i) {
        const platform::SevenZipItem& item = zip.Item(i);
        std::string data;
        if (item.Path == "ok.txt") {
            EXPECT_FALSE(item.UnsafePath);
            zip.Extract(i, data);
            EXPECT_EQ(data, "fine");
            continue;
        }
        ++unsafe;
        EXPECT_TRUE(item.UnsafePath) << item.Path;
        std::string message;
        // The refusal concerns the single item: ok.txt from the same archive is extracted
        // normally, whatever the order of the three.
        EXPECT_EQ(FailureOf([&] { zip.Extract(i, data); }, &message), ArchiveFailure::UnsafePath);
        EXPECT_NE(message.find(item.Path), std::string::npos) << message;
    }
    // Without this count the loop would also pass if 7-Zip had stored harmless names.
    EXPECT_EQ(unsafe, 2);
}

// Every file item with data must be encrypted; headers need not be. An item
// added without the password is named in the refusal; an empty file (which
// 7-Zip never encrypts) carries nothing and passes.
TEST_F(SevenZipArchiveTest, UnencryptedItemsAreRefused) {
    // The folder has no data to encrypt and must not cause a refusal.
    const std::map<std::string, std::string> files = {{"a.sql", "A"}, {"docs/", ""}};
    struct Case {
        const char* name;
        std::string bytes;
        const char* refused; // the item named, or nullptr when accepted
    } cases[] = {
        {"all encrypted", MakeSevenZip(files, "pw"), nullptr},
        {"all encrypted, hidden names", MakeSevenZip(files, "pw", "-mhe=on"), nullptr},
        {"no password", MakeSevenZip(files, ""), "\"a.sql\""},
        {"one item added without the password",
         MakeMixedSevenZip(files, {{"vxserver", "plain"}}, "pw"), "\"vxserver\""},
        {"an empty file", MakeSevenZip({{"a.sql", "A"}, {"empty.txt", ""}}, "pw"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        SevenZipArchive archive(program);
        archive.SetPassword("pw");
        // Opening succeeds in every case, even for the archive made without a password. Only the
        // separate call to RequireEncryptedItems refuses, so a caller who needs the rule must make
        // that call.
        archive.Open(c.bytes);
        if (!c.refused) {
            EXPECT_NO_THROW(archive.RequireEncryptedItems());
            continue;
        }
        std::string message;
        EXPECT_EQ(FailureOf([&] { archive.RequireEncryptedItems(); }, &message),
                  ArchiveFailure::NotEncrypted);
        EXPECT_NE(message.find(c.refused), std::string::npos) << message;
    }
}

// A stand-in program that records what it was given shows where the password
// goes: only a real 7-Zip could not tell us.
TEST_F(SevenZipArchiveTest, PasswordGoesThroughStandardInputOnly) {
    TempDir work;
    const std::string record = work / "record";
    const std::string fake = work / "fake7z";
    // The script records its arguments, its environment and then its standard input, in that
    // order. It then prints the least that counts as a listing, a banner, the type 7z and an item
    // section with nothing in it, so Open succeeds with no items.
    WriteText(fake, "#!/bin/sh\n"
                    "{ echo \"ARGS $*\"; env; echo STDIN; cat; } > " +
                        ShellQuoted(record) +
                        "\n"
                        "printf '7-Zip (z) fake\\n\\n--\\nType = 7z\\n\\n----------\\n'\n");
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    SevenZipArchive archive(fake);
    archive.SetPassword("s3cret-Word");
    archive.Open("bytes");
    EXPECT_EQ(archive.Count(), 0u);
    const std::string seen = ReadText(record);
    const auto stdinAt = seen.find("STDIN\n");
    ASSERT_NE(stdinAt, std::string::npos);
    // find gives the first match, and "STDIN\n" is 6 characters long. A password in the arguments
    // or the environment would be recorded earlier and found at a smaller position.
    EXPECT_EQ(seen.find("s3cret-Word"), stdinAt + 6);
    // The password is followed by one line end and nothing else. The script's cat returns only
    // when its input is closed, so the archive class must close it too.
    EXPECT_EQ(seen.substr(stdinAt + 6), "s3cret-Word\n");
}

} // namespace
