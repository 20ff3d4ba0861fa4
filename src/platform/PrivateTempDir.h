#pragma once

// A folder of our own under the system's temporary folder ($TMPDIR, else
// /tmp), readable by this user alone (mode 0700), removed with everything in
// it when its owner goes away.

#include <string>
#include <string_view>

namespace platform {

class PrivateTempDir {
public:
    // Creates the folder; throws std::runtime_error when it cannot.
    explicit PrivateTempDir(std::string_view Prefix);
    ~PrivateTempDir();
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;

    const std::string& Path() const { return path_; } // without a trailing "/"

    // Writes Data to Name inside the folder (mode 0600) and returns its path.
    std::string WriteFile(const std::string& Name, std::string_view Data) const;

private:
    std::string path_;
};

} // namespace platform
