// Keeping an old file aside: a second link when possible, so the file never
// leaves its place; an existing aside name is never replaced.
#include "platform/FileReplace.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

ino_t InodeOf(const std::string& Path) {
    struct stat st {};
    ::stat(Path.c_str(), &st);
    return st.st_ino;
}

TEST(FileReplace, KeepAsideLinksAndNeverReplaces) {
    TempDir dir;
    const std::string target = dir / "prog", aside = dir / "prog.tmp";

    WriteText(target, "old");
    EXPECT_EQ(platform::KeepAside(target, aside), platform::AsideKind::Linked);
    EXPECT_EQ(ReadText(target), "old");
    EXPECT_EQ(InodeOf(target), InodeOf(aside));
    // The new file put in place leaves the old one aside untouched.
    platform::WriteFileReplacing(target, "new", 0755);
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(ReadText(aside), "old");

    // An aside name that exists stays as it is; so does a missing file.
    EXPECT_EQ(platform::KeepAside(target, aside), platform::AsideKind::None);
    EXPECT_EQ(ReadText(aside), "old");
    EXPECT_EQ(platform::KeepAside(dir / "missing", dir / "missing.tmp"), platform::AsideKind::None);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.tmp"));
}

} // namespace
