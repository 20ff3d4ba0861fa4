// Firebird test environment: temporary folders for test databases, the
// embedded engine's lock folder, and the loopback server's settings.
// Header-only so that every test program can include it.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fbtest {

// The embedded engine keeps lock files in a folder that the current user
// must be able to write; a developer's account usually cannot write the
// system's /tmp/firebird, so each user gets a folder of its own.
inline void UseOwnLockFolder() {
    if (std::getenv("FIREBIRD_LOCK")) return;
    const std::string dir = "/tmp/renoval-fb-lock-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    setenv("FIREBIRD_LOCK", dir.c_str(), 0);
}

// A fresh folder removed with everything in it at the end of the test. For
// databases the server creates, the folder is given to the firebird user.
class TempFolder {
public:
    explicit TempFolder(bool forServer = false) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/renoval-fb-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
        if (forServer) {
            const passwd* fb = getpwnam("firebird");
            if (!(fb && getuid() == 0 && chown(FPath.c_str(), fb->pw_uid, fb->pw_gid) == 0)) {
                chmod(FPath.c_str(), 0777);
            }
        }
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return FPath; }
    std::string File(const std::string& name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

// SYSDBA password of the test server: RENOVAL_TEST_FB_PASSWORD, else the
// value in tests/data/firebird/server.env (shared with scripts/firebird-server).
inline std::string ServerPassword() {
    if (const char* env = std::getenv("RENOVAL_TEST_FB_PASSWORD"); env && *env) return env;
    std::ifstream in(std::string(RENOVAL_TEST_DATA) + "/firebird/server.env");
    const std::string key = "RENOVAL_TEST_FB_PASSWORD=";
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
    }
    return {};
}

inline const char* ServerHost() {
    return "127.0.0.1";
}

// Continuous integration sets CI; there a missing server is a failure.
inline bool InContinuousIntegration() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::string(ci) != "false" && std::string(ci) != "0";
}

inline bool ServerListening() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(3050);
    inet_pton(AF_INET, ServerHost(), &address.sin_addr);
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

} // namespace fbtest

// Skips a test that needs the Firebird server when none listens on
// 127.0.0.1:3050, except under continuous integration, where it fails.
#define REQUIRE_FIREBIRD_SERVER()                                                                  \
    do {                                                                                           \
        if (!fbtest::ServerListening()) {                                                          \
            if (fbtest::InContinuousIntegration()) {                                               \
                FAIL() << "No Firebird server on 127.0.0.1:3050 (CI starts it with "               \
                          "scripts/firebird-server start).";                                       \
            }                                                                                      \
            GTEST_SKIP() << "No Firebird server on 127.0.0.1:3050; start it with "                 \
                            "scripts/firebird-server start.";                                      \
        }                                                                                          \
    } while (0)
