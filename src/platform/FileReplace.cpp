#include "platform/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A temporary file beside the target: closed, and removed unless it was
// renamed into place.
class TempFile {
public:
    explicit TempFile(const std::string& Target) {
        const auto slash = Target.rfind('/');
        const std::string dir = slash == std::string::npos ? "" : Target.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? Target : Target.substr(slash + 1);
        path_ = dir + "." + base + ".new-XXXXXX";
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
        if (fd_ < 0) Fail(Target, "cannot create a temporary file beside it");
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    void Close(const std::string& Target) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) Fail(Target, "cannot write");
    }
    void Keep() { kept_ = true; }

    [[noreturn]] static void Fail(const std::string& Target, const char* What) {
        throw std::runtime_error(std::string(What) + " " + Target + ": " + std::strerror(errno));
    }

private:
    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

void SyncFolder(const std::string& Path) {
    const auto slash = Path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : Path.substr(0, slash + 1);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void WriteFileReplacing(const std::string& Path, std::string_view Data, mode_t Mode) {
    TempFile temp(Path);
    std::size_t done = 0;
    while (done < Data.size()) {
        const ssize_t w = ::write(temp.fd(), Data.data() + done, Data.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) TempFile::Fail(Path, "cannot write");
        done += static_cast<std::size_t>(w);
    }
    if (::fchmod(temp.fd(), Mode & 07777) != 0) TempFile::Fail(Path, "cannot set the mode of");
    if (::fsync(temp.fd()) != 0) TempFile::Fail(Path, "cannot flush");
    temp.Close(Path);
    if (::rename(temp.path().c_str(), Path.c_str()) != 0)
        TempFile::Fail(Path, "cannot put the new file in place as");
    temp.Keep();
    SyncFolder(Path);
}

std::optional<mode_t> FileMode(const std::string& Path) {
    struct stat st {};
    if (::stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st.st_mode & 07777;
}

bool RenameNoReplace(const std::string& From, const std::string& To) {
    return ::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0;
}

AsideKind KeepAside(const std::string& From, const std::string& To) {
    if (::link(From.c_str(), To.c_str()) == 0) {
        SyncFolder(To);
        return AsideKind::Linked;
    }
    if (errno == EEXIST || errno == ENOENT) return AsideKind::None;
    return RenameNoReplace(From, To) ? AsideKind::Moved : AsideKind::None;
}

} // namespace platform
