#pragma once

// Descriptors a program may hold open without close-on-exec while it starts a
// child (what a library opens carelessly): a file, both ends of a pipe and a
// listening TCP socket on loopback. A child must see none of them.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

class LeakyDescriptors {
public:
    LeakyDescriptors() {
        fds_.push_back(::open("/dev/null", O_RDONLY));
        int pipe[2];
        if (::pipe(pipe) == 0) fds_.insert(fds_.end(), {pipe[0], pipe[1]});
        const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (sock >= 0 && ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            ::listen(sock, 1);
        fds_.push_back(sock);
    }
    ~LeakyDescriptors() {
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    LeakyDescriptors(const LeakyDescriptors&) = delete;
    LeakyDescriptors& operator=(const LeakyDescriptors&) = delete;

    bool Open() const {
        for (int fd : fds_)
            if (fd < 0) return false;
        return fds_.size() == 4;
    }

private:
    std::vector<int> fds_;
};

// A shell command that prints the descriptors open in the shell, one a line.
// It must not be the shell's last command: then the shell runs it as a child
// of its own, and the listing's own descriptor is not in what it lists.
inline constexpr char kListOwnDescriptors[] = "ls /proc/$$/fd";
