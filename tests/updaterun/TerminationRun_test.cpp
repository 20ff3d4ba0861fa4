// The updater program ended by SIGTERM (as `systemctl stop` or the unit's
// time-out sends it) in the middle of its work, on a test installation on the
// Firebird server on 127.0.0.1: while the package is being downloaded, and
// while the 7-Zip program opens it. The run fails in order: exit status 1,
// the child program killed, no temporary folder left, the server program
// started again, and the log says why the run ended.
#include "FirebirdTestEnv.h"
#include "RenovalChild.h"
#include "RunFixture.h"
#include "SevenZipTestKit.h"
#include "TestInstallation.h"
#include "platform/IniFile.h"
#include "support/Cipher.h"
#include "updaterun/log/RunLogFile.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A product name from the list with an escape sequence and a carriage
// return, as a hostile list could send it.
constexpr char kProductXml[] = "Търговия &#27;[2J&#27;]0;x&#7;&#13;[00:00:00] готово";
constexpr char kProductShown[] = "Търговия \\x1b[2J\\x1b]0;x\\x07\\x0d[00:00:00] готово";
constexpr char kTerminatedLine[] = "Актуализирането е прекратено: получена е заявка за спиране";

// The update server of the test: the list with one update of module type 1,
// the notifications, and two packages: one whose transfer stops after its
// first bytes until the server goes, and one sent at once.
class PackageServer {
public:
    explicit PackageServer(std::string Package) : package_(std::move(Package)) {
        server_.Get("/scripts/updatexmldata.php",
                    [this](const httplib::Request&, httplib::Response& res) {
                        std::lock_guard lock(mutex_);
                        res.set_content(list, "text/xml");
                    });
        server_.Post("/scripts/serverinfo.php",
                     [](const httplib::Request&, httplib::Response& res) {
                         res.set_content("ok", "text/plain");
                     });
        server_.Get("/slow.7z", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                package_.size() * 64, "application/octet-stream",
                [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset == 0) {
                        sink.write(package_.data(), package_.size());
                        std::lock_guard lock(mutex_);
                        started_ = true;
                        changed_.notify_all();
                        return true;
                    }
                    std::unique_lock lock(mutex_);
                    changed_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
                    return false;
                });
        });
        server_.Get("/package.7z", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(package_, "application/octet-stream");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~PackageServer() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        server_.stop();
        thread_.join();
    }

    // Set before the run starts.
    void SetPackage(std::string Package) { package_ = std::move(Package); }

    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    // Waits until the slow package's first bytes are sent.
    bool WaitTransferStarted() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [this] { return started_; });
    }

    std::string list;

private:
    std::string package_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    bool released_ = false;
};

bool FileContains(const std::string& Path, const std::string& Text) {
    return ReadText(Path).find(Text) != std::string::npos;
}

} // namespace

class TerminationRun : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_FIREBIRD_SERVER();
        // The database server's user reaches the databases inside.
        fs::permissions(dir.path(), fs::perms::others_exec, fs::perm_options::add);
        server = std::make_unique<PackageServer>(
            MakeSevenZip({{"VXTrade.exe", "trade 1.1\n"}}, "package word", "-mhe=on"));
        installation = std::make_unique<TestInstallation>(dir / "inst", server->Base());
        platform::IniFile settings;
        ASSERT_TRUE(settings.Load(installation->Config()));
        cipherKey = settings.ReadString("Catalogue", "CipherKey", "");
        ASSERT_FALSE(cipherKey.empty());
        for (const char* folder : {"tmp", "run"}) {
            fs::create_directories(dir / folder);
            fs::permissions(dir / folder, fs::perms::owner_all, fs::perm_options::replace);
        }
        program = dir / "app/renoval";
        fs::create_directories(dir / "app");
        fs::copy_file(RENOVAL_PROGRAM, program);
    }

    // The list: one update of module type 1 whose package is at Path.
    void OfferPackage(const std::string& Path) {
        server->list = "<updates><vendor><name>Maker</name><email>e</email><key>" +
                       support::EncipherText("1.0", cipherKey) +
                       "</key></vendor><product><subid>1</subid><version>1.1.0.0</version>"
                       "<name>" +
                       kProductXml + "</name><info-url>" + server->Base() + Path +
                       "</info-url></product></updates>";
    }

    void Start() {
        QProcessEnvironment env = RenovalEnvironment(*installation, dir.path());
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir / "run"));
        env.insert("TMPDIR", QString::fromStdString(dir / "tmp"));
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString(program), {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    // SIGTERM, then the end of the run.
    void Terminate() {
        ASSERT_EQ(process.state(), QProcess::Running) << "the run ended before its time";
        process.terminate();
        const bool finished = process.waitForFinished(60000);
        if (!finished) process.kill();
        ASSERT_TRUE(finished) << "the run did not end";
        out = process.readAllStandardOutput().toStdString();
        err = process.readAllStandardError().toStdString();
    }

    // What every terminated run shows; the server program was stopped and
    // started again when the run had come to its first change.
    void CheckOrderlyEnd(bool Stopped) {
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "crashed\n" << err;
        EXPECT_EQ(process.exitCode(), 1) << err;
        EXPECT_EQ(ServerCalls(Stopped ? 2 : 0), Stopped ? "quit\nstart min\n" : "");
        EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "a temporary folder was left";
        const std::vector<std::string> logs = updaterun::RunLogFiles(installation->LogDir());
        ASSERT_EQ(logs.size(), 1u);
        EXPECT_TRUE(FileContains(logs[0], kTerminatedLine)) << ReadText(logs[0]);
        EXPECT_NE(out.find(kTerminatedLine), std::string::npos) << out;
    }

    // The server program's starts, once Count have happened (a few seconds).
    std::string ServerCalls(long Count = 2) const {
        const std::string file = installation->ServerDir() + "calls.txt";
        const QDeadlineTimer deadline(Count > 0 ? 10000 : 0);
        std::string calls = ReadText(file);
        while (std::count(calls.begin(), calls.end(), '\n') < Count && !deadline.hasExpired()) {
            QThread::msleep(20);
            calls = ReadText(file);
        }
        return calls;
    }

    TempDir dir;
    std::unique_ptr<PackageServer> server;
    std::unique_ptr<TestInstallation> installation;
    std::string cipherKey;
    std::string program;
    QProcess process;
    std::string out, err;
};

TEST_F(TerminationRun, DuringTheDownload) {
    OfferPackage("slow.7z");
    Start();
    ASSERT_TRUE(server->WaitTransferStarted());
    Terminate();
    // A download changes nothing: the server program was never stopped.
    CheckOrderlyEnd(false);
    // The product name of the list, logged when its download started, is
    // in the log file and on standard output with its control characters
    // escaped.
    const std::vector<std::string> logs = updaterun::RunLogFiles(installation->LogDir());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(FileContains(logs[0], kProductShown)) << ReadText(logs[0]);
    EXPECT_NE(out.find(kProductShown), std::string::npos) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.find('\r'), std::string::npos);
}

TEST_F(TerminationRun, WhileThePackageIsOpened) {
    // A 7-Zip program of the server folder that takes its time: it records
    // its process id and waits.
    const std::string archiver = installation->ServerDir() + "7zz";
    WriteText(archiver, "#!/bin/sh\necho $$ > \"$0.pid.tmp\"\nmv \"$0.pid.tmp\" \"$0.pid\"\n"
                        "exec sleep 300\n");
    fs::permissions(archiver, fs::perms::owner_all);
    OfferPackage("package.7z");
    Start();
    const QDeadlineTimer deadline(60000);
    while (!fs::exists(archiver + ".pid") && !deadline.hasExpired() &&
           process.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_TRUE(fs::exists(archiver + ".pid")) << process.readAllStandardOutput().toStdString();
    EXPECT_FALSE(fs::is_empty(dir / "tmp")) << "the package waits in its temporary folder";
    Terminate();
    CheckOrderlyEnd(true);
    const pid_t child = std::stoi(ReadText(archiver + ".pid"));
    EXPECT_NE(::kill(child, 0), 0) << "the 7-Zip program still runs";
    if (::kill(child, 0) == 0) ::kill(child, SIGKILL);
}

// A request that comes once the last change is made (the server program is
// back, the closing dialog waits) no longer changes the outcome: the run
// ends as the success it was.
TEST_F(TerminationRun, AfterTheLastChange) {
    // A package the run installs: sealed with the installation's password.
    server->SetPackage(
        MakeSevenZip({{"VXTrade.exe", "trade 1.1\n"}}, installation->PackagePassword(), "-mhe=on"));
    OfferPackage("package.7z");
    Start();
    const QDeadlineTimer deadline(60000);
    while (ServerCalls(0).find("start min") == std::string::npos && !deadline.hasExpired() &&
           process.state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_NE(ServerCalls(0).find("start min"), std::string::npos);
    Terminate();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "crashed\n" << err;
    EXPECT_EQ(process.exitCode(), 0) << err;
    const std::vector<std::string> logs = updaterun::RunLogFiles(installation->LogDir());
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = ReadText(logs[0]);
    EXPECT_TRUE(log.ends_with("] update success\n")) << log;
}
