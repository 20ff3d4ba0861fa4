#include "updaterun/transfers/PackageCache.h"

#include "SevenZipTestKit.h"
#include "TempDir.h"
#include "TestHost.h"
#include "UpdateServer.h"
#include "platform/Signature.h"
#include "updaterun/core/RunSteps.h"
#include "updaterun/steps/DownloadStep.h"
#include "updaterun/steps/PackageInstall.h"

#include <QThread>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using updaterun::Failure;
using updaterun::PackageCacheName;
using updaterun::Step;
using updaterun::TPackageCache;
using updaterun::TUpdateRow;
namespace fs = std::filesystem;

namespace {

const std::string kSha = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

TUpdateRow Row(int SubID, const std::string& Version, const std::string& Sha256,
               const std::string& Url = "http://127.0.0.1:9/pkg/../../etc/x.7z") {
    TUpdateRow row;
    row.fSubID = SubID;
    row.fVersion = Version;
    row.fSha256 = Sha256;
    row.fURL = Url;
    return row;
}

// Runs the event loop until the step has posted its one message (or 30 s).
void WaitPosted(TestHost& host) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (host.posted.empty() && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

bool LogHas(const TestHost& host, const std::string& Part) {
    for (const std::string& line : host.run.LogLines)
        if (line.find(Part) != std::string::npos) return true;
    return false;
}

} // namespace

// A cache name comes from the list entry's module type, version and digest
// alone: the address never shows in it, a version that is not digits and
// dots is left out, and an entry without a usable digest is not cached.
TEST(PackageCache, NamesComeFromTheListEntry) {
    const std::string upper = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
    const struct {
        TUpdateRow row;
        std::string name;
    } cases[] = {
        {Row(1, "2.0.0.1", kSha), "1-2.0.0.1-" + kSha + ".7z"},
        {Row(3, " 2.0 ", " " + upper + "\n"), "3-2.0-" + kSha + ".7z"},
        {Row(1, "../../etc/passwd", kSha), "1-" + kSha + ".7z"},
        {Row(1, "2.0/x", kSha), "1-" + kSha + ".7z"},
        {Row(1, "2.0", ""), ""},
        {Row(1, "2.0", kSha.substr(1)), ""},
        {Row(1, "2.0", "../" + kSha.substr(3)), ""},
        {Row(1, "2.0", kSha.substr(0, 63) + "g"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.fVersion + " " + c.row.fSha256);
        EXPECT_EQ(PackageCacheName(c.row), c.name);
    }
}

// A cache name of module type 1 whose digest is 64 times Digit.
std::string Cached(char Digit, const std::string& Suffix = "") {
    return "1-2.0-" + std::string(64, Digit) + ".7z" + Suffix;
}

// The cache keeps only the packages of the current list (and their partial
// files) and at most MaxBytes of them, least recently used out first; the
// package in use stays whatever its size; files and folders whose names are
// not of the cache's form are not its business.
TEST(PackageCache, KeepsTheListWithinItsBytes) {
    const std::string a = Cached('a'), b = Cached('b'), c = Cached('c');
    struct Case {
        const char* name;
        std::uint64_t maxBytes;
        std::string protectedName;
        std::vector<std::string> left;
    };
    const std::vector<std::string> foreign = {"folder", "notes.txt", "x-1.7z"};
    const auto with = [&foreign](std::vector<std::string> names) {
        names.insert(names.end(), foreign.begin(), foreign.end());
        std::sort(names.begin(), names.end());
        return names;
    };
    const Case cases[] = {
        {"room for all of the list", 1000, "", with({a, b, c + ".part"})},
        {"oldest out first", 249, "", with({b, c + ".part"})},
        {"only the newest fits", 100, "", with({c + ".part"})},
        {"the package in use stays", 0, a, with({a})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempDir dir;
        const std::string folder = dir / "cache";
        TPackageCache cache(folder);
        cache.Open();
        // a (100 bytes) is the oldest, then b (100), then c's partial file (50).
        const std::pair<std::string, std::size_t> files[] = {{a, 100},
                                                             {b, 100},
                                                             {c + ".part", 50},
                                                             {Cached('d'), 10},
                                                             {Cached('d', ".part"), 10},
                                                             {"notes.txt", 5},
                                                             {"x-1.7z", 5}};
        int age = 100;
        for (const auto& [name, size] : files) {
            WriteText(folder + "/" + name, std::string(size, 'x'));
            fs::last_write_time(folder + "/" + name,
                                fs::file_time_type::clock::now() - std::chrono::hours(age--));
        }
        fs::create_directories(folder + "/folder");
        fs::create_symlink(folder + "/" + a, folder + "/" + Cached('e'));
        cache.Prune({a, b, c}, k.protectedName, k.maxBytes);
        std::vector<std::string> left = Entries(folder);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, k.left);
    }
}

// A link or folder planted under the name in use (or its partial file) is
// removed, not followed, so that the package can be fetched again; what a
// link points to stays untouched.
TEST(PackageCache, AnEntryThatIsNoFileUnderANameInUseIsRemoved) {
    TempDir dir;
    const std::string folder = dir / "cache";
    TPackageCache cache(folder);
    cache.Open();
    const std::string name = Cached('a');
    WriteText(dir / "secret", "keep");
    fs::create_symlink(dir / "secret", folder + "/" + name + ".part");
    fs::create_directories(folder + "/" + name + "/inner");
    fs::create_symlink(dir / "secret", folder + "/" + name + "/inner/link");
    const std::vector<std::string> removed = cache.Prune({name}, name, 1000);
    EXPECT_EQ(removed.size(), 2u);
    EXPECT_TRUE(Entries(folder).empty());
    EXPECT_EQ(ReadText(dir / "secret"), "keep");
}

// The cache folder is made private; one that others may write to, or
// that is a link, is not used.
TEST(PackageCache, OnlyAPrivateFolderIsUsed) {
    TempDir dir;
    TPackageCache fresh(dir / "a/b/cache");
    ASSERT_NO_THROW(fresh.Open());
    struct stat st {};
    ASSERT_EQ(::stat((dir / "a/b/cache").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    fs::create_directories(dir / "open");
    ::chmod((dir / "open").c_str(), 0777);
    EXPECT_THROW(TPackageCache(dir / "open").Open(), std::runtime_error);
    fs::create_directory_symlink(dir / "a/b/cache", dir / "link");
    EXPECT_THROW(TPackageCache(dir / "link").Open(), std::runtime_error);
    WriteText(dir / "file", "x");
    EXPECT_THROW(TPackageCache(dir / "file").Open(), std::runtime_error);
}

namespace {

// Step::Download and Step::Package of one update against the stand-in update server, with the
// package cache in a folder of the test.
class CachedDownload : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VELTARIN_REGISTRY", (dir / "registry.ini").c_str(), 1);
        program = SevenZipProgram();
        if (program.empty()) GTEST_SKIP() << "the 7-Zip program is not installed";
        // Large enough to be cut in the middle.
        exe = std::string("#!/bin/sh\n") + PackageBytesText(600 * 1024);
        package =
            MakeSevenZip({{"VXTrade.exe", exe}, {"01.SQL", "create table t (x int);"}}, kPassword);
        WriteText(dir / "data/trade.7z", package);
        server = dir / "server/";
        fs::create_directories(server);
        WriteText(server + "vxserver.ini", "[Database]\nPath=main.fdb\n");
        cacheDir = dir / "cache";
        auto& run = host.run;
        run.ServerDir = server;
        run.ServerIni = server + "vxserver.ini";
        run.UpdateDir = server + "update/";
        run.ArchiveLibrary = program;
        run.PackagePassword = kPassword;
        run.Settings.DownloadCacheFolder = cacheDir;
        updaterun::InstallPackageStep(steps);
    }

    static std::string PackageBytesText(std::size_t Size) {
        std::string text(Size, 'a');
        for (std::size_t i = 0; i < Size; ++i)
            text[i] = static_cast<char>('a' + (i * 7 + i / 13) % 26);
        return text;
    }

    // Step::Download for the package at the server's address, with its digest.
    std::pair<Step, Failure> Download(const UpdateServer& Server) {
        row = Row(1, "2.0.0.0", platform::Sha256Hex(package), Server.Url() + "trade.7z");
        host.run.memUpdate.Rows = {row};
        host.posted.clear();
        step.Downloader.RetryPause = std::chrono::milliseconds(20);
        step.DownloadUpdate(host);
        WaitPosted(host);
        EXPECT_EQ(host.posted.size(), 1u);
        return host.OnlyPost();
    }

    std::string CachePath() const { return cacheDir + "/" + PackageCacheName(row); }

    const std::string kPassword = "cache-pass";
    TempDir dir;
    std::string program, exe, package, server, cacheDir;
    TestHost host;
    TUpdateRow row;
    updaterun::TDownloadStep step;
    updaterun::TRunSteps steps;
};

} // namespace

// A transfer that drops mid-package goes on from where it stopped within
// the run, says so in the log and on the window's bottom line, and the
// package installs from the cache; a package of no current list is gone
// from the cache.
TEST_F(CachedDownload, ADropIsResumedAndTheUpdateInstalls) {
    const std::size_t cut = package.size() / 3;
    UpdateServer updates(dir / "data", {"--drop", "/trade.7z=" + std::to_string(cut)});
    WriteText(cacheDir + "/1-1.0.0.0-" + kSha + ".7z", "an old package");
    ::chmod(cacheDir.c_str(), 0700);
    ASSERT_EQ(Download(updates), std::make_pair(Step::Package, Failure::None))
        << host.run.LastError;
    EXPECT_EQ(host.downloadResumes, std::vector<std::int64_t>{std::int64_t(cut)});
    const std::string resumed = "Продължаване на изтеглянето от " + std::to_string(cut) + " байта";
    EXPECT_NE(std::find(host.visible.begin(), host.visible.end(), resumed), host.visible.end());
    const auto requests = updates.RequestsOf("/trade.7z");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].range, "");
    EXPECT_EQ(requests[1].range, "bytes=" + std::to_string(cut) + "-");
    EXPECT_EQ(host.run.PackageFile, CachePath());
    EXPECT_EQ(Entries(cacheDir), std::vector<std::string>{PackageCacheName(row)});

    host.posted.clear();
    steps.ProcessPackage(host);
    EXPECT_EQ(host.OnlyPost(), std::make_pair(Step::Databases, Failure::None))
        << host.run.LastError;
    EXPECT_TRUE(ReadText(server + "VXTrade.exe") == exe);
    ASSERT_EQ(host.run.MetaScripts.size(), 1u);
}

// A package in the cache is used only when it is the one the list offers:
// a verified one is used without any request for it; one with a byte
// changed is downloaded again, and the log says why.
TEST_F(CachedDownload, ACachedPackageIsUsedOnlyWhenItChecksOut) {
    std::string changed = package;
    changed[changed.size() / 2] ^= 0x20;
    struct Case {
        const char* name;
        std::string cached;
        std::size_t requests;
        std::string logged;
    };
    const Case cases[] = {
        {"verified", package, 0, "204:cache: using the verified package "},
        {"one byte changed", changed, 1,
         "is not used and is downloaded again: the package does not match its SHA-256 digest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateServer updates(dir / "data");
        host.run.LogLines.clear();
        row = Row(1, "2.0.0.0", platform::Sha256Hex(package));
        fs::create_directories(cacheDir);
        ::chmod(cacheDir.c_str(), 0700);
        WriteText(CachePath(), c.cached);
        ASSERT_EQ(Download(updates), std::make_pair(Step::Package, Failure::None))
            << host.run.LastError;
        EXPECT_EQ(updates.RequestsOf("/trade.7z").size(), c.requests);
        EXPECT_TRUE(LogHas(host, c.logged));
        EXPECT_EQ(host.run.PackageFile, CachePath());
        EXPECT_TRUE(ReadText(CachePath()) == package);
        host.posted.clear();
        steps.ProcessPackage(host);
        EXPECT_EQ(host.OnlyPost(), std::make_pair(Step::Databases, Failure::None))
            << host.run.LastError;
    }
}
