#pragma once

// The stand-in update server (tools/vx-update-server) for tests: started on a
// free port of 127.0.0.1 with a data folder, stopped (SIGTERM) when the object
// goes. Its request log is read back as entries.
//
//   UpdateServer server(dataDir);                  // or {dataDir, {"--status", "/x=500"}}
//   platform::HttpGet(server.Url() + "scripts/updatexmldata.php");
//   server.Requests()[0].query["serverclsid"];
//
// A test program that uses it needs the tool built first:
//   add_dependencies(<tests> vx-update-server)

#include "platform/JsonString.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

class UpdateServer {
public:
    // One line of the request log.
    struct Request {
        std::string method;
        std::string path;
        std::map<std::string, std::string> query;
        std::map<std::string, std::string> form;
        std::string user_agent;
        std::string range; // the Range header, when the request had one
    };

    // The program as built: $RENOVAL_BINARY_DIR/tools/vx-update-server/vx-update-server.
    static std::string Program() {
        return std::string(RENOVAL_BINARY_DIR) + "/tools/vx-update-server/vx-update-server";
    }

    // Starts the server on DataDir; Extra are more options (--status, --drop).
    explicit UpdateServer(const std::string& DataDir, std::vector<std::string> Extra = {}) {
        // The request log lives beside, not inside, the served folder.
        std::string pattern = "/tmp/vx-update-server-requests-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) throw std::runtime_error("cannot make the request log");
        ::close(fd);
        log_ = pattern;
        std::vector<std::string> args = {Program(), "--data",        DataDir, "--port",
                                         "0",       "--request-log", log_};
        args.insert(args.end(), Extra.begin(), Extra.end());
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        if (rc != 0) {
            ::close(out[0]);
            throw std::runtime_error("cannot start " + Program());
        }
        // The first line names the port: "listening on http://127.0.0.1:PORT/".
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (line.find('\n') == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        const std::string prefix = "listening on http://127.0.0.1:";
        if (line.rfind(prefix, 0) != 0) {
            Stop();
            ::unlink(log_.c_str());
            throw std::runtime_error("the update server did not start: " + line);
        }
        port_ = std::atoi(line.c_str() + prefix.size());
    }

    ~UpdateServer() {
        Stop();
        ::unlink(log_.c_str());
    }
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    int Port() const { return port_; }
    // "http://127.0.0.1:PORT/", the base address of the settings.
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    // Ends the server (SIGTERM) and returns its exit status (-1: killed or not running).
    int Stop() {
        if (pid_ <= 0) return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The requests so far, in order.
    std::vector<Request> Requests() const {
        std::vector<Request> requests;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) requests.push_back(ParseRequest(line));
        return requests;
    }

    // The requests of one path ("/scripts/sendmail.php").
    std::vector<Request> RequestsOf(const std::string& Path) const {
        std::vector<Request> found;
        for (Request& r : Requests())
            if (r.path == Path) found.push_back(std::move(r));
        return found;
    }

    const std::string& RequestLogPath() const { return log_; }

    // A line of the request log: an object of strings and objects of strings.
    static Request ParseRequest(const std::string& Line) {
        std::size_t at = 0;
        Request r;
        Expect(Line, at, '{');
        while (Peek(Line, at) != '}') {
            const std::string key = String(Line, at);
            Expect(Line, at, ':');
            if (Peek(Line, at) == '{') {
                std::map<std::string, std::string> object;
                Expect(Line, at, '{');
                while (Peek(Line, at) != '}') {
                    const std::string name = String(Line, at);
                    Expect(Line, at, ':');
                    object[name] = String(Line, at);
                    if (Peek(Line, at) == ',') ++at;
                }
                Expect(Line, at, '}');
                (key == "query" ? r.query : r.form) = std::move(object);
            } else {
                const std::string value = String(Line, at);
                if (key == "method") r.method = value;
                if (key == "path") r.path = value;
                if (key == "user_agent") r.user_agent = value;
                if (key == "range") r.range = value;
            }
            if (Peek(Line, at) == ',') ++at;
        }
        return r;
    }

private:
    static char Peek(const std::string& S, std::size_t& At) {
        while (At < S.size() && S[At] == ' ')
            ++At;
        if (At >= S.size()) throw std::runtime_error("request log line ends early: " + S);
        return S[At];
    }
    static void Expect(const std::string& S, std::size_t& At, char C) {
        if (Peek(S, At) != C) throw std::runtime_error("bad request log line: " + S);
        ++At;
    }
    static std::string String(const std::string& S, std::size_t& At) {
        Peek(S, At);
        const auto text = platform::ReadJsonString(S, At);
        if (!text) throw std::runtime_error("request log line has a bad string: " + S);
        return *text;
    }

    pid_t pid_ = -1;
    int port_ = 0;
    std::string log_;
};
