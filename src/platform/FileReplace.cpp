/*
 * Replaces files by way of a temporary file in the same folder. Both writers fill a TempFile and
 * hand it to PutInPlace, which sets the mode, flushes, closes and renames, in that order; a
 * failure before the rename throws, and the TempFile destructor then removes the leftover. The
 * remaining functions read a file's mode and give a file another name without overwriting.
 */
#include "platform/FileReplace.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
        // The same folder means the same file system in the usual case, which rename needs. A
        // target "a/b.txt" gives "a/.b.txt.new-" and six characters filled in by mkostemp.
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
        // Cleared first, so the destructor does not close the descriptor again when this throws.
        fd_ = -1;
        if (::close(fd) != 0) Fail(Target, "cannot write");
    }
    void Keep() { kept_ = true; }

    // Reads errno, so it has to be called right after the call that failed.
    [[noreturn]] static void Fail(const std::string& Target, const char* What) {
        throw std::runtime_error(std::string(What) + " " + Target + ": " + std::strerror(errno));
    }

private:
    std::string path_;
    int fd_ = -1;
    bool kept_ = false;
};

// Flushes the folder entry, so that a rename or link survives a power failure. Errors are ignored,
// as the file already has its new name by then.
void SyncFolder(const std::string& Path) {
    const auto slash = Path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : Path.substr(0, slash + 1);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Gives the written temporary file its mode, flushes it and renames it over Path.
void PutInPlace(TempFile& Temp, const std::string& Path, mode_t Mode) {
    // mkostemp creates the file for its owner only; fchmod sets the wanted bits without regard to
    // the umask.
    if (::fchmod(Temp.fd(), Mode & 07777) != 0) TempFile::Fail(Path, "cannot set the mode of");
    // Flushed before the rename, or a crash could leave the new name on a file whose content never
    // reached the disk.
    if (::fsync(Temp.fd()) != 0) TempFile::Fail(Path, "cannot flush");
    // A close can still report a write error, so it comes while the old file is untouched.
    Temp.Close(Path);
    if (::rename(Temp.path().c_str(), Path.c_str()) != 0)
        TempFile::Fail(Path, "cannot put the new file in place as");
    // The temporary name is gone after the rename, so the destructor has nothing to remove.
    Temp.Keep();
    SyncFolder(Path);
}

void WriteAllOrFail(int Fd, std::string_view Data, const std::string& Path) {
    if (!WriteAll(Fd, Data)) TempFile::Fail(Path, "cannot write");
}

} // namespace

void WriteFileReplacing(const std::string& Path, std::string_view Data, mode_t Mode) {
    TempFile temp(Path);
    WriteAllOrFail(temp.fd(), Data, Path);
    PutInPlace(temp, Path, Mode);
}

void CopyFileReplacing(const std::string& Path, const std::string& Source, mode_t Mode) {
    const UniqueFd source(::open(Source.c_str(), O_RDONLY | O_CLOEXEC));
    const int in = source.get();
    if (in < 0) throw std::runtime_error("cannot read " + Source + ": " + std::strerror(errno));
    TempFile temp(Path);
    // The kernel copies where it can; a file system that cannot goes
    // through a buffer, a piece at a time.
    bool kernel = true;
    std::vector<char> buffer;
    for (;;) {
        if (kernel) {
            // With null offsets both descriptors move their own positions on, so after a switch to
            // the buffer, read and write continue where the kernel stopped.
            const ssize_t n = ::copy_file_range(in, nullptr, temp.fd(), nullptr, 1 << 30, 0);
            if (n > 0) continue;
            if (n == 0) break;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
                TempFile::Fail(Path, "cannot write");
            kernel = false;
            buffer.resize(1 << 20);
        }
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("cannot read " + Source + ": " + std::strerror(errno));
        if (n == 0) break;
        WriteAllOrFail(temp.fd(), std::string_view(buffer.data(), static_cast<std::size_t>(n)),
                       Path);
    }
    PutInPlace(temp, Path, Mode);
}

std::optional<mode_t> FileMode(const std::string& Path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file gives the mode of that file; a
    // folder gives nothing.
    if (::stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st.st_mode & 07777;
}

bool RenameNoReplace(const std::string& From, const std::string& To) {
    // The kernel tests for To and renames in one step, so a file that appears in between is not
    // overwritten.
    return ::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0;
}

AsideKind KeepAside(const std::string& From, const std::string& To) {
    if (::link(From.c_str(), To.c_str()) == 0) {
        SyncFolder(To);
        return AsideKind::Linked;
    }
    // With To taken or From missing, a rename could not help either. Other errors, such as a file
    // system without hard links, lead to the rename.
    if (errno == EEXIST || errno == ENOENT) return AsideKind::None;
    return RenameNoReplace(From, To) ? AsideKind::Moved : AsideKind::None;
}

} // namespace platform
