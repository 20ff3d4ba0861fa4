#pragma once

// A file descriptor with an owner, and writing a whole buffer to one.

#include <string_view>

namespace platform {

// Owns a file descriptor (-1: none) and closes it when it goes away.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int Fd) : fd_(Fd) {}
    ~UniqueFd() { Close(); }
    UniqueFd(UniqueFd&& Other) noexcept : fd_(Other.fd_) { Other.fd_ = -1; }
    UniqueFd& operator=(UniqueFd&& Other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    // Closes now; whether the close succeeded (true when there was none).
    bool Close();

private:
    int fd_ = -1;
};

// Writes all of Data to Fd at its position, going on after interruptions;
// false with errno set when a write fails (ENOSPC for one that writes
// nothing).
bool WriteAll(int Fd, std::string_view Data);

} // namespace platform
