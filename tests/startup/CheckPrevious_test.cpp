/*
 * Exercises the single-instance guard, its message channel and the choice of runtime folder, all
 * inside one process. Several guards on the same path play several program starts: Check returns
 * true when a start must end and false when it is admitted, and destroying an admitted guard is
 * its exit. ReadRecord shows the count and handle that the guards share. The ownership tests hand
 * files to another user and expect root's folder, so they have to run as root.
 */
#include "startup/CheckPrevious.h"
#include "startup/InstanceChannel.h"
#include "startup/RuntimeDir.h"

#include "TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSharedMemory>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace startup;

namespace {

// An owner other than root for files and folders; giving them away needs the rights of root.
constexpr uid_t kNobody = 65534;

// An executable path of the test's own, so that parallel tests never meet;
// the lock files of its instances go when the test program ends.
std::string UniquePath(const std::string& leaf) {
    // Two calls with the same leaf differ in this number, as in .../1/renoval and .../2/renoval,
    // so they count as separate installations.
    static int counter = 0;
    const std::string path = "/renoval-test/" + std::to_string(::getpid()) + "/" +
                             std::to_string(++counter) + "/" + leaf;
    // The one static object is destroyed at normal program exit, after the guards of the tests are
    // gone, so no lock file is removed while a test still uses it.
    struct Cleanup {
        std::vector<std::string> bases;
        ~Cleanup() {
            for (const std::string& base : bases) {
                const QFileInfo info(QString::fromStdString(base));
                QDir folder = info.dir();
                // The dot before the star limits the match to files with a suffix added to this
                // very base, such as .lock or .slot0.
                for (const QString& file : folder.entryList({info.fileName() + ".*"}, QDir::Files))
                    folder.remove(file);
            }
        }
    };
    static Cleanup cleanup;
    cleanup.bases.push_back(InstanceFileBase(path));
    return path;
}

// The -1 defaults differ from every value the tests expect, so a message that never came cannot
// pass for one carrying zeros. The count tells a repeated message from the one before.
struct Received {
    int msg = 0, wParam = -1, lParam = -1, count = 0;
};

// Runs the event loop until a message arrived or a few seconds passed.
void WaitFor(const Received& r, int count) {
    // On a timeout the function just returns; the caller's checks on the received values then
    // fail.
    const QDeadlineTimer deadline(5000);
    // The 50 ms is an upper bound for handling pending events, not a wait: with nothing pending
    // the call returns and the loop polls again.
    while (r.count < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

TEST(InstanceNames, SectionNameIsThePathWithoutSlashes) {
    EXPECT_EQ(InstanceSectionName("/opt/vx/renoval"), "optvxrenoval");
    // Only the backslashes go; the colon, the dot and the letter case stay.
    EXPECT_EQ(InstanceSectionName("C:\\A\\B\\x.exe"), "C:ABx.exe");
    EXPECT_EQ(InstanceChannelName("/opt/vx/renoval"), PrivateRuntimeFolder() + "/optvxrenoval");
    // This path has 159 characters, more than the 100 allowed below for the whole channel name, so
    // the name has to be shortened.
    const std::string longPath = "/" + std::string(150, 'a') + "/renoval";
    const std::string channel = InstanceChannelName(longPath);
    EXPECT_EQ(channel.rfind(PrivateRuntimeFolder() + "/", 0), 0u) << channel;
    EXPECT_LE(channel.size(), 100u);
    // The paths differ only in their folder, so the shortened name must keep something that tells
    // them apart.
    EXPECT_NE(channel, InstanceChannelName("/" + std::string(150, 'b') + "/renoval"));
}

TEST(InstanceMessage, Grammar) {
    int m = 0, w = 0, l = 0;
    EXPECT_TRUE(ParseInstanceMessage("1033 1 0\n", m, w, l));
    EXPECT_EQ(m, 1033);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(l, 0);
    // Too few fields, a field that is no number and a surplus fourth field are all refused; the
    // line end accepted above is optional to neither.
    for (const char* bad : {"", "1033", "1033 1", "1033 x 0", "1033 1 0 9", "a b c"})
        EXPECT_FALSE(ParseInstanceMessage(bad, m, w, l)) << bad;
}

TEST(CheckPrevious, SecondInstanceEndsAndTheFirstIsTold) {
    const std::string exe = UniquePath("renoval");
    TInstanceGuard first(exe);
    // The arguments are the handle to record, the greatest number of instances and whether this
    // start is a quit request.
    ASSERT_FALSE(first.Check(111, 1, false));
    EXPECT_TRUE(first.Admitted());
    // The name comes from the same path that the second guard gets, which is how its message finds
    // this channel.
    TInstanceChannel channel(InstanceChannelName(exe));
    ASSERT_TRUE(channel.Listening());
    Received got;
    QObject::connect(&channel, &TInstanceChannel::MessageReceived, [&got](int m, int w, int l) {
        got = {m, w, l, got.count + 1};
    });

    // A plain start and a quit request are both turned away; they differ in the message, whose
    // wParam is 0 for the first and 1 for the second.
    for (bool quit : {false, true}) {
        TInstanceGuard second(exe);
        EXPECT_TRUE(second.Check(222, 1, quit));
        EXPECT_FALSE(second.Admitted());
        EXPECT_FALSE(second.DecrementOnExit());
        // The count runs on over both passes. Waiting for 1 again would return at once with the
        // first message still in place.
        WaitFor(got, quit ? 2 : 1);
        EXPECT_EQ(got.msg, 1033);
        EXPECT_EQ(got.wParam, quit ? 1 : 0);
        EXPECT_EQ(got.lParam, 0);
    }
    TInstanceRecord record{};
    ASSERT_TRUE(TInstanceGuard::ReadRecord(exe, record));
    // The refused starts came with handle 222; neither the handle nor the count of the first
    // instance may change.
    EXPECT_EQ(record.Handle, 111);
    EXPECT_EQ(record.Count, 1);
}

TEST(CheckPrevious, QuitWithNothingRunningEndsAtOnceAndLeavesNothing) {
    const std::string exe = UniquePath("renoval");
    {
        TInstanceGuard guard(exe);
        // True here means only that the caller should end, not that another instance was found.
        EXPECT_TRUE(guard.Check(1, 1, true));
        EXPECT_FALSE(guard.Admitted());
    }
    TInstanceRecord record{};
    EXPECT_FALSE(TInstanceGuard::ReadRecord(exe, record));
    // With a limit of 1, this start is admitted only if the quit request kept no place.
    TInstanceGuard next(exe);
    EXPECT_FALSE(next.Check(2, 1, false));
}

TEST(CheckPrevious, CopiesInDifferentFoldersDoNotSeeEachOther) {
    const std::string a = UniquePath("renoval");
    const std::string b = UniquePath("renoval");
    // Both guards stay alive with a limit of 1 each, so a shared record or lock would refuse the
    // second.
    TInstanceGuard first(a);
    TInstanceGuard second(b);
    EXPECT_FALSE(first.Check(1, 1, false));
    EXPECT_FALSE(second.Check(2, 1, false));
}

TEST(CheckPrevious, CountFollowsAdmissionsAndExits) {
    const std::string exe = UniquePath("renoval");
    // Held by pointer so that each instance can exit at a chosen moment through reset().
    auto a = std::make_unique<TInstanceGuard>(exe);
    auto b = std::make_unique<TInstanceGuard>(exe);
    auto c = std::make_unique<TInstanceGuard>(exe);
    EXPECT_FALSE(a->Check(1, 2, false));
    EXPECT_FALSE(b->Check(2, 2, false));
    EXPECT_TRUE(c->Check(3, 2, false)); // MaxInstances reached
    TInstanceRecord record{};
    ASSERT_TRUE(TInstanceGuard::ReadRecord(exe, record));
    EXPECT_EQ(record.Count, 2);
    // The record holds the handle of the instance admitted last, not of the first.
    EXPECT_EQ(record.Handle, 2);
    a.reset(); // exit of an admitted instance
    ASSERT_TRUE(TInstanceGuard::ReadRecord(exe, record));
    EXPECT_EQ(record.Count, 1);
    c.reset(); // a refused instance changes nothing at exit
    ASSERT_TRUE(TInstanceGuard::ReadRecord(exe, record));
    EXPECT_EQ(record.Count, 1);
    TInstanceGuard d(exe);
    // The exit of the first instance left one of two places free, so this start gets in and the
    // count returns to 2.
    EXPECT_FALSE(d.Check(4, 2, false));
    ASSERT_TRUE(TInstanceGuard::ReadRecord(exe, record));
    EXPECT_EQ(record.Count, 2);
}

TEST(CheckPrevious, AStaleRecordDoesNotKeepLaterStartsOut) {
    // What a killed instance leaves behind: the shared record with its count,
    // but no slot lock (the kernel released it with the process).
    const std::string exe = UniquePath("renoval");
    QSharedMemory stale;
    // The key has to equal the one the guard uses; with another key the guard would see no stale
    // record and the test would prove nothing.
    stale.setNativeKey(QString::fromStdString(InstanceFileBase(exe) + ".record"));
    ASSERT_TRUE(stale.create(sizeof(TInstanceRecord)));
    *static_cast<TInstanceRecord*>(stale.data()) = TInstanceRecord{999999, 1};
    // A "quit" request finds nothing running.
    TInstanceGuard quit(exe);
    EXPECT_TRUE(quit.Check(4, 1, true));
    EXPECT_FALSE(quit.Admitted());
    TInstanceGuard next(exe);
    // The stale count of 1 already equals the limit, so a guard going by the count alone would
    // refuse this start.
    EXPECT_FALSE(next.Check(5, 1, false));
    TInstanceRecord record{};
    ASSERT_TRUE(TInstanceGuard::ReadRecord(exe, record));
    // The count is 1 and not 2: the stale one was dropped, not added to.
    EXPECT_EQ(record.Count, 1);
    EXPECT_EQ(record.Handle, 5);
}

// The runtime files are this user's own: a lock or slot file that another
// user made (and may hold) is refused with an error, never taken for an
// instance in charge.
TEST(CheckPrevious, RuntimeFilesOfAnotherUserAreRefused) {
    for (const char* suffix : {".lock", ".slot0"}) {
        SCOPED_TRACE(suffix);
        const std::string exe = UniquePath("renoval");
        const std::string file = InstanceFileBase(exe) + suffix;
        // The descriptor stays open until the end of the pass because closing it would release the
        // lock taken below.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::fchown(fd, kNobody, kNobody), 0);
        ASSERT_EQ(::flock(fd, LOCK_SH | LOCK_NB), 0) << "held by its owner";
        TInstanceGuard guard(exe);
        try {
            // Check has to throw; either return value would reach the failure on the next line.
            guard.Check(1, 1, false);
            ADD_FAILURE() << "admitted or refused without an error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("belongs to another user"), std::string::npos)
                << e.what();
        }
        EXPECT_FALSE(guard.Admitted());
        ::close(fd);
    }
}

// Which folders may hold the runtime files.
TEST(RuntimeDir, OnlyAPrivateFolderOfTheUserIsUsed) {
    TempDir dir;
    struct Case {
        const char* name;
        mode_t mode;
        uid_t owner;
        FolderFault fault;
    };
    // All rows are checked for user 0. Reading by others is allowed (0755), but write permission
    // for group or others is refused, even with the sticky bit.
    const Case cases[] = {
        {"private", 0700, 0, FolderFault::None},
        {"readable", 0755, 0, FolderFault::None},
        {"open", 0777, 0, FolderFault::OpenToOthers},
        {"sticky", 01777, 0, FolderFault::OpenToOthers},
        {"group", 0770, 0, FolderFault::OpenToOthers},
        {"foreign", 0700, kNobody, FolderFault::OtherOwner},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        // mkdir's mode is cut by the umask, so the exact bits are set separately; a umask of 022
        // would turn 0777 into 0755.
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(path.c_str(), c.owner, c.owner), 0);
        EXPECT_EQ(CheckPrivateFolder(path, 0), c.fault);
    }
    WriteText(dir / "file", "x");
    EXPECT_EQ(CheckPrivateFolder(dir / "file", 0), FolderFault::NotAFolder);
    // The link leads to a folder that passes by itself, so this shows that the link is not
    // followed.
    ASSERT_EQ(::symlink((dir / "private").c_str(), (dir / "link").c_str()), 0);
    EXPECT_EQ(CheckPrivateFolder(dir / "link", 0), FolderFault::NotAFolder);
    EXPECT_EQ(CheckPrivateFolder(dir / "missing", 0), FolderFault::Missing);

    // $XDG_RUNTIME_DIR when it is usable; else the folder of root.
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied because the setenv calls below may invalidate the pointer from getenv.
    const std::string before = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", (dir / "private").c_str(), 1);
    EXPECT_EQ(PrivateRuntimeFolder(), dir / "private");
    for (const char* refused : {"open", "foreign", "link"}) {
        ::setenv("XDG_RUNTIME_DIR", (dir / refused).c_str(), 1);
        EXPECT_EQ(PrivateRuntimeFolder(), "/run/renoval") << refused;
    }
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", before.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    // The refusals above fell back on this folder, so it must exist by now, owned by root and
    // closed to everyone else.
    struct stat st {};
    ASSERT_EQ(::lstat("/run/renoval", &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Another user has no folder to fall back on (one in /tmp could be made
    // first by anybody): without a usable $XDG_RUNTIME_DIR the error says
    // what to set.
    const uid_t user = kNobody;
    // This comes last because the folder stops being a valid one for root once it changes hands.
    ASSERT_EQ(::chown((dir / "private").c_str(), user, user), 0);
    EXPECT_EQ(startup::RuntimeFolderFor(user, (dir / "private").c_str()), dir / "private");
    // The empty string stands for an unset variable and is passed on as a null pointer.
    for (const std::string& xdg : {std::string(), dir / "open"}) {
        try {
            startup::RuntimeFolderFor(user, xdg.empty() ? nullptr : xdg.c_str());
            ADD_FAILURE() << "a folder for " << xdg;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("XDG_RUNTIME_DIR"), std::string::npos) << e.what();
        }
    }
}
