// The package note of a Linux program: read from a program the linker gave a
// note, its version made into four numbers, and damaged or foreign files
// read safely.
#include "platform/ElfPackageNote.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using platform::JsonStringField;
using platform::ReadElfPackageNote;
using platform::ReadElfPackageVersion;

namespace {

std::string ReadAll(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(ElfPackageNote, ProgramLinkedWithANoteTellsItsVersion) {
    const auto note = ReadElfPackageNote(ELF_NOTE_SAMPLE);
    ASSERT_TRUE(note);
    EXPECT_EQ(*note, R"({"type":"deb","name":"sample","version":"1:2.10.3-1"})");
    // The epoch goes, the Debian revision goes, four numbers remain.
    EXPECT_EQ(ReadElfPackageVersion(ELF_NOTE_SAMPLE), "2.10.3.0");
}

TEST(ElfPackageNote, FilesWithoutANote) {
    TempDir dir;
    const std::string text = dir / "script.sh";
    std::ofstream(text) << "#!/bin/sh\necho start\n";
    // A Linux program without a note (the shell), a script, a missing file.
    for (const std::string& file : {std::string("/bin/sh"), text, dir / "missing"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadElfPackageNote(file), std::nullopt);
        EXPECT_EQ(ReadElfPackageVersion(file), std::nullopt);
    }
}

TEST(ElfPackageNote, JsonFields) {
    struct Case {
        const char* json;
        std::optional<std::string> version;
    } cases[] = {
        {R"({"version":"1.2"})", "1.2"},
        {R"( { "type" : "deb", "version" : "3.4.5.6" } )", "3.4.5.6"},
        // Values before the key are passed over, nested ones included.
        {R"({"deps":{"a":[1,"}",{"version":"9"}]},"n":null,"version":"7"})", "7"},
        {R"({"version":"a\"b\\c\u0041"})", "a\"b\\cA"},
        {R"({"name":"x"})", std::nullopt},
        {R"({"version":1})", std::nullopt},
        {R"(["version","1"])", std::nullopt},
        {R"({"version":"1)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(JsonStringField(c.json, "version"), c.version);
    }
}

// Every truncated copy of the sample either has no note or the whole one;
// every copy with one byte damaged is read without reading past the file
// (checked by the sanitizer build) and without hanging.
TEST(ElfPackageNote, TruncatedAndDamagedProgramsAreSafe) {
    TempDir dir;
    const std::string bytes = ReadAll(ELF_NOTE_SAMPLE);
    ASSERT_GT(bytes.size(), 1000u);
    const std::string expected = *ReadElfPackageNote(ELF_NOTE_SAMPLE);
    const std::string cut = dir / "cut";
    std::ofstream(cut, std::ios::binary) << bytes;
    for (std::size_t size = bytes.size(); size-- > 0;) {
        fs::resize_file(cut, size);
        const auto note = ReadElfPackageNote(cut);
        if (note) {
            ASSERT_EQ(*note, expected) << "cut at " << size;
        }
    }
    // The headers, the section table and the note are where damage matters.
    const std::string damaged = dir / "damaged";
    std::ofstream(damaged, std::ios::binary) << bytes;
    std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
    for (std::size_t at = 0; at < bytes.size(); at += at < 0x400 ? 1 : 7) {
        file.seekp(static_cast<std::streamoff>(at)).put(static_cast<char>(~bytes[at])).flush();
        (void)ReadElfPackageVersion(damaged);
        file.seekp(static_cast<std::streamoff>(at)).put(bytes[at]).flush();
    }
    ASSERT_TRUE(file.good());
}
