#include "platform/PeVersion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using platform::PeFileVersion;
using platform::ReadPeFileVersion;

namespace {

const std::string kPeDir = std::string(RENOVAL_TEST_DATA) + "/pe/";
const PeFileVersion kFixtureVersion{2, 15, 300, 4001};

std::vector<char> ReadAll(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

class TempDir {
public:
    TempDir() {
        Path = fs::temp_directory_path() /
               ("pe_version_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Path);
        fs::create_directories(Path);
    }
    ~TempDir() { fs::remove_all(Path); }

    std::string Write(const std::string& Name, const char* Data, std::size_t Size) const {
        const auto File = (Path / Name).string();
        std::ofstream(File, std::ios::binary).write(Data, static_cast<std::streamsize>(Size));
        return File;
    }

    fs::path Path;
};

// Offset just past the fixed file information block (found by its signature).
std::size_t FixedInfoEnd(const std::vector<char>& Bytes) {
    const char Sig[] = {'\xBD', '\x04', '\xEF', '\xFE'};
    const auto It = std::search(Bytes.begin(), Bytes.end(), std::begin(Sig), std::end(Sig));
    if (It == Bytes.end()) return 0;
    return static_cast<std::size_t>(It - Bytes.begin()) + 52;
}

} // namespace

TEST(PeVersion, ReadsFixedFileVersion) {
    struct Case {
        const char* File;
        std::optional<PeFileVersion> Expected;
    };
    const Case Cases[] = {
        {"version64.exe", kFixtureVersion},   {"version32.exe", kFixtureVersion},
        {"noversion64.exe", std::nullopt},    {"README.md", std::nullopt},
        {"does-not-exist.exe", std::nullopt}, {"", std::nullopt}, // the directory itself
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.File);
        EXPECT_EQ(ReadPeFileVersion(kPeDir + C.File), C.Expected);
    }
}

TEST(PeVersion, RejectsHeadersWithoutPeImage) {
    TempDir Dir;
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    const Case Cases[] = {
        {"empty", ""},
        {"mz only", "MZ"},
        // e_lfanew points far past the end.
        {"far header", std::string("MZ") + std::string(0x3A, '\0') + "\xFF\xFF\xFF\x7F"},
        // e_lfanew points at a header without the "PE" signature.
        {"no signature", std::string("MZ") + std::string(0x3A, '\0') +
                             std::string("\x40\0\0\0", 4) + "NE\0\0" + std::string(64, '\0')},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const auto File = Dir.Write("f.bin", C.Bytes.data(), C.Bytes.size());
        EXPECT_EQ(ReadPeFileVersion(File), std::nullopt);
    }
}

// Every truncated copy of a fixture either fails or still reads the right version, and it fails
// whenever the cut falls before the end of the fixed file information. Every copy with one byte
// damaged is read without reading past the file (checked by the sanitizer build).
TEST(PeVersion, TruncatedAndDamagedFilesAreSafe) {
    TempDir Dir;
    for (const char* Name : {"version64.exe", "version32.exe"}) {
        SCOPED_TRACE(Name);
        const auto Bytes = ReadAll(kPeDir + Name);
        const std::size_t InfoEnd = FixedInfoEnd(Bytes);
        ASSERT_GT(InfoEnd, 0u);
        ASSERT_LE(InfoEnd, Bytes.size());
        // One copy, cut shorter step by step.
        const auto CutFile = Dir.Write("cut.exe", Bytes.data(), Bytes.size());
        for (std::size_t Cut = Bytes.size(); Cut-- > 0;) {
            fs::resize_file(CutFile, Cut);
            const auto V = ReadPeFileVersion(CutFile);
            if (Cut < InfoEnd) {
                ASSERT_EQ(V, std::nullopt) << "cut at " << Cut;
            } else if (V) {
                ASSERT_EQ(*V, kFixtureVersion) << "cut at " << Cut;
            }
        }
        // One copy, each byte inverted in turn and restored.
        const auto DamagedFile = Dir.Write("damaged.exe", Bytes.data(), Bytes.size());
        std::fstream Damaged(DamagedFile, std::ios::in | std::ios::out | std::ios::binary);
        for (std::size_t At = 0; At < Bytes.size(); ++At) {
            const auto Pos = static_cast<std::streamoff>(At);
            Damaged.seekp(Pos).put(static_cast<char>(~Bytes[At])).flush();
            (void)ReadPeFileVersion(DamagedFile);
            Damaged.seekp(Pos).put(Bytes[At]).flush();
        }
        ASSERT_TRUE(Damaged.good());
    }
}
