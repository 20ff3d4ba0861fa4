#pragma once

// Single instance per executable path. The instance record lives in named
// shared memory (name: the executable's full path without its slashes), so two
// copies of the program in different folders do not see each other. Every
// admitted instance also holds a lock on a slot file for as long as it runs;
// the kernel drops that lock when the process ends in any way, so an instance
// that was killed is never counted again: the record's Count is recomputed
// from the held slots before each admission.
//
// The lock and slot files, the record's key file and the come-to-the-front
// socket live in the private runtime folder of the user (RuntimeDir.h), and
// a file there that is not the user's own is refused: nobody else can hold
// them to keep the updater out. A record or slot that cannot be used is an
// error (std::runtime_error), never taken for another instance in charge.

#include <cstdint>
#include <memory>
#include <string>

class QSharedMemory;

namespace startup {

struct TInstanceRecord {
    std::int32_t Handle; // process id of the instance admitted last
    std::int32_t Count;  // number of running instances
};
static_assert(sizeof(TInstanceRecord) == 8);

// Shared memory name of an executable: its path without "/" (and "\").
std::string InstanceSectionName(const std::string& ExePath);
// Path of the runtime files of ExePath's instances without their suffix:
// the private runtime folder and the section name (shortened with a hash
// when the socket path would be too long). The guard's lock file adds
// ".lock", the slot files ".slot" and their number, the record's key file
// ".record". Throws std::runtime_error when no private folder can be used.
std::string InstanceFileBase(const std::string& ExePath);
// Path of the local socket on which the admitted instance listens for the
// come-to-the-front message: the base itself.
std::string InstanceChannelName(const std::string& ExePath);

class TInstanceGuard {
public:
    explicit TInstanceGuard(std::string ExePath);
    ~TInstanceGuard(); // Release()
    TInstanceGuard(const TInstanceGuard&) = delete;
    TInstanceGuard& operator=(const TInstanceGuard&) = delete;

    // True: another instance is in charge (it was sent message 1033 with
    // wParam 1 when Quit, else 0) or, with Quit and nothing running, there is
    // nothing to do; this process must end. False: this process runs.
    // Throws std::runtime_error when the shared memory cannot be created.
    bool Check(std::int32_t Handle, int MaxInstances, bool Quit);
    // Gives up this instance's place (decrements Count when admitted).
    void Release();

    bool Admitted() const { return slotFd_ >= 0; }
    bool DecrementOnExit() const { return decrementOnExit_; }
    const std::string& ExePath() const { return exePath_; }

    // The current record, with Count recomputed from the live instances;
    // nothing when no instance has the section.
    static bool ReadRecord(const std::string& ExePath, TInstanceRecord& Record);

private:
    std::string exePath_;
    std::unique_ptr<QSharedMemory> section_;
    int slotFd_ = -1;
    bool decrementOnExit_ = true;
};

// The process-wide check of the running executable (command-line element 0,
// "quit" from the command line).
bool CheckPreviousInstance(std::int32_t Handle, int MaxInstances);
// Process exit: releases the slot of the process-wide check.
void FinalizeCheckPrevious();

} // namespace startup
