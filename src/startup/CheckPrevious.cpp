#include "startup/CheckPrevious.h"

#include "startup/CmdLine.h"
#include "startup/InstanceChannel.h"
#include "startup/RuntimeDir.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QSharedMemory>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace startup {

namespace {

// Longest path of the local socket (the system limit is 107 bytes).
constexpr size_t kMaxSocketPath = 100;
// Slots probed at most when the record's count is out of range.
constexpr int kMaxSlots = 1024;
// How long the instance guard may stay locked by another process, and how
// often it is tried meanwhile.
constexpr int kGuardWaitMs = 10000;
constexpr unsigned long kGuardPollMs = 20;

// Owns a file descriptor opened on a lock file.
class LockFd {
public:
    LockFd() = default;
    explicit LockFd(int fd) : fd_(fd) {}
    ~LockFd() { Reset(); }
    LockFd(LockFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    LockFd& operator=(LockFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Opens (creating when missing) a lock file for reading; flock needs no more.
// A file that is not this user's own regular file is refused: whoever else
// made it could hold its lock and keep every instance out.
LockFd OpenLockFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT)
        fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::runtime_error("Cannot open " + path + ": " + std::strerror(errno));
    LockFd lock(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw std::runtime_error("Cannot examine " + path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw std::runtime_error("The instance file " + path + " is not a regular file");
    if (st.st_uid != ::geteuid())
        throw std::runtime_error("The instance file " + path + " belongs to another user (" +
                                 std::to_string(st.st_uid) + ")");
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw std::runtime_error("The instance file " + path + " may be written by other users");
    return lock;
}

int Flock(int fd, int operation) {
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// Serialises the checks of all instances of one executable. An instance
// holds the guard for a moment only; one that is held far longer belongs to
// a process that is stuck, and waiting for it would hang this one too.
class GuardLock {
public:
    explicit GuardLock(const std::string& ExePath)
        : fd_(OpenLockFile(InstanceFileBase(ExePath) + ".lock")) {
        const QDeadlineTimer deadline(kGuardWaitMs);
        while (Flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK)
                throw std::runtime_error(std::string("Cannot lock the instance guard: ") +
                                         std::strerror(errno));
            if (deadline.hasExpired())
                throw std::runtime_error("The instance guard " + InstanceFileBase(ExePath) +
                                         ".lock stays locked by another process");
            QThread::msleep(kGuardPollMs);
        }
    }

private:
    LockFd fd_;
};

std::string SlotPath(const std::string& ExePath, int slot) {
    return InstanceFileBase(ExePath) + ".slot" + std::to_string(slot);
}

// Number of slots 0..Limit-1 held by running instances.
int LiveSlots(const std::string& ExePath, int Limit) {
    int live = 0;
    for (int slot = 0; slot < Limit; ++slot) {
        LockFd fd = OpenLockFile(SlotPath(ExePath, slot));
        if (Flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ++live;
    }
    return live;
}

// Takes the first free slot; its descriptor stays open (and locked) until the
// instance ends.
LockFd TakeSlot(const std::string& ExePath) {
    for (int slot = 0; slot < kMaxSlots; ++slot) {
        LockFd fd = OpenLockFile(SlotPath(ExePath, slot));
        if (Flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return fd;
    }
    throw std::runtime_error("No free instance slot");
}

int ProbeLimit(const TInstanceRecord& record, int MaxInstances) {
    const int count = record.Count > 0 && record.Count < kMaxSlots ? record.Count : 0;
    return std::max({count, MaxInstances, 1}) + 1;
}

// The instance record of ExePath. Its key file lives in the private runtime
// folder, not in the system's temporary folder where Qt puts it by default.
std::unique_ptr<QSharedMemory> OpenSection(const std::string& ExePath) {
    auto section = std::make_unique<QSharedMemory>();
    section->setNativeKey(QString::fromStdString(InstanceFileBase(ExePath) + ".record"));
    return section;
}

TInstanceRecord* Record(QSharedMemory& section) {
    return static_cast<TInstanceRecord*>(section.data());
}

std::unique_ptr<TInstanceGuard>& ProcessGuard() {
    static std::unique_ptr<TInstanceGuard> guard;
    return guard;
}

} // namespace

std::string InstanceSectionName(const std::string& ExePath) {
    std::string name;
    for (char c : ExePath)
        if (c != '/' && c != '\\') name += c;
    return name;
}

std::string InstanceFileBase(const std::string& ExePath) {
    const std::string folder = PrivateRuntimeFolder() + "/";
    const std::string name = InstanceSectionName(ExePath);
    // The socket path has a length limit; the lock files add their suffix
    // to the same base.
    if (folder.size() + name.size() <= kMaxSocketPath) return folder + name;
    // Too long: the end of the name and a hash of all of it.
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(name), QCryptographicHash::Sha1).toHex();
    const std::string tail = name.size() > 16 ? name.substr(name.size() - 16) : name;
    return folder + tail + "-" + hash.left(16).toStdString();
}

std::string InstanceChannelName(const std::string& ExePath) {
    return InstanceFileBase(ExePath);
}

TInstanceGuard::TInstanceGuard(std::string ExePath) : exePath_(std::move(ExePath)) {}

TInstanceGuard::~TInstanceGuard() {
    Release();
}

bool TInstanceGuard::Check(std::int32_t Handle, int MaxInstances, bool Quit) {
    bool result = true;
    GuardLock guard(exePath_);
    auto section = OpenSection(exePath_);
    if (section->create(sizeof(TInstanceRecord))) {
        // New section: the first instance, unless this is only a "quit" request.
        if (!Quit) {
            LockFd slot = TakeSlot(exePath_);
            *Record(*section) = TInstanceRecord{Handle, 1};
            slotFd_ = slot.release();
            section_ = std::move(section);
            result = false;
        }
        return result;
    }
    if (section->error() != QSharedMemory::AlreadyExists)
        throw std::runtime_error("Cannot create the instance record: " +
                                 section->errorString().toStdString());
    // A record that cannot be used is not "another instance in charge":
    // ending quietly would let whoever made it keep every run out. (A fresh
    // object attaches: the one whose creation failed keeps a stale state.)
    section = OpenSection(exePath_);
    if (!section->attach())
        throw std::runtime_error("Cannot use the instance record: " +
                                 section->errorString().toStdString());
    if (section->size() < static_cast<qsizetype>(sizeof(TInstanceRecord)))
        throw std::runtime_error("The instance record has a wrong size");
    TInstanceRecord* record = Record(*section);
    record->Count = LiveSlots(exePath_, ProbeLimit(*record, MaxInstances));
    // The record of instances that all died: a "quit" request finds nothing
    // running, as with a new section.
    if (Quit && record->Count == 0) return result;
    if (MaxInstances > record->Count) {
        LockFd slot = TakeSlot(exePath_);
        record->Handle = Handle;
        ++record->Count;
        slotFd_ = slot.release();
        section_ = std::move(section);
        result = false;
    } else {
        decrementOnExit_ = false;
        SendInstanceMessage(InstanceChannelName(exePath_), WM_INSTANCE_MESSAGE, Quit ? 1 : 0, 0);
    }
    return result;
}

void TInstanceGuard::Release() {
    if (!Admitted()) return;
    LockFd slot(slotFd_);
    slotFd_ = -1;
    try {
        if (decrementOnExit_ && section_) {
            // Under the guard, so that a starting instance never finds the
            // record half gone.
            GuardLock guard(exePath_);
            TInstanceRecord* record = Record(*section_);
            slot.Reset();
            record->Count = LiveSlots(exePath_, ProbeLimit(*record, 1));
            section_.reset();
        }
    } catch (const std::exception&) {
        // The slot's lock goes with its descriptor; the count is recomputed
        // by the next start anyway.
    }
    section_.reset();
}

bool TInstanceGuard::ReadRecord(const std::string& ExePath, TInstanceRecord& Record) {
    GuardLock guard(ExePath);
    const std::unique_ptr<QSharedMemory> section = OpenSection(ExePath);
    if (!section->attach(QSharedMemory::ReadOnly)) return false;
    Record = *static_cast<const TInstanceRecord*>(section->constData());
    Record.Count = LiveSlots(ExePath, ProbeLimit(Record, 1));
    return true;
}

bool CheckPreviousInstance(std::int32_t Handle, int MaxInstances) {
    const bool quit = FindCmdLineParam("quit", "", true);
    ProcessGuard() = std::make_unique<TInstanceGuard>(ParamStr(0));
    return ProcessGuard()->Check(Handle, MaxInstances, quit);
}

void FinalizeCheckPrevious() {
    ProcessGuard().reset();
}

} // namespace startup
