#include "startup/CheckPrevious.h"
#include "startup/InstanceChannel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QSharedMemory>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace startup;

namespace {

// An executable path of the test's own, so that parallel tests never meet;
// the lock files of its instances go when the test program ends.
std::string UniquePath(const std::string& leaf) {
    static int counter = 0;
    const std::string path = "/renoval-test/" + std::to_string(::getpid()) + "/" +
                             std::to_string(++counter) + "/" + leaf;
    struct Cleanup {
        std::vector<std::string> names;
        ~Cleanup() {
            QDir temp = QDir::temp();
            for (const std::string& name : names)
                for (const QString& file :
                     temp.entryList({QString::fromStdString(name) + ".*"}, QDir::Files))
                    temp.remove(file);
        }
    };
    static Cleanup cleanup;
    cleanup.names.push_back(InstanceChannelName(path));
    return path;
}

struct Received {
    int msg = 0, wParam = -1, lParam = -1, count = 0;
};

// Runs the event loop until a message arrived or a few seconds passed.
void WaitFor(const Received& r, int count) {
    const QDeadlineTimer deadline(5000);
    while (r.count < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

TEST(InstanceNames, SectionNameIsThePathWithoutSlashes) {
    EXPECT_EQ(InstanceSectionName("/opt/vx/renoval"), "optvxrenoval");
    EXPECT_EQ(InstanceSectionName("C:\\A\\B\\x.exe"), "C:ABx.exe");
    EXPECT_EQ(InstanceChannelName("/opt/vx/renoval"), "optvxrenoval");
    const std::string longPath = "/" + std::string(150, 'a') + "/renoval";
    const std::string channel = InstanceChannelName(longPath);
    EXPECT_LE(QDir::tempPath().size() + 1 + channel.size(), 100u);
    EXPECT_NE(channel, InstanceChannelName("/" + std::string(150, 'b') + "/renoval"));
}

TEST(InstanceMessage, Grammar) {
    int m = 0, w = 0, l = 0;
    EXPECT_TRUE(ParseInstanceMessage("1033 1 0\n", m, w, l));
    EXPECT_EQ(m, 1033);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(l, 0);
    for (const char* bad : {"", "1033", "1033 1", "1033 x 0", "1033 1 0 9", "a b c"})
        EXPECT_FALSE(ParseInstanceMessage(bad, m, w, l)) << bad;
}

TEST(CheckPrevious, SecondInstanceEndsAndTheFirstIsTold) {
    const std::string exe = UniquePath("renoval");
    TInstanceGuard first(exe);
    ASSERT_FALSE(first.Check(111, 1, false));
    EXPECT_TRUE(first.Admitted());
    TInstanceChannel channel(InstanceChannelName(exe));
    ASSERT_TRUE(channel.Listening());
    Received got;
    QObject::connect(&channel, &TInstanceChannel::MessageReceived, [&got](int m, int w, int l) {
        got = {m, w, l, got.count + 1};
    });

    for (bool quit : {false, true}) {
        TInstanceGuard second(exe);
        EXPECT_TRUE(second.Check(222, 1, quit));
        EXPECT_FALSE(second.Admitted());
        EXPECT_FALSE(second.DecrementOnExit());
        WaitFor(got, quit ? 2 : 1);
        EXPECT_EQ(got.msg, 1033);
        EXPECT_EQ(got.wParam, quit ? 1 : 0);
        EXPECT_EQ(got.lParam, 0);
    }
    TInstanceRecord record{};
    ASSERT_TRUE(TInstanceGuard::ReadRecord(exe, record));
    EXPECT_EQ(record.Handle, 111);
    EXPECT_EQ(record.Count, 1);
}

TEST(CheckPrevious, QuitWithNothingRunningEndsAtOnceAndLeavesNothing) {
    const std::string exe = UniquePath("renoval");
    {
        TInstanceGuard guard(exe);
        EXPECT_TRUE(guard.Check(1, 1, true));
        EXPECT_FALSE(guard.Admitted());
    }
    TInstanceRecord record{};
    EXPECT_FALSE(TInstanceGuard::ReadRecord(exe, record));
    TInstanceGuard next(exe);
    EXPECT_FALSE(next.Check(2, 1, false));
}

TEST(CheckPrevious, CopiesInDifferentFoldersDoNotSeeEachOther) {
    const std::string a = UniquePath("renoval");
    const std::string b = UniquePath("renoval");
    TInstanceGuard first(a);
    TInstanceGuard second(b);
    EXPECT_FALSE(first.Check(1, 1, false));
    EXPECT_FALSE(second.Check(2, 1, false));
}

TEST(CheckPrevious, CountFollowsAdmissionsAndExits) {
    const std::string exe = UniquePath("renoval");
    auto a = std::make_unique<TInstanceGuard>(exe);
    auto b = std::make_unique<TInstanceGuard>(exe);
    auto c = std::make_unique<TInstanceGuard>(exe);
    EXPECT_FALSE(a->Check(1, 2, false));
    EXPECT_FALSE(b->Check(2, 2, false));
    EXPECT_TRUE(c->Check(3, 2, false)); // MaxInstances reached
    TInstanceRecord record{};
    ASSERT_TRUE(TInstanceGuard::ReadRecord(exe, record));
    EXPECT_EQ(record.Count, 2);
    EXPECT_EQ(record.Handle, 2);
    a.reset(); // exit of an admitted instance
    ASSERT_TRUE(TInstanceGuard::ReadRecord(exe, record));
    EXPECT_EQ(record.Count, 1);
    c.reset(); // a refused instance changes nothing at exit
    ASSERT_TRUE(TInstanceGuard::ReadRecord(exe, record));
    EXPECT_EQ(record.Count, 1);
    TInstanceGuard d(exe);
    EXPECT_FALSE(d.Check(4, 2, false));
    ASSERT_TRUE(TInstanceGuard::ReadRecord(exe, record));
    EXPECT_EQ(record.Count, 2);
}

TEST(CheckPrevious, AStaleRecordDoesNotKeepLaterStartsOut) {
    // What a killed instance leaves behind: the shared record with its count,
    // but no slot lock (the kernel released it with the process).
    const std::string exe = UniquePath("renoval");
    QSharedMemory stale(QString::fromStdString(InstanceSectionName(exe)));
    ASSERT_TRUE(stale.create(sizeof(TInstanceRecord)));
    *static_cast<TInstanceRecord*>(stale.data()) = TInstanceRecord{999999, 1};
    // A "quit" request finds nothing running.
    TInstanceGuard quit(exe);
    EXPECT_TRUE(quit.Check(4, 1, true));
    EXPECT_FALSE(quit.Admitted());
    TInstanceGuard next(exe);
    EXPECT_FALSE(next.Check(5, 1, false));
    TInstanceRecord record{};
    ASSERT_TRUE(TInstanceGuard::ReadRecord(exe, record));
    EXPECT_EQ(record.Count, 1);
    EXPECT_EQ(record.Handle, 5);
}
