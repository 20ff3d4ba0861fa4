#include "updaterun/steps/PackageInstall.h"
#include "updaterun/steps/PackageRoom.h"

#include "SevenZipTestKit.h"
#include "TempDir.h"
#include "TestHost.h"
#include "platform/IniFile.h"
#include "platform/SevenZipArchive.h"
#include "platform/Signature.h"
#include "support/StringFuncs.h"
#include "updaterun/core/RunSteps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <optional>
#include <poll.h>
#include <random>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using updaterun::Failure;
using updaterun::Step;
namespace fs = std::filesystem;

namespace {

const std::string kPassword = "пакет-Pass 1";

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

class PackageInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The executable rule records what it installed in the registry
        // store: the test's own, never the machine's.
        ::setenv("VELTARIN_REGISTRY", (dir / "registry.ini").c_str(), 1);
        program = SevenZipProgram();
        if (program.empty()) GTEST_SKIP() << "the 7-Zip program is not installed";
        server = dir / "server/";
        fs::create_directories(server);
        ini = server + "vxserver.ini";
        WriteText(ini, "[Database]\nPath=main.fdb\n");
        auto& run = host.run;
        run.ServerDir = server;
        run.ServerIni = ini;
        run.UpdateDir = server + "update/";
        run.ArchiveLibrary = program;
        run.PackagePassword = kPassword;
        updaterun::InstallPackageStep(steps);
    }

    // Runs Step::Package on Package with the update list's digest and signature.
    std::pair<Step, Failure> Install(const std::string& Package, const std::string& Sha256 = {},
                                     const std::string& Signature = {}) {
        auto& run = host.run;
        run.ClearPackage();
        run.PackageFile = dir / "package.7z";
        std::filesystem::remove(run.PackageFile);
        WriteText(run.PackageFile, Package);
        run.memUpdate.Rows.clear();
        updaterun::TUpdateRow row = product;
        row.fSha256 = Sha256;
        row.fEdSignature = Signature;
        run.memUpdate.Rows.push_back(row);
        host.posted.clear();
        steps.ProcessPackage(host);
        EXPECT_EQ(host.posted.size(), 1u);
        return host.OnlyPost();
    }

    std::string DeleteFiles() {
        platform::IniFile file;
        file.Load(ini);
        std::string out;
        for (const std::string& key : file.Keys("DeleteFiles"))
            out += key + "=" + file.ReadString("DeleteFiles", key, "") + ";";
        return out;
    }

    // The signature of Package as the product the list offers.
    std::string Signed(const std::string& PrivateKey, const std::string& Package) const {
        return platform::Base64Encode(platform::Ed25519Sign(
            PrivateKey, platform::PackageSignatureText(Package, product.fSubID, product.fVersion,
                                                       product.fRequired)));
    }

    std::string program;
    TempDir dir;
    std::string server, ini;
    TestHost host;
    updaterun::TRunSteps steps;
    // The update list's product the package is installed as.
    updaterun::TUpdateRow product = [] {
        updaterun::TUpdateRow row;
        row.fName = "VXTrade";
        row.fSubID = 1;
        row.fVersion = "2.0.0.0";
        return row;
    }();
};

const std::pair<Step, Failure> kOk{Step::Databases, Failure::None};

TEST_F(PackageInstallTest, ScriptsStayInMemoryInArchiveOrder) {
    const std::string package = MakeSevenZip({{"BEFORESQL.TXT", "update a;\r\nupdate b;\r\n"},
                                              {"aftersql.txt", "line 1\nline 2"},
                                              {"b.sql", "B"},
                                              {"a.SQL", "A"},
                                              {"sub/Дир.sql", "C"},
                                              {"sub/BEFORESQL.TXT", "not the before script"}},
                                             kPassword, "-mhe=on");
    EXPECT_EQ(Install(package), kOk);
    auto& run = host.run;
    EXPECT_EQ(run.BeforeScript, (std::vector<std::string>{"update a;", "update b;"}));
    EXPECT_EQ(run.AfterScript, (std::vector<std::string>{"line 1", "line 2"}));
    std::vector<std::string> names, contents;
    for (const auto& entry : run.MetaScripts) {
        names.push_back(entry.Name);
        contents.push_back(*entry.Stream);
    }
    // 7-Zip's order (by extension, then name), as the archive holds it.
    EXPECT_EQ(names, (std::vector<std::string>{"a.SQL", "b.sql", "sub/Дир.sql"}));
    EXPECT_EQ(contents, (std::vector<std::string>{"A", "B", "C"}));
    // Scripts alone never create the update folder; the other item does.
    EXPECT_TRUE(fs::is_directory(run.UpdateDir));
    EXPECT_TRUE(Entries(run.UpdateDir).empty());
    EXPECT_TRUE(host.Logged("Opening:loop:SUB/ДИР.SQL"));
    // The extraction bar: its maximum, then positions up to it.
    ASSERT_FALSE(host.extractProgress.empty());
    EXPECT_TRUE(host.extractProgress.front().first);
    EXPECT_EQ(host.extractProgress.back().second, host.extractProgress.front().second);
    // Without a key the log says the package was not verified.
    EXPECT_TRUE(host.Logged("Opening:signature:not verified (no [Package] PublicKey)"));
}

TEST_F(PackageInstallTest, OtherFileOnlyCreatesTheUpdateFolder) {
    EXPECT_EQ(Install(MakeSevenZip({{"readme.txt", "x"}}, kPassword)), kOk);
    EXPECT_TRUE(fs::is_directory(host.run.UpdateDir));
    EXPECT_TRUE(Entries(host.run.UpdateDir).empty());
    EXPECT_EQ(Entries(server), (std::vector<std::string>{"update", "vxserver.ini"}));
}

TEST_F(PackageInstallTest, ExecutablesGoWhereTheirModuleTypeSays) {
    WriteText(server + "VXTrade.exe", "old trade");
    ::chmod((server + "VXTrade.exe").c_str(), 0750);
    WriteText(server + "vxserver", "old server");
    ::chmod((server + "vxserver").c_str(), 0700);
    const std::string package = MakeSevenZip(
        {{"VXTrade.exe", "new trade"}, {"vxserver", "new server"}, {"Other.EXE", "other"}},
        kPassword, "-mhe=on");
    EXPECT_EQ(Install(package), kOk);
    const std::string update = host.run.UpdateDir;

    // A module with a database: update folder and server folder.
    EXPECT_EQ(ReadText(update + "VXTrade.exe"), "new trade");
    EXPECT_EQ(ReadText(server + "VXTrade.exe"), "new trade");
    EXPECT_EQ(ReadText(server + "VXTrade.tmp"), "old trade");
    EXPECT_EQ(ModeOf(server + "VXTrade.exe"), 0750u);
    // The server program (no database, a Linux name): server folder only.
    EXPECT_EQ(ReadText(server + "vxserver"), "new server");
    EXPECT_EQ(ReadText(server + "vxserver.tmp"), "old server");
    EXPECT_EQ(ModeOf(server + "vxserver"), 0700u);
    // Not in the table: update folder only, executable.
    EXPECT_EQ(ReadText(update + "Other.EXE"), "other");
    EXPECT_EQ(ModeOf(update + "Other.EXE"), 0755u);
    EXPECT_EQ(Entries(update), (std::vector<std::string>{"Other.EXE", "VXTrade.exe"}));
    EXPECT_EQ(Entries(server),
              (std::vector<std::string>{"VXTrade.exe", "VXTrade.tmp", "update", "vxserver",
                                        "vxserver.ini", "vxserver.tmp"}));
    // Each moved file is listed once for the server program to delete.
    const std::string listed = DeleteFiles();
    EXPECT_NE(listed.find("=" + server + "VXTrade.tmp;"), std::string::npos) << listed;
    EXPECT_NE(listed.find("=" + server + "vxserver.tmp;"), std::string::npos) << listed;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), ';'), 2);
    EXPECT_EQ(host.run.WrittenExes.size(), 3u);
    EXPECT_EQ(host.visible, (std::vector<std::string>{"Извличане на приложение: OTHER.EXE",
                                                      "Извличане на приложение: VXTRADE.EXE",
                                                      "Извличане на приложение: VXSERVER"}));
}

// renoval's own executable (module type 13) replaces the one in the server
// folder, unless the running renoval came from the system's package: then
// the package manager updates it, and the new one only goes to the update
// folder, with a line that says so.
TEST_F(PackageInstallTest, RenovalFromTheSystemPackageIsLeftToThePackageManager) {
    // Where each copy ends up; nothing for a file that must not exist.
    const struct {
        const char* name;
        bool fromPackage;
        std::optional<std::string> inServer, asideInServer, inUpdate, lastVisible;
        std::size_t visibleLines;
    } cases[] = {
        {"in the server folder", false, "new renoval", "old renoval", std::nullopt, std::nullopt,
         1},
        {"from the system package", true, "old renoval", std::nullopt, "new renoval",
         "renoval е инсталиран от пакет на системата и се актуализира от нейния пакетен "
         "мениджър; новата версия е записана само в " +
             host.run.UpdateDir + "renoval",
         2},
    };
    const auto content = [](const std::string& path) -> std::optional<std::string> {
        if (!fs::exists(path)) return std::nullopt;
        return ReadText(path);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(server + "update");
        WriteText(server + "renoval", "old renoval");
        fs::remove(server + "renoval.tmp");
        host.visible.clear();
        host.run.OwnExeFromSystemPackage = c.fromPackage;
        const std::string package =
            MakeSevenZip({{"renoval", "new renoval"}}, kPassword, "-mhe=on");
        EXPECT_EQ(Install(package), kOk);
        EXPECT_EQ(content(server + "renoval"), c.inServer);
        EXPECT_EQ(content(server + "renoval.tmp"), c.asideInServer);
        EXPECT_EQ(content(host.run.UpdateDir + "renoval"), c.inUpdate);
        ASSERT_EQ(host.visible.size(), c.visibleLines);
        if (c.lastVisible) EXPECT_EQ(host.visible.back(), *c.lastVisible);
    }
}

TEST_F(PackageInstallTest, SameExecutableInTwoPackagesIsMovedAsideOnce) {
    WriteText(server + "vxserver", "original");
    WriteText(ini, "[Database]\nPath=main.fdb\n[DeleteFiles]\nFileName2=/old/leftover.tmp\n");
    EXPECT_EQ(Install(MakeSevenZip({{"vxserver", "first"}}, kPassword)), kOk);
    EXPECT_EQ(Install(MakeSevenZip({{"vxserver", "second"}}, kPassword)), kOk);
    EXPECT_EQ(ReadText(server + "vxserver"), "second");
    EXPECT_EQ(ReadText(server + "vxserver.tmp"), "original");
    // One new entry, numbered past the existing one rather than over it.
    EXPECT_EQ(DeleteFiles(), "FileName2=/old/leftover.tmp;FileName3=" + server + "vxserver.tmp;");
    EXPECT_TRUE(host.Logged("Opening:loop:debug: downloaded again:1 module type:0"));
}

TEST_F(PackageInstallTest, ALaterRunNeverListsTheSameFileForDeletionAgain) {
    WriteText(server + "vxserver", "original");
    WriteText(ini, "[Database]\nPath=main.fdb\n");
    EXPECT_EQ(Install(MakeSevenZip({{"vxserver", "first"}}, kPassword)), kOk);
    // The next run: nothing is written in it yet.
    host.run.WrittenExes.clear();
    EXPECT_EQ(Install(MakeSevenZip({{"vxserver", "second"}}, kPassword)), kOk);
    EXPECT_EQ(ReadText(server + "vxserver"), "second");
    EXPECT_EQ(DeleteFiles(), "FileName1=" + server + "vxserver.tmp;");
}

// A real write failure: the file size limit stops the new executable (the
// package itself is small, its executable compresses well).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t Bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = old_;
        lower.rlim_cur = Bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

// A folder nobody may write in, for as long as the guard lives: its mode
// for an ordinary user, and for root (whom modes do not stop) the file
// system's immutable flag. Usable() is false when neither holds.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& Path) : path_(Path) {
        ::chmod(path_.c_str(), 0555);
        if (::geteuid() == 0) {
            const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags |= FS_IMMUTABLE_FL;
                immutable_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            }
            if (fd >= 0) ::close(fd);
        }
        const std::string probe = path_ + "/.probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        usable_ = fd < 0;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
        }
    }
    ~ReadOnlyFolder() {
        if (immutable_) {
            const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
            int flags = 0;
            if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) ::close(fd);
        }
        ::chmod(path_.c_str(), 0755);
    }
    bool Usable() const { return usable_; }

private:
    std::string path_;
    bool immutable_ = false;
    bool usable_ = false;
};

TEST_F(PackageInstallTest, ReadOnlyServerFolderLeavesTheOldExecutable) {
    host.run.UpdateDir = dir / "update/";
    const std::string package = MakeSevenZip({{"vxserver", "new server"}}, kPassword);
    for (const bool staleTmp : {false, true}) {
        SCOPED_TRACE(staleTmp ? "stale .tmp" : "no .tmp");
        fs::remove_all(server);
        fs::create_directories(server);
        WriteText(ini, "[Database]\nPath=main.fdb\n");
        WriteText(server + "vxserver", "old server");
        if (staleTmp) WriteText(server + "vxserver.tmp", "stale from an earlier run");
        host.run.WrittenExes.clear();
        {
            ReadOnlyFolder readOnly(server);
            if (!readOnly.Usable()) GTEST_SKIP() << "no way to make a folder read-only here";
            // No failure code: the run goes on with the old program.
            EXPECT_EQ(Install(package), kOk);
        }
        EXPECT_EQ(ReadText(server + "vxserver"), "old server");
        if (staleTmp)
            EXPECT_EQ(ReadText(server + "vxserver.tmp"), "stale from an earlier run");
        else
            EXPECT_FALSE(fs::exists(server + "vxserver.tmp"));
        EXPECT_EQ(DeleteFiles(), "");
        EXPECT_TRUE(host.run.WrittenExes.empty());
        EXPECT_TRUE(host.Logged("8"));
        std::vector<std::string> expected = {"vxserver", "vxserver.ini"};
        if (staleTmp) expected.push_back("vxserver.tmp");
        EXPECT_EQ(Entries(server), expected);
    }
}

// An executable of a module with databases that cannot be written into the
// server folder fails the step (306): the old file stays, and the module's
// databases are never upgraded under the old program. A module without a
// database keeps its old program and the run goes on, saying so.
TEST_F(PackageInstallTest, UnwritableExecutableFailsUnlessItsModuleHasNoDatabase) {
    host.run.UpdateDir = dir / "update/";
    const struct {
        const char* file;
        std::pair<Step, Failure> result;
        bool noted;
    } cases[] = {
        {"VXTrade.exe", {Step::Error, Failure::ExecutableWrite}, false},
        {"VXBackup.exe", kOk, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(server);
        fs::create_directories(server);
        WriteText(ini, "[Database]\nPath=main.fdb\n");
        WriteText(server + c.file, "old program");
        host.run.WrittenExes.clear();
        host.run.NotReplaced.clear();
        const std::string package = MakeSevenZip({{c.file, "new program"}}, kPassword);
        {
            ReadOnlyFolder readOnly(server);
            if (!readOnly.Usable()) GTEST_SKIP() << "no way to make a folder read-only here";
            EXPECT_EQ(Install(package), c.result);
        }
        EXPECT_EQ(ReadText(server + c.file), "old program");
        EXPECT_FALSE(fs::exists(server + support::ChangeFileExt(c.file, ".tmp")));
        EXPECT_EQ(DeleteFiles(), "");
        EXPECT_EQ(host.run.NotReplaced.size(), c.noted ? 1u : 0u);
        if (!c.noted)
            EXPECT_NE(host.run.LastError.find("cannot be written"), std::string::npos)
                << host.run.LastError;
    }
}

// Executables larger than the process may write (a real limit: the file
// size limit; the package itself is small, its executables compress well)
// are refused from the listed sizes before anything is unpacked or moved.
TEST_F(PackageInstallTest, ExecutablesThatCannotBeWrittenAreRefusedBeforeAnyWrite) {
    const std::string big(4 << 20, '\0');
    const std::string package =
        MakeSevenZip({{"vxserver", big}, {"VXTrade.exe", big}, {"a.sql", "A"}}, kPassword);
    ASSERT_LT(package.size(), 64u << 10);
    WriteText(server + "vxserver", "old server");
    WriteText(server + "VXTrade.exe", "old trade");
    {
        FileSizeLimit limit(64 << 10);
        EXPECT_EQ(Install(package), std::make_pair(Step::Error, Failure::PackageItemPath));
    }
    EXPECT_NE(host.run.LastError.find("may write files of 65536 bytes at most"), std::string::npos)
        << host.run.LastError;
    EXPECT_EQ(ReadText(server + "vxserver"), "old server");
    EXPECT_EQ(ReadText(server + "VXTrade.exe"), "old trade");
    EXPECT_EQ(Entries(server),
              (std::vector<std::string>{"VXTrade.exe", "vxserver", "vxserver.ini"}));
    EXPECT_EQ(DeleteFiles(), "");
}

// The process killed with SIGKILL at random moments of the step: every
// executable afterwards is whole, the old file or the new one, and a ".tmp"
// beside it holds the old one.
TEST_F(PackageInstallTest, KilledAtAnyMomentLeavesEachExecutableOldOrNew) {
    const std::map<std::string, std::pair<std::string, std::string>> exes = {
        // Large enough that writing it is a window a kill can fall into.
        {"vxserver", {std::string(4 << 20, 'o'), std::string(4 << 20, 'n')}},
        {"VXTrade.exe", {std::string(1 << 20, 'O'), std::string(1 << 20, 'N')}},
    };
    std::map<std::string, std::string> items = {{"a.sql", "A"}};
    for (const auto& [name, contents] : exes)
        items[name] = contents.second;
    const std::string package = MakeSevenZip(items, kPassword);
    auto reset = [&] {
        fs::remove_all(server);
        fs::create_directories(server);
        WriteText(ini, "[Database]\nPath=main.fdb\n");
        for (const auto& [name, contents] : exes)
            WriteText(server + name, contents.first);
        host.run.WrittenExes.clear();
    };
    // How long the step takes undisturbed; the kills fall anywhere in it.
    reset();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Install(package), kOk);
    const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<long> moment(0, whole);
    std::uniform_int_distribution<int> event(1, 8);
    int newSeen = 0;
    for (int round = 0; round < 10; ++round) {
        reset();
        // Every other round aims at the replacement itself: the kill follows
        // the n-th change the step makes in the server folder, seen through
        // inotify, while the step runs at idle priority so the kill comes
        // before it goes on.
        const bool aimed = round % 2 == 1;
        const long after = aimed ? event(random) : moment(random);
        SCOPED_TRACE((aimed ? "killed at change " : "killed after us ") + std::to_string(after));
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ::inotify_add_watch(watch, server.c_str(),
                            IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            sched_param idle{};
            ::sched_setscheduler(0, SCHED_IDLE, &idle);
            // What a killed step leaves in its temporary folder goes with the test's.
            ::setenv("TMPDIR", (dir / "").c_str(), 1);
            steps.ProcessPackage(host);
            ::_exit(0);
        }
        if (aimed) {
            alignas(inotify_event) char buffer[4096];
            for (long seen = 0; seen < after;) {
                pollfd wait{watch, POLLIN, 0};
                if (::poll(&wait, 1, 10000) <= 0) break;
                const ssize_t n = ::read(watch, buffer, sizeof buffer);
                for (ssize_t at = 0; at < n; ++seen)
                    at += static_cast<ssize_t>(sizeof(inotify_event) +
                                               reinterpret_cast<inotify_event*>(buffer + at)->len);
            }
        } else {
            ::usleep(static_cast<useconds_t>(after));
        }
        ::close(watch);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        for (const auto& [name, contents] : exes) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(fs::exists(server + name));
            const std::string now = ReadText(server + name);
            EXPECT_TRUE(now == contents.first || now == contents.second)
                << "a file of " << now.size() << " bytes";
            newSeen += now == contents.second;
            const std::string aside = server + fs::path(name).stem().string() + ".tmp";
            if (fs::exists(aside)) {
                EXPECT_EQ(ReadText(aside), contents.first);
            }
        }
    }
    RecordProperty("NewExecutablesSeen", newSeen);
}

TEST(PackageRoom, WritesAreCheckedAgainstFreeSpaceAndFileLimit) {
    // Two folders on device 1 (sizes add up), one on device 2.
    const updaterun::FolderRoomFn room = [](const std::string& folder) {
        if (folder == "/unknown/") return std::optional<updaterun::TFolderRoom>();
        return std::optional<updaterun::TFolderRoom>(
            updaterun::TFolderRoom{folder == "/other/" ? 2u : 1u, 1000});
    };
    struct Case {
        const char* name;
        std::vector<updaterun::TPlannedWrite> writes;
        std::optional<std::uint64_t> maxFile;
        const char* shortage; // part of the text; empty when it fits
    } cases[] = {
        {"fits", {{"/srv/", 600}, {"/other/", 1000}}, std::nullopt, ""},
        {"one file system adds up",
         {{"/srv/", 600}, {"/srv/update/", 600}},
         std::nullopt,
         "need 1200 bytes in /srv/, but only 1000 are free"},
        {"too big alone", {{"/other/", 1001}}, std::nullopt, "need 1001 bytes in /other/"},
        {"unknown room is not guessed", {{"/unknown/", 1u << 30}}, std::nullopt, ""},
        {"file limit", {{"/srv/", 600}}, 500, "files of 500 bytes at most"},
        {"nothing to write", {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = updaterun::RoomShortage(c.writes, room, c.maxFile);
        if (*c.shortage == '\0')
            EXPECT_EQ(text, "");
        else
            EXPECT_NE(text.find(c.shortage), std::string::npos) << text;
    }
    // The real room of a folder yet to be made is its parent's.
    TempDir dir;
    const auto real = updaterun::FolderRoom(dir / "not/yet/made/");
    ASSERT_TRUE(real.has_value());
    EXPECT_GT(real->FreeBytes, 0u);
}

TEST_F(PackageInstallTest, PackageWithTooManyItemsIs301) {
    TempDir work;
    const std::string src = work / "src";
    fs::create_directories(src);
    for (std::size_t i = 0; i <= platform::kMaxArchiveItems; ++i)
        std::ofstream(src + "/" + std::to_string(i) + ".txt");
    const std::string archive = work / "many.7z";
    const std::string command = "cd " + ShellQuoted(src) + " && " + ShellQuoted(program) +
                                " a -bso0 -bsp0 " + ShellQuoted("-p" + kPassword) + " " +
                                ShellQuoted(archive) + " . >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Install(ReadText(archive)), std::make_pair(Step::Error, Failure::PackageOpen));
    EXPECT_NE(host.run.LastError.find("The archive has 10001 items; an archive may have 10000 at "
                                      "most"),
              std::string::npos)
        << host.run.LastError;
    EXPECT_EQ(Entries(server), std::vector<std::string>{"vxserver.ini"});
}

// Makes a package whose items have the paths the 7-Zip program stores for
// the given arguments of `a -spf` run in folder "inner" of a work folder.
std::string PackageWithPaths(const std::string& program, const std::string& args) {
    TempDir work;
    WriteText(work / "inner/x.exe", "payload");
    WriteText(work / "inner/a.sql", "A");
    const std::string archive = work / "p.7z";
    const std::string command =
        "cd " + ShellQuoted(work / "inner") + " && " + ShellQuoted(program) + " a -bso0 -spf " +
        ShellQuoted("-p" + kPassword) + " " + ShellQuoted(archive) + " a.sql " + args;
    if (std::system(command.c_str()) != 0) return {};
    return ReadText(archive);
}

TEST_F(PackageInstallTest, RefusedPackagesWriteNothing) {
    const platform::Ed25519KeyPair key = platform::Ed25519Generate();
    const platform::Ed25519KeyPair otherKey = platform::Ed25519Generate();
    const std::string good = MakeSevenZip({{"vxserver", "new"}, {"a.sql", "A"}}, kPassword);
    const std::string goodSha = platform::Sha256Hex(good);
    const std::string goodSig = Signed(key.PrivateKey, good);
    std::string changed = good;
    changed[changed.size() / 2] ^= 0x01;
    const std::string plain = MakeSevenZip({{"vxserver", "new"}}, "other password");
    const std::string hidden = MakeSevenZip({{"vxserver", "new"}}, "other password", "-mhe=on");
    const std::string climbing = PackageWithPaths(program, "../inner/x.exe");
    WriteText(dir / "abs.exe", "x");
    const std::string absolute = PackageWithPaths(program, ShellQuoted((dir / "abs.exe")));

    struct Case {
        const char* name;
        std::string package, sha, signature;
        bool withKey;
        Failure code;
        const char* text; // part of LastError
    } cases[] = {
        {"wrong password", plain, "", "", false, Failure::PackageOpen, "Wrong password"},
        {"wrong password, hidden names", hidden, "", "", false, Failure::PackageOpen,
         "Wrong password"},
        {"digest mismatch", good, std::string(64, 'a'), "", false, Failure::PackageOpen, "SHA-256"},
        {"missing signature", good, goodSha, "", true, Failure::PackageOpen, "not signed"},
        {"forged signature", good, goodSha, Signed(otherKey.PrivateKey, good), true,
         Failure::PackageOpen, "signature"},
        {"signature not Base64", good, "", "%%%", true, Failure::PackageOpen, "signature"},
        {"one byte changed", changed, "", goodSig, true, Failure::PackageOpen, "signature"},
        // Only the maker, who knows the password, can make encrypted items:
        // anyone can make the others, so they are refused even unsigned.
        {"no password at all", MakeSevenZip({{"vxserver", "new"}, {"a.sql", "A"}}, ""), "", "",
         false, Failure::PackageOpen, "is not encrypted"},
        {"one unencrypted item among encrypted ones",
         MakeMixedSevenZip({{"a.sql", "A"}, {"b.sql", "B"}}, {{"vxserver", "new"}}, kPassword), "",
         "", false, Failure::PackageOpen, "\"vxserver\" is not encrypted"},
        // Names that differ only in case would overwrite each other.
        {"names differing only in case",
         MakeSevenZip({{"VXTrade.exe", "a"}, {"vxtrade.exe", "b"}}, kPassword), "", "", false,
         Failure::PackageOpen, "more than once"},
        {"empty executable", MakeSevenZip({{"VXTrade.exe", ""}, {"a.sql", "A"}}, kPassword), "", "",
         false, Failure::PackageOpen, "is empty"},
        {"climbing item", climbing, "", "", false, Failure::PackageItemPath, "../inner/x.exe"},
        {"absolute item", absolute, "", "", false, Failure::PackageItemPath, "abs.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.package.empty());
        host.run.Settings.PackagePublicKey = c.withKey ? platform::Base64Encode(key.PublicKey) : "";
        EXPECT_EQ(Install(c.package, c.sha, c.signature), std::make_pair(Step::Error, c.code));
        EXPECT_TRUE(host.run.LastError.starts_with("Грешка: ")) << host.run.LastError;
        EXPECT_NE(host.run.LastError.find(c.text), std::string::npos) << host.run.LastError;
        EXPECT_EQ(Entries(server), std::vector<std::string>{"vxserver.ini"});
        EXPECT_TRUE(host.run.MetaScripts.empty());
    }

    // The same package with its digest and signature is accepted.
    host.run.Settings.PackagePublicKey = platform::Base64Encode(key.PublicKey);
    EXPECT_EQ(Install(good, goodSha, goodSig), kOk);
    EXPECT_EQ(ReadText(server + "vxserver"), "new");
    EXPECT_TRUE(host.Logged("Opening:signature:ok"));
    EXPECT_TRUE(host.Logged("Opening:sha256:ok"));
}

// 7-Zip never encrypts an empty file: an empty script or an empty item the
// run ignores is taken as it is.
TEST_F(PackageInstallTest, EmptyScriptsAndIgnoredItemsAreAccepted) {
    const std::string package = MakeSevenZip(
        {{"BEFORESQL.TXT", ""}, {"a.sql", ""}, {"readme.txt", ""}, {"AFTERSQL.TXT", "after"}},
        kPassword);
    EXPECT_EQ(Install(package), kOk) << host.run.LastError;
    EXPECT_TRUE(host.run.BeforeScript.empty());
    EXPECT_EQ(host.run.AfterScript, std::vector<std::string>{"after"});
    EXPECT_EQ(host.run.MetaScripts.size(), 1u);
}

// A signature binds the package to the product it was published as: the
// same signed package listed as another version, module type or required
// version is refused before anything is written.
TEST_F(PackageInstallTest, SignatureCoversModuleTypeVersionAndRequired) {
    const platform::Ed25519KeyPair key = platform::Ed25519Generate();
    host.run.Settings.PackagePublicKey = platform::Base64Encode(key.PublicKey);
    const std::string package = MakeSevenZip({{"vxserver", "new"}, {"a.sql", "A"}}, kPassword);
    product.fRequired = "1.0.0.0";
    const std::string signature = Signed(key.PrivateKey, package);
    const updaterun::TUpdateRow published = product;

    struct Case {
        const char* name;
        int subid;
        const char* version;
        const char* required;
    } cases[] = {
        {"a higher version", 1, "9.9.0.0", "1.0.0.0"},
        {"a lower version", 1, "1.5.0.0", "1.0.0.0"},
        {"another module type", 2, "2.0.0.0", "1.0.0.0"},
        {"any installed version", 1, "2.0.0.0", ""},
        {"another required version", 1, "2.0.0.0", "1.9.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        product = published;
        product.fSubID = c.subid;
        product.fVersion = c.version;
        product.fRequired = c.required;
        EXPECT_EQ(Install(package, "", signature),
                  std::make_pair(Step::Error, Failure::PackageOpen));
        EXPECT_NE(host.run.LastError.find("does not cover this module/version"), std::string::npos)
            << host.run.LastError;
        EXPECT_NE(host.run.LastError.find(c.version), std::string::npos) << host.run.LastError;
        EXPECT_EQ(Entries(server), std::vector<std::string>{"vxserver.ini"});
        EXPECT_TRUE(host.run.MetaScripts.empty());
    }

    // A signature over the package bytes alone binds them to no product.
    product = published;
    EXPECT_EQ(Install(package, "",
                      platform::Base64Encode(platform::Ed25519Sign(key.PrivateKey, package))),
              std::make_pair(Step::Error, Failure::PackageOpen));
    EXPECT_EQ(Entries(server), std::vector<std::string>{"vxserver.ini"});

    // Listed as what was signed (blanks around the texts do not matter).
    product = published;
    product.fVersion = " 2.0.0.0 ";
    EXPECT_EQ(Install(package, "", signature), kOk) << host.run.LastError;
    EXPECT_EQ(ReadText(server + "vxserver"), "new");
    EXPECT_TRUE(host.Logged("Opening:signature:ok"));
}

// Scripts are kept in memory whole: one listed larger than [Package]
// MaxScriptBytes fails the step at the stage that extracts its kind (302
// before script, 303 after script, 304 metadata script) before anything is
// unpacked or written. The package itself is small.
TEST_F(PackageInstallTest, ScriptsOverTheBoundAreRefusedBeforeAnyWrite) {
    host.run.Settings.PackageMaxScriptBytes = 1 << 20;
    const std::string big(2 << 20, ' ');
    const std::string atBound(1 << 20, ' ');
    struct Case {
        const char* item;
        std::string content;
        Failure code;
    } cases[] = {
        {"BEFORESQL.TXT", big, updaterun::StageFailure(updaterun::FailureBase::Package, 2)},
        {"aftersql.txt", big, updaterun::StageFailure(updaterun::FailureBase::Package, 3)},
        {"sub/Big.sql", big, updaterun::StageFailure(updaterun::FailureBase::Package, 4)},
        {"Bound.SQL", atBound, Failure::None},
        {"notes.txt", big, Failure::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        fs::remove_all(server);
        fs::create_directories(server);
        WriteText(ini, "[Database]\nPath=main.fdb\n");
        host.run.WrittenExes.clear();
        host.extractProgress.clear();
        const std::string package =
            MakeSevenZip({{c.item, c.content}, {"vxserver", "new"}}, kPassword);
        ASSERT_LT(package.size(), 64u << 10);
        if (c.code == Failure::None) {
            EXPECT_EQ(Install(package), kOk) << host.run.LastError;
            continue;
        }
        EXPECT_EQ(Install(package), std::make_pair(Step::Error, c.code));
        EXPECT_NE(host.run.LastError.find(std::string(c.item) + "\" has 2097152 bytes; a script "
                                                                "may have 1048576 at most"),
                  std::string::npos)
            << host.run.LastError;
        EXPECT_NE(host.run.LastError.find("[Package] MaxScriptBytes"), std::string::npos);
        EXPECT_EQ(Entries(server), std::vector<std::string>{"vxserver.ini"});
        EXPECT_TRUE(host.run.MetaScripts.empty());
        EXPECT_TRUE(host.run.BeforeScript.empty());
        EXPECT_TRUE(host.run.AfterScript.empty());
        // Refused from the listing: the archive was never decompressed.
        EXPECT_TRUE(host.extractProgress.empty());
    }
}

// An executable matched to a module whatever the case of its name is written
// under the module table's name: it replaces the module's file, and the file
// listed for deletion is the one moved aside.
TEST_F(PackageInstallTest, ExecutableNameInAnotherCaseReplacesTheModuleFile) {
    ASSERT_EQ(host.run.Settings.ModuleFiles[1], "VXTrade.exe");
    ASSERT_EQ(host.run.Settings.ModuleFiles[0], "vxserver");
    WriteText(server + "VXTrade.exe", "old trade");
    WriteText(server + "vxserver", "old server");
    const std::string package =
        MakeSevenZip({{"VXTRADE.EXE", "new trade"}, {"VXServer", "new server"}}, kPassword);
    host.run.CurrentVersion = "2.0.0.0";
    EXPECT_EQ(Install(package), kOk) << host.run.LastError;
    EXPECT_EQ(ReadText(server + "VXTrade.exe"), "new trade");
    EXPECT_EQ(ReadText(server + "VXTrade.tmp"), "old trade");
    EXPECT_EQ(ReadText(server + "vxserver"), "new server");
    EXPECT_EQ(ReadText(server + "vxserver.tmp"), "old server");
    EXPECT_EQ(Entries(server),
              (std::vector<std::string>{"VXTrade.exe", "VXTrade.tmp", "update", "vxserver",
                                        "vxserver.ini", "vxserver.tmp"}));
    EXPECT_EQ(Entries(host.run.UpdateDir), std::vector<std::string>{"VXTrade.exe"});
    EXPECT_EQ(ReadText(host.run.UpdateDir + "VXTrade.exe"), "new trade");
    const std::string listed = DeleteFiles();
    EXPECT_NE(listed.find("=" + server + "VXTrade.tmp;"), std::string::npos) << listed;
    EXPECT_NE(listed.find("=" + server + "vxserver.tmp;"), std::string::npos) << listed;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), ';'), 2) << listed;
    // What was installed is recorded for programs that tell no version.
    const std::string registry = ReadText(dir / "registry.ini");
    EXPECT_NE(registry.find("InstalledVersion0=\"2.0.0.0\""), std::string::npos) << registry;
    EXPECT_NE(registry.find("InstalledSha2560=\"" + platform::Sha256Hex("new server") + "\""),
              std::string::npos)
        << registry;
}

TEST_F(PackageInstallTest, MissingArchiveProgramIs301) {
    host.run.ArchiveLibrary = dir / "no-7zz";
    EXPECT_EQ(Install(MakeSevenZip({{"a.sql", "A"}}, kPassword)),
              std::make_pair(Step::Error, Failure::PackageOpen));
    EXPECT_EQ(host.run.LastError, "Грешка: Error loading library " + (dir / "no-7zz"));
}

} // namespace
