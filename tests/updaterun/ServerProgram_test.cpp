// The server program started the run's way (its "quit" and "start min")
// holds nothing of the updater: no descriptor but its standard streams.
#include "updaterun/core/ServerProgram.h"

#include "LeakyDescriptors.h"
#include "TempDir.h"

#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Under systemd the start that outlives the run is a unit of its own
// (systemd-run); the "quit" the run waits for stays its child. No systemd
// runs on the test machines, so a stand-in systemd-run on PATH records its
// arguments and starts the program itself.
TEST(ServerProgram, UnderSystemdTheStartIsAUnitOfItsOwn) {
    TempDir dir;
    const std::string server = dir / "vxserver";
    WriteText(server, "#!/bin/sh\necho \"$*\" >> calls.txt\n");
    ASSERT_EQ(::chmod(server.c_str(), 0755), 0);
    WriteText(dir / "bin/systemd-run",
              "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\n"
              "while [ \"$1\" != -- ]; do shift; done; shift; exec \"$@\"\n");
    ASSERT_EQ(::chmod((dir / "bin/systemd-run").c_str(), 0755), 0);
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (dir / "bin:" + path).c_str(), 1);
    ::setenv("INVOCATION_ID", "0123456789abcdef", 1);
    ASSERT_TRUE(updaterun::StartServerProgram(server, {"quit"}, dir.path().string(), 5000));
    ASSERT_TRUE(updaterun::StartServerProgram(server, {"start", "min"}, dir.path().string()));
    const QDeadlineTimer deadline(10000);
    while (ReadText(dir / "calls.txt") != "quit\nstart min\n" && !deadline.hasExpired())
        QThread::msleep(20);
    ::unsetenv("INVOCATION_ID");
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(ReadText(dir / "calls.txt"), "quit\nstart min\n");
    EXPECT_EQ(ReadText(dir / "bin/args.txt"),
              "--quiet\n--collect\n--description=Server program, started by renoval\n"
              "--working-directory=" +
                  dir.path().string() + "\n--\n" + server + "\nstart\nmin\n");
}

// A systemd-run that cannot start the unit (no running systemd, a unit
// refused) says why; the program is then started directly, and the note
// says so.
TEST(ServerProgram, ARefusedSystemdRunFallsBackToTheDirectStart) {
    TempDir dir;
    const std::string server = dir / "vxserver";
    WriteText(server, "#!/bin/sh\necho \"$*\" >> calls.txt\n");
    ASSERT_EQ(::chmod(server.c_str(), 0755), 0);
    WriteText(dir / "bin/systemd-run", "#!/bin/sh\necho 'Failed to connect to bus' >&2\nexit 1\n");
    ASSERT_EQ(::chmod((dir / "bin/systemd-run").c_str(), 0755), 0);
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (dir / "bin:" + path).c_str(), 1);
    ::setenv("INVOCATION_ID", "0123456789abcdef", 1);
    std::string note;
    const bool started =
        updaterun::StartServerProgram(server, {"start", "min"}, dir.path().string(), 0, &note);
    ::unsetenv("INVOCATION_ID");
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(started);
    const QDeadlineTimer deadline(10000);
    while (ReadText(dir / "calls.txt") != "start min\n" && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(ReadText(dir / "calls.txt"), "start min\n");
    EXPECT_NE(note.find("Failed to connect to bus"), std::string::npos) << note;
    EXPECT_NE(note.find("пряко"), std::string::npos) << note;
}

TEST(ServerProgram, GetsOnlyTheStandardStreams) {
    TempDir dir;
    const std::string server = dir / "vxserver";
    // The script's own descriptor is closed on its exec of the shell that
    // lists what it was given; that shell's output goes to the list file
    // for good (a redirection of the listing alone would keep a copy of the
    // shell's output open while it lists).
    WriteText(server, std::string("#!/bin/sh\nexec /bin/sh -c 'exec >\"$0.tmp\"; ") +
                          kListOwnDescriptors + "; mv \"$0.tmp\" \"$0\"' \"fds-$1\"\n");
    ASSERT_EQ(::chmod(server.c_str(), 0755), 0);
    const LeakyDescriptors leaky;
    ASSERT_TRUE(leaky.Open());
    for (const char* request : {"quit", "start"}) {
        SCOPED_TRACE(request);
        ASSERT_TRUE(updaterun::StartServerProgram(server, {request, "min"}, dir.path().string()));
        const std::string listed = dir / (std::string("fds-") + request);
        const QDeadlineTimer deadline(10000);
        while (!std::filesystem::exists(listed) && !deadline.hasExpired())
            QThread::msleep(20);
        EXPECT_EQ(ReadText(listed), "0\n1\n2\n");
    }
}
