// vx-update-server: a stand-in for the maker's update server on 127.0.0.1,
// for tests and the demo. It serves the update list and the packages of a
// folder, takes the notifications, remote log lines and error reports, and
// records every request.
#include "RequestLog.h"
#include "StandInServer.h"

#include <CLI/CLI.hpp>
#include <httplib.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Help text of the command line. It repeats formats made elsewhere: the listening line printed in
// main, the keys written by RequestJson and the file names built by ReportFolder::Keep, so a
// change to one of them needs a change here too.
constexpr char kDescription[] =
    "A stand-in for the update server, on 127.0.0.1.\n"
    "\n"
    "Routes:\n"
    "  POST /scripts/serverinfo.php     notification of the installation; answers OK\n"
    "  GET  /scripts/updatexmldata.php  UPDATE.XML of the data folder (404 without one)\n"
    "  GET  /update/logging.php         one remote log line (?log=...); answers OK\n"
    "  POST /scripts/sendmail.php       an error report (to, subject, body); answers OK\n"
    "  GET  /<path>                     the file of the data folder at <path>; never a\n"
    "                                   file outside it (404)\n"
    "\n"
    "The first line on standard output is \"listening on http://127.0.0.1:PORT/\".\n"
    "With --request-log every request is appended to FILE as one JSON object per\n"
    "line with the keys \"method\", \"path\", \"query\" (decoded parameters), \"form\"\n"
    "(decoded form fields), \"user_agent\" and, when the request has one, \"range\"\n"
    "(its Range header); texts that are not UTF-8 are read as code page 1251.\n"
    "With --reports every error report, remote log line and notification is also\n"
    "kept in DIR as a file of its own (its request-log line), named\n"
    "YYYYMMDD-HHMMSS-NNNNNN-{report,log,notice}.json; vx-publish reports DIR\n"
    "summarises them.\n"
    "Range requests of files are answered with 206 and Content-Range. SIGTERM or\n"
    "SIGINT end the server cleanly (exit status 0).";

// Splits "PATH=NUMBER"; false when it is not of that form.
bool SplitRule(const std::string& Rule, std::string& Path, long long& Number) {
    // The last equals sign splits the rule, so a path may hold one itself: "/a=b=404" gives "/a=b"
    // and 404. An empty path or an empty number is refused.
    const std::size_t eq = Rule.rfind('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == Rule.size()) return false;
    Path = vxserver::NormalizePath(Rule.substr(0, eq));
    try {
        std::size_t used = 0;
        Number = std::stoll(Rule.substr(eq + 1), &used);
        // stoll stops at the first character that does not belong to the number, so the length
        // check refuses "12x"; text without a number or out of range throws and ends in false as
        // well. Path is already set by then, so callers must use the results only when true is
        // returned.
        return used == Rule.size() - eq - 1 && Number >= 0;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// Checks the rules and opens the log before binding the port, so bad input ends the program before
// it listens. A malformed rule returns 2; a log that cannot be opened or a port that cannot be
// bound returns 1.
int main(int argc, char** argv) {
    CLI::App app{kDescription, "vx-update-server"};
    std::string dataDir;
    int port = 0;
    std::string requestLog;
    std::string reportsDir;
    std::vector<std::string> statusRules;
    std::vector<std::string> dropRules;
    long long rate = 0;
    app.add_option("--data", dataDir, "Folder with UPDATE.XML and the packages")
        ->required()
        ->check(CLI::ExistingDirectory);
    app.add_option("--port", port, "Port on 127.0.0.1; 0 or none: any free port")
        ->check(CLI::Range(0, 65535));
    app.add_option("--request-log", requestLog, "Append every request to FILE (JSON lines)");
    app.add_option("--reports", reportsDir,
                   "Keep every report, log line and notification in DIR, one file each")
        ->check(CLI::ExistingDirectory);
    app.add_option("--status", statusRules,
                   "PATH=CODE: answer PATH with the HTTP status CODE (repeatable)");
    app.add_option("--drop", dropRules,
                   "PATH=BYTES[,TIMES]: in the first TIMES transfers of PATH (default 1) send "
                   "only BYTES of the body, then drop the connection (repeatable)");
    app.add_option("--rate", rate,
                   "KBPS: send every body at most this many KB (1024 bytes) a "
                   "second; 0 or none: no limit")
        ->check(CLI::Range(0LL, 1LL << 30));
    CLI11_PARSE(app, argc, argv);

    vxserver::ServerConfig config;
    config.DataDir = dataDir;
    for (const std::string& rule : statusRules) {
        std::string path;
        long long code = 0;
        if (!SplitRule(rule, path, code) || code < 100 || code > 599) {
            std::fprintf(stderr, "vx-update-server: --status %s: expected PATH=CODE (100-599)\n",
                         rule.c_str());
            return 2;
        }
        config.Statuses[path] = static_cast<int>(code);
    }
    for (const std::string& rule : dropRules) {
        std::string path;
        long long bytes = 0, times = 1;
        // "PATH=BYTES,TIMES": the count after the last comma, when there is one.
        std::string head = rule;
        const std::size_t comma = rule.rfind(',');
        const std::size_t eq = rule.rfind('=');
        bool ok = true;
        // Only a comma after the last equals sign starts a count, so a comma in the path stays
        // there. "/a.7z=1000,3" gives the head "/a.7z=1000" and the count 3.
        if (comma != std::string::npos && eq != std::string::npos && comma > eq) {
            head = rule.substr(0, comma);
            // The made-up "x=" lets SplitRule parse the bare count; the path it stores is
            // overwritten by the call for the head.
            ok = SplitRule("x=" + rule.substr(comma + 1), path, times) && times >= 1 &&
                 times <= 1000000;
        }
        if (!ok || !SplitRule(head, path, bytes)) {
            std::fprintf(stderr, "vx-update-server: --drop %s: expected PATH=BYTES[,TIMES]\n",
                         rule.c_str());
            return 2;
        }
        config.Drops[path] = {static_cast<std::size_t>(bytes), static_cast<int>(times)};
    }
    // Kilobytes to bytes: 50 becomes 51200, and 0 stays 0, meaning no limit.
    config.RateBytesPerSecond = static_cast<std::size_t>(rate) * 1024;
    vxserver::RequestLog log(requestLog);
    if (!requestLog.empty() && !log.IsOpen()) {
        std::fprintf(stderr, "vx-update-server: cannot write the request log %s\n",
                     requestLog.c_str());
        return 1;
    }

    // The termination signals are taken by one thread; every other thread
    // (the server's workers included) has them blocked.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    // Must come before a thread is started, since new threads inherit the mask; a thread with
    // SIGTERM unblocked could take it and end the process by the default action instead of a clean
    // stop.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    httplib::Server server;
    vxserver::ReportFolder reports(reportsDir);
    // The handlers keep references to config, log and reports, so these must stay alive until the
    // listen call has returned.
    vxserver::InstallRoutes(server, config, log, reports);
    int bound = port;
    if (port == 0)
        bound = server.bind_to_any_port("127.0.0.1");
    else if (!server.bind_to_port("127.0.0.1", port))
        bound = -1;
    if (bound <= 0) {
        std::fprintf(stderr, "vx-update-server: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("listening on http://127.0.0.1:%d/\n", bound);
    // Flushed at once, because output to a pipe is fully buffered and a program waiting for the
    // port would otherwise not see the line while the server runs.
    std::fflush(stdout);

    std::atomic<bool> signalled{false};
    std::thread waiter([&server, &signals, &signalled] {
        int signal = 0;
        sigwait(&signals, &signal);
        // Set before stop, so main sees it once the listen call returns and does not send a second
        // signal.
        signalled = true;
        server.stop();
    });
    server.listen_after_bind();
    // Ended by something else than a signal: wake the waiting thread.
    if (!signalled) pthread_kill(waiter.native_handle(), SIGTERM);
    // The thread uses locals of main by reference, so it has to end before they go; destroying it
    // unjoined would terminate the program.
    waiter.join();
    return 0;
}
