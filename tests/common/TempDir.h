/*
 * Gives a test a private folder that lives as long as its object, plus helpers that write, read
 * and list files as plain strings. Paths built from the object stop being valid once it is
 * destroyed.
 */
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// A fresh folder for one test, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "renoval-test-XXXXXX").string();
        // mkdtemp overwrites the X's inside pattern itself, so the buffer must be writable.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        // With an error code a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty text.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The names in folder Dir, sorted; none when it cannot be read.
inline std::vector<std::string> Entries(const std::string& Dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(Dir, ec))
        names.push_back(e.path().filename());
    // Directory iteration has no fixed order, so sorting keeps comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
}
