#pragma once

// Runs a shell command line, as the vx-publish tests run the program.

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct Result {
    int code;
    std::string out;
};

// Its exit code and standard output (standard error goes along).
inline Result Shell(const std::string& Command) {
    Result result{-1, {}};
    FILE* pipe = ::popen((Command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
