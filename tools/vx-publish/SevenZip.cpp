#include "SevenZip.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace publish {

namespace {

// A file descriptor that is closed with its owner.
class Fd {
public:
    Fd() = default;
    explicit Fd(int F) : fd_(F) {}
    Fd(Fd&& O) noexcept : fd_(std::exchange(O.fd_, -1)) {}
    Fd& operator=(Fd&& O) noexcept {
        if (this != &O) {
            Reset();
            fd_ = std::exchange(O.fd_, -1);
        }
        return *this;
    }
    ~Fd() { Reset(); }
    int Get() const { return fd_; }
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// posix_spawn's file actions, destroyed with their owner.
struct FileActions {
    posix_spawn_file_actions_t Actions;
    FileActions() { posix_spawn_file_actions_init(&Actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&Actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
};

// A started child that is waited for when its owner goes.
class Child {
public:
    explicit Child(pid_t Pid) : pid_(Pid) {}
    ~Child() {
        if (pid_ > 0) Wait();
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    // The exit code; -1 when the child ended by a signal.
    int Wait() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_;
};

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& Drop) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (std::find(Drop.begin(), Drop.end(), name) == Drop.end()) env.push_back(entry);
    }
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& Texts) {
    std::vector<char*> pointers;
    for (std::string& t : Texts)
        pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

// 7-Zip reads a name beginning with "@" as a list file; "./" keeps it a name.
std::string LiteralName(const std::string& Name) {
    return !Name.empty() && Name.front() == '@' ? "./" + Name : Name;
}

} // namespace

void MakeEncryptedArchive(const SevenZipRun& Run, const std::string& Archive,
                          const std::vector<std::string>& Files, const std::string& Password) {
    if (Password.empty()) throw std::runtime_error("the package password is empty");
    if (Password.find_first_of("\r\n") != std::string::npos)
        throw std::runtime_error("the package password must be one line");
    if (Files.empty()) throw std::runtime_error("no files for the package");
    const std::filesystem::path archive = std::filesystem::absolute(Archive);
    std::error_code ec;
    std::filesystem::remove(archive, ec); // 7-Zip would add to an existing archive

    // "-p" without a value makes 7-Zip read the password from standard input.
    std::vector<std::string> args = {"",   "a",     "-t7z",  "-mhe=on", "-p",
                                     "-y", "-bso0", "-bsp0", "--",      archive.string()};
    for (const std::string& f : Files)
        args.push_back(LiteralName(f));
    std::vector<std::string> env = ChildEnvironment(Run.DropEnv);
    std::vector<char*> envp = Pointers(env);

    for (const std::string& program : Run.Programs) {
        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
        Fd readEnd(pipeFds[0]), writeEnd(pipeFds[1]);
        FileActions actions;
        posix_spawn_file_actions_adddup2(&actions.Actions, readEnd.Get(), STDIN_FILENO);
        if (!Run.WorkDir.empty())
            posix_spawn_file_actions_addchdir_np(&actions.Actions, Run.WorkDir.c_str());
        args[0] = program;
        std::vector<char*> argv = Pointers(args);
        pid_t pid = 0;
        const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions.Actions, nullptr,
                                           argv.data(), envp.data());
        if (spawned == ENOENT) continue;
        if (spawned != 0)
            throw std::runtime_error(program + " cannot be started: " + std::strerror(spawned));
        Child child(pid);
        readEnd.Reset();
        // A child that ends early must not kill this process with SIGPIPE.
        struct sigaction ignore {
        }, old{};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &old);
        const std::string line = Password + "\n";
        ssize_t written = 0;
        for (std::size_t done = 0; done < line.size() && written >= 0; done += written)
            written = ::write(writeEnd.Get(), line.data() + done, line.size() - done);
        writeEnd.Reset();
        ::sigaction(SIGPIPE, &old, nullptr);
        const int code = child.Wait();
        if (code != 0)
            throw std::runtime_error(program + " failed with exit code " + std::to_string(code));
        return;
    }
    throw std::runtime_error("no 7-Zip program found (tried 7zz and 7z)");
}

} // namespace publish
