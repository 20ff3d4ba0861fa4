// The server program started the run's way (its "quit" and "start min")
// holds nothing of the updater: no descriptor but its standard streams.
#include "updaterun/ServerProgram.h"

#include "LeakyDescriptors.h"
#include "TempDir.h"

#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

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
