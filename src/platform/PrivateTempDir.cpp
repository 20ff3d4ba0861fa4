/*
 * Creates a uniquely named folder with mkdtemp, writes files into it and deletes the whole tree in
 * the destructor. Failures to create or write throw.
 */
#include "platform/PrivateTempDir.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace platform {

PrivateTempDir::PrivateTempDir(std::string_view Prefix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / (std::string(Prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder in " + base.string() + ": " +
                                 std::strerror(errno));
    path_ = pattern;
}

PrivateTempDir::~PrivateTempDir() {
    std::error_code ec;
    // The error_code form reports failure without throwing, as a destructor must not throw.
    std::filesystem::remove_all(path_, ec);
}

std::string PrivateTempDir::WriteFile(const std::string& Name, std::string_view Data) const {
    const std::string file = path_ + "/" + Name;
    // O_EXCL makes an existing name an error, so each name can be written once.
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        throw std::runtime_error("cannot create " + file + ": " + std::strerror(errno));
    if (!WriteAll(fd.get(), Data) || !fd.Close())
        throw std::runtime_error("cannot write " + file + ": " + std::strerror(errno));
    return file;
}

} // namespace platform
