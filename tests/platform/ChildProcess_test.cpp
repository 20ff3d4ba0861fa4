#include "platform/ChildProcess.h"

#include "LeakyDescriptors.h"
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using platform::ChildProcess;
using platform::FindProgram;

// The child starts in the folder it is given and without the variables it
// must not see, while the rest of the environment reaches it.
TEST(ChildProcess, WorkingFolderAndDroppedVariables) {
    TempDir dir;
    ::setenv("RENOVAL_TEST_SECRET", "hush", 1);
    ::setenv("RENOVAL_TEST_KEPT", "kept", 1);
    ChildProcess child;
    child.WorkDir = dir.path().string();
    child.DropEnv = {"RENOVAL_TEST_SECRET"};
    std::string out;
    const auto result = child.Run(
        "/bin/sh", {"sh", "-c", "pwd; echo ${RENOVAL_TEST_SECRET-unset} $RENOVAL_TEST_KEPT $EXTRA"},
        {"EXTRA=given"}, {}, [&](std::string_view chunk) { out.append(chunk); });
    ::unsetenv("RENOVAL_TEST_SECRET");
    ::unsetenv("RENOVAL_TEST_KEPT");
    ASSERT_EQ(result.StartError, 0);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(out, std::filesystem::canonical(dir.path()).string() + "\nunset kept given\n");
}

// A child gets its three standard streams and nothing else of ours, even
// descriptors that were opened without close-on-exec.
TEST(ChildProcess, OnlyTheStandardStreamsReachTheChild) {
    const LeakyDescriptors leaky;
    ASSERT_TRUE(leaky.Open());
    ChildProcess child;
    std::string out;
    const auto result =
        child.Run("/bin/sh", {"sh", "-c", std::string(kListOwnDescriptors) + "; true"}, {}, {},
                  [&](std::string_view chunk) { out.append(chunk); });
    ASSERT_EQ(result.StartError, 0);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(out, "0\n1\n2\n");
}

TEST(ChildProcess, FindProgram) {
    struct Case {
        const char* Name;
        bool Found;
    } cases[] = {{"sh", true}, {"renoval-no-such-program", false}, {"/bin/sh", true}};
    for (const Case& c : cases) {
        const std::string path = FindProgram(c.Name);
        EXPECT_EQ(!path.empty(), c.Found) << c.Name;
        if (c.Found) {
            EXPECT_TRUE(std::filesystem::exists(path)) << c.Name;
        }
    }
    // A folder of PATH is never taken for a program of the same name.
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "renoval-folder");
    const std::string old = std::getenv("PATH");
    ::setenv("PATH", dir.path().c_str(), 1);
    EXPECT_EQ(FindProgram("renoval-folder"), "");
    ::setenv("PATH", old.c_str(), 1);
}

} // namespace
