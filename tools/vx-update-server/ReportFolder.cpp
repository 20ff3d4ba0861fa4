/*
 * Turns a matching request into one JSON file, in a folder that may already hold files of an
 * earlier run. Keep picks the kind by method and path, builds the line before taking the lock,
 * then claims a number, writes a dot-named part file and links it to its final name. The lock
 * covers the counter and the file work, so requests handled at the same time cannot share a
 * number.
 */
#include "ReportFolder.h"

#include "platform/FileDescriptor.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace vxserver {

namespace {

const char* KindOf(const LoggedRequest& Request) {
    if (Request.Method == "POST" && Request.Path == "/scripts/sendmail.php") return "report";
    if (Request.Method == "GET" && Request.Path == "/update/logging.php") return "log";
    if (Request.Method == "POST" && Request.Path == "/scripts/serverinfo.php") return "notice";
    return nullptr;
}

} // namespace

ReportFolder::ReportFolder(std::filesystem::path Folder) : Folder_(std::move(Folder)) {}

void ReportFolder::Keep(const LoggedRequest& Request) {
    const char* kind = KindOf(Request);
    if (!IsOn() || !kind) return;
    const std::string line = RequestJson(Request) + "\n";
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::lock_guard<std::mutex> lock(Mutex_);
    // The next free number: a folder may hold the files of an earlier run.
    for (int tries = 0; tries < 1000000; ++tries) {
        char name[96];
        // Next_ advances on every attempt, so a name that is taken moves on to the next number:
        // after 000001 comes 000002 under the same stamp.
        std::snprintf(name, sizeof name, "%s-%06lu-%s.json", stamp, Next_++, kind);
        const std::filesystem::path file = Folder_ / name;
        const std::filesystem::path part = Folder_ / (std::string(".") + name + ".part");
        const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            std::fprintf(stderr, "vx-update-server: cannot keep a %s in %s\n", kind,
                         Folder_.c_str());
            return;
        }
        const bool written = platform::WriteAll(fd, line);
        ::close(fd);
        // link() refuses an existing name, so nothing kept is overwritten.
        if (written && ::link(part.c_str(), file.c_str()) == 0) {
            ::unlink(part.c_str());
            return;
        }
        // Saved first, because unlink may change errno; after a complete write, EEXIST means the
        // final name is taken and the loop tries another number.
        const int error = errno;
        ::unlink(part.c_str());
        if (written && error == EEXIST) continue;
        std::fprintf(stderr, "vx-update-server: cannot keep a %s in %s\n", kind, Folder_.c_str());
        return;
    }
}

} // namespace vxserver
