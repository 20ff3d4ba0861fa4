#include "platform/ChildProcess.h"

#include "platform/FileDescriptor.h"
#include "platform/Termination.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

constexpr int kPipeSize = 1 << 20;

// One end of a pipe, closed when it goes away.
using Fd = UniqueFd;

struct Pipe {
    Fd read, write;
};

Pipe MakePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    return {Fd(fds[0]), Fd(fds[1])};
}

// posix_spawn's file actions and attributes, released on every path.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
};

std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

ChildProcess::~ChildProcess() {
    Stop();
}

void ChildProcess::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

ChildProcess::Result ChildProcess::Run(const std::string& Program,
                                       const std::vector<std::string>& Args,
                                       const std::vector<std::string>& Env, std::string_view Input,
                                       const std::function<void(std::string_view)>& Output) {
    Stop();
    ThrowIfTerminating();
    Result result;
    Pipe in = MakePipe(), out = MakePipe(), err = MakePipe();

    SpawnSetup setup;
    posix_spawn_file_actions_adddup2(&setup.actions, in.read.get(), 0);
    posix_spawn_file_actions_adddup2(&setup.actions, out.write.get(), 1);
    posix_spawn_file_actions_adddup2(&setup.actions, err.write.get(), 2);
    // Whatever else is open in this process (sockets of transfers and of the
    // database client, the log file, lock files) stays out of the child,
    // including descriptors some library opened without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    if (!WorkDir.empty()) posix_spawn_file_actions_addchdir_np(&setup.actions, WorkDir.c_str());
    // The child starts with the default signal actions (SIGPIPE among them).
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&setup.attr, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&setup.attr, &none);
    posix_spawnattr_setflags(&setup.attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> args = Args;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        bool replaced = std::find(DropEnv.begin(), DropEnv.end(), name) != DropEnv.end();
        for (const std::string& mine : Env) {
            const auto eq = mine.find('=');
            if (entry.substr(0, eq + 1) == std::string_view(mine).substr(0, eq + 1))
                replaced = true;
        }
        if (!replaced) env.emplace_back(entry);
    }
    env.insert(env.end(), Env.begin(), Env.end());
    std::vector<char*> argv = Pointers(args), envp = Pointers(env);

    pid_t pid = -1;
    const int rc =
        ::posix_spawn(&pid, Program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
    if (rc != 0) {
        result.StartError = rc;
        return result;
    }
    pid_ = pid;
    in.read.Close();
    out.write.Close();
    err.write.Close();
    ::fcntl(in.write.get(), F_SETFL, O_NONBLOCK);
    // A larger pipe lets a fast producer write big chunks with fewer
    // switches between it and us (best effort: the system may refuse).
    ::fcntl(out.read.get(), F_SETPIPE_SZ, kPipeSize);

    std::size_t written = 0;
    if (Input.empty()) in.write.Close();
    std::vector<char> buffer(kPipeSize);
    // A termination request wakes the wait: the child is killed (by the
    // owner's Stop) and the run is told why.
    const int wakeFd = TerminationWakeFd();
    while (out.read.get() >= 0 || err.read.get() >= 0) {
        if (TerminationRequested()) {
            Stop();
            throw TerminationError();
        }
        std::array<pollfd, 4> fds{};
        nfds_t n = 0;
        int outIx = -1, errIx = -1, inIx = -1;
        if (out.read.get() >= 0) fds[outIx = n++] = {out.read.get(), POLLIN, 0};
        if (err.read.get() >= 0) fds[errIx = n++] = {err.read.get(), POLLIN, 0};
        if (in.write.get() >= 0) fds[inIx = n++] = {in.write.get(), POLLOUT, 0};
        if (wakeFd >= 0) fds[n++] = {wakeFd, POLLIN, 0};
        if (::poll(fds.data(), n, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        }
        if (inIx >= 0 && fds[inIx].revents) {
            // A child that never reads its input closes the pipe: that is
            // not an error (MSG_NOSIGNAL does not exist for pipes, hence
            // the ignored SIGPIPE around the write).
            sigset_t pipeSet, old;
            sigemptyset(&pipeSet);
            sigaddset(&pipeSet, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
            const ssize_t w =
                ::write(in.write.get(), Input.data() + written, Input.size() - written);
            if (w < 0 && errno == EPIPE) {
                // Drop the pending SIGPIPE so it is not delivered later.
                timespec zero{};
                sigtimedwait(&pipeSet, nullptr, &zero);
            }
            pthread_sigmask(SIG_SETMASK, &old, nullptr);
            if (w > 0) written += static_cast<std::size_t>(w);
            if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == Input.size())
                in.write.Close();
        }
        if (outIx >= 0 && fds[outIx].revents) {
            const ssize_t r = ::read(out.read.get(), buffer.data(), buffer.size());
            if (r > 0)
                Output(std::string_view(buffer.data(), static_cast<std::size_t>(r)));
            else if (r == 0 || (errno != EINTR && errno != EAGAIN))
                out.read.Close();
        }
        if (errIx >= 0 && fds[errIx].revents) {
            const ssize_t r = ::read(err.read.get(), buffer.data(), buffer.size());
            if (r > 0)
                result.Error.append(buffer.data(), static_cast<std::size_t>(r));
            else if (r == 0 || (errno != EINTR && errno != EAGAIN))
                err.read.Close();
        }
    }
    in.write.Close();
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    // A child that ended because the whole service is being stopped (its
    // group got the signal too) did not fail by itself.
    ThrowIfTerminating();
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void CloseOnExecAll() {
    if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
    // A kernel without close_range: one descriptor at a time.
    const long max = ::sysconf(_SC_OPEN_MAX);
    for (int fd = STDERR_FILENO + 1; fd < (max > 0 ? max : 1024); ++fd) {
        const int flags = ::fcntl(fd, F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC)) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
}

std::string FindProgram(const std::string& Name) {
    if (Name.find('/') != std::string::npos) return Name;
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!folders.empty()) {
        const auto colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty()) continue; // an empty entry would mean the working folder
        const std::string candidate = folder + "/" + Name;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

} // namespace platform
