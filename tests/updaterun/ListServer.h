#pragma once

// A stand-in update server on loopback: serves the update list at
// scripts/updatexmldata.php and records every request (the notifications at
// scripts/serverinfo.php included).

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ListServer {
public:
    struct Request {
        std::string method;
        std::string path;
        httplib::Params params; // query, or the fields of a form
    };

    ListServer() {
        server_.Get("/scripts/updatexmldata.php",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        Record(req, req.params);
                        std::lock_guard lock(mutex_);
                        if (!redirect.empty()) {
                            res.set_redirect(redirect);
                            return;
                        }
                        res.status = status;
                        res.set_content(list, "text/xml");
                    });
        server_.Post("/scripts/serverinfo.php",
                     [this](const httplib::Request& req, httplib::Response& res) {
                         httplib::Params fields;
                         for (const auto& [name, file] : req.files)
                             fields.emplace(name, file.content);
                         Record(req, fields);
                         res.set_content("ok", "text/plain");
                     });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only ends a server that is listening already.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ListServer() {
        server_.stop();
        thread_.join();
    }

    // The server's base address, ending with "/".
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

    std::vector<Request> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // What the list address answers: a redirect to this address when it is
    // set, else the list with the status.
    std::string list;
    int status = 200;
    std::string redirect;

private:
    void Record(const httplib::Request& req, const httplib::Params& params) {
        std::lock_guard lock(mutex_);
        requests_.push_back({req.method, req.path, params});
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Request> requests_;
};
