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

// A file copied into place: the source's bytes with the given mode; a
// source that cannot be read leaves the target as it was, with no
// temporary file behind.
TEST(FileReplace, CopyFileReplacing) {
    TempDir dir;
    std::string big(5 * 1024 * 1024 + 3, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i % 251);
    WriteText(dir / "source", big);
    WriteText(dir / "target", "old");
    platform::CopyFileReplacing(dir / "target", dir / "source", 0750);
    EXPECT_TRUE(ReadText(dir / "target") == big);
    EXPECT_EQ(platform::FileMode(dir / "target"), std::optional<mode_t>(0750));

    WriteText(dir / "target", "old");
    EXPECT_THROW(platform::CopyFileReplacing(dir / "target", dir / "missing", 0755),
                 std::runtime_error);
    EXPECT_EQ(ReadText(dir / "target"), "old");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"source", "target"}));
}

} // namespace
