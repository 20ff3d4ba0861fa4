#pragma once

// An HTTP server on 127.0.0.1 (any free port) for the download tests: a
// package of a given size, the same body chunked, a connection dropped
// half-way, a server that stalls after the headers, a redirect, a body that
// never ends, one that drips a byte at a time, and 404 for everything else.
// It records the request headers of the last package fetch. Two more drop
// their first transfer half-way and then answer a Range request wrongly:
// "/norange.7z" with the whole body (200), "/badrange.7z" with a part that
// does not start where asked (206); the Range header of every request of
// theirs is recorded. Both send chunked bodies, so that the library's own
// Range handling stays out of the way.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A body of Size bytes that is not all one value.
inline std::string PackageBytes(std::size_t Size) {
    std::string body(Size, '\0');
    for (std::size_t i = 0; i < Size; ++i)
        body[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return body;
}

inline std::string Changed(std::string Body) {
    for (char& c : Body)
        c = static_cast<char>(c ^ 0x5A);
    return Body;
}

class LoopbackServer {
public:
    explicit LoopbackServer(std::size_t PackageSize = 256 * 1024)
        : package(PackageBytes(PackageSize)) {
        server.Get("/package.7z", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                userAgent = req.get_header_value("User-Agent");
                accept = req.get_header_value("Accept");
            }
            res.set_content(package, "application/octet-stream");
        });
        server.Get("/chunked.7z", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= package.size()) {
                        sink.done();
                        return true;
                    }
                    const std::size_t n = std::min<std::size_t>(8192, package.size() - offset);
                    sink.write(package.data() + offset, n);
                    return true;
                });
        });
        // Announces the whole package, sends half of it and hangs up.
        server.Get("/dropped.7z",
                   [this](const httplib::Request&, httplib::Response& res) { ServeHalf(res); });
        // The headers, then nothing until released.
        server.Get("/stalled.7z", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(package.size(), "application/octet-stream",
                                     [this](std::size_t, std::size_t, httplib::DataSink&) {
                                         std::unique_lock lock(mutex);
                                         stalled = true;
                                         changed.notify_all();
                                         changed.wait_for(lock, std::chrono::seconds(30),
                                                          [this] { return released; });
                                         return false;
                                     });
        });
        server.Get("/moved.7z", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/package.7z");
        });
        // A body without a size that goes on far past any bound of the
        // tests: the package over and over. It does end at 256 MB, so that a
        // client without a bound fails its test instead of the machine.
        server.Get("/endless.7z", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= (std::size_t{256} << 20)) {
                        sink.done();
                        return true;
                    }
                    return !Released() && sink.write(package.data(), package.size());
                });
        });
        // One byte every 100 ms, never ending: fast enough for the low-speed
        // rule, too slow to ever finish.
        server.Get("/drip.7z", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    return !Released() && sink.write(package.data() + offset % package.size(), 1);
                });
        });
        for (const char* path : {"/norange.7z", "/badrange.7z"}) {
            const bool ignore = std::string(path) == "/norange.7z";
            server.Get(path, [this, ignore](const httplib::Request& req, httplib::Response& res) {
                bool first = false;
                {
                    std::lock_guard lock(mutex);
                    ranges.push_back(req.get_header_value("Range"));
                    first = ranges.size() == 1;
                }
                const std::size_t end = first ? package.size() / 2 : package.size();
                // The library would answer a Range request with 206 itself.
                res.status = 200;
                if (!first && !ignore) {
                    // Claims the whole package where the rest was asked for.
                    res.status = 206;
                    res.set_header("Content-Range", "bytes 0-" +
                                                        std::to_string(package.size() - 1) + "/" +
                                                        std::to_string(package.size()));
                }
                res.set_chunked_content_provider(
                    "application/octet-stream",
                    [this, end](std::size_t offset, httplib::DataSink& sink) {
                        if (offset >= end) {
                            // A dropped transfer hangs up without the last chunk.
                            if (end < package.size()) return false;
                            sink.done();
                            return true;
                        }
                        const std::size_t n = std::min<std::size_t>(8192, end - offset);
                        sink.write(package.data() + offset, n);
                        return true;
                    });
            });
        }
        // The package changes on the server after the first transfer dropped
        // half-way: "/changing.7z" had the ETag "v1" and has "v2" now, and
        // answers a Range request that does not name "v2" in If-Range with
        // the whole new body, one without If-Range with the rest of the new
        // body (as a server that knows nothing of the earlier transfer does);
        // "/resized.7z" sends no validators and answers a Range request with
        // the rest of a longer body. Both record Range and If-Range.
        server.Get("/changing.7z", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string ifRange = req.get_header_value("If-Range");
            const std::string range = req.get_header_value("Range");
            bool first = false;
            {
                std::lock_guard lock(mutex);
                changes.push_back(range + "|" + ifRange);
                first = changes.size() == 1;
            }
            const std::string& body = first ? package : changedPackage;
            std::size_t from = 0;
            res.status = 200;
            res.set_header("ETag", first ? "\"v1\"" : "\"v2\"");
            if (!first && !range.empty() && (ifRange.empty() || ifRange == "\"v2\"")) {
                from = std::stoul(range.substr(6));
                res.status = 206;
                res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                    std::to_string(body.size() - 1) + "/" +
                                                    std::to_string(body.size()));
            }
            Serve(res, body, from, first ? body.size() / 2 : body.size());
        });
        server.Get("/resized.7z", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string range = req.get_header_value("Range");
            bool first = false;
            {
                std::lock_guard lock(mutex);
                changes.push_back(range + "|" + req.get_header_value("If-Range"));
                first = changes.size() == 1;
            }
            const std::string longer = changedPackage + "more";
            if (first) {
                ServeHalf(res);
                return;
            }
            std::size_t from = 0;
            res.status = 200;
            if (!range.empty()) {
                from = std::stoul(range.substr(6));
                res.status = 206;
                res.set_header("Content-Range", "bytes " + std::to_string(from) + "-" +
                                                    std::to_string(longer.size() - 1) + "/" +
                                                    std::to_string(longer.size()));
            }
            Serve(res, longer, from, longer.size());
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }

    ~LoopbackServer() {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
        server.stop();
        thread.join();
    }

    std::string Url(const std::string& Path) const {
        return "http://127.0.0.1:" + std::to_string(port) + Path;
    }

    // Announces the whole package, sends half of it and hangs up.
    void ServeHalf(httplib::Response& Res) {
        Res.set_content_provider(package.size(), "application/octet-stream",
                                 [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset >= package.size() / 2) return false;
                                     sink.write(package.data() + offset,
                                                package.size() / 2 - offset);
                                     return true;
                                 });
    }

    // Body[From, End) in chunks; hangs up without the last chunk when End
    // is short of the body's end.
    static void Serve(httplib::Response& Res, std::string Body, std::size_t From, std::size_t End) {
        Res.set_chunked_content_provider(
            "application/octet-stream",
            [Body = std::move(Body), From, End](std::size_t offset, httplib::DataSink& sink) {
                const std::size_t at = From + offset;
                if (at >= End) {
                    if (End < Body.size()) return false;
                    sink.done();
                    return true;
                }
                sink.write(Body.data() + at, std::min<std::size_t>(8192, End - at));
                return true;
            });
    }

    // Waits until a stalled transfer has reached the server.
    bool WaitStalled() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [this] { return stalled; });
    }

    bool Released() {
        std::lock_guard lock(mutex);
        return released;
    }

    const std::string package;
    // The package as it is on the server after it changed.
    const std::string changedPackage = Changed(package);
    std::mutex mutex;
    std::string userAgent;
    std::string accept;
    // The Range headers of "/norange.7z" and "/badrange.7z" ("" for none).
    std::vector<std::string> ranges;
    // "RANGE|IF-RANGE" of every request of "/changing.7z" and "/resized.7z".
    std::vector<std::string> changes;

private:
    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::condition_variable changed;
    bool stalled = false;
    bool released = false;
};
