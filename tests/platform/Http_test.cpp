// HTTP over libcurl against a cpp-httplib server on loopback.
#include "SilentServer.h"
#include "platform/Http.h"

#include <arpa/inet.h>
#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using platform::HttpGet;
using platform::HttpOptions;
using platform::PostForm;

namespace {

// A cpp-httplib server on a free port of 127.0.0.1, for one test.
class LoopbackServer {
public:
    // The handlers are registered before the thread starts, so the server never runs while they
    // are being added. The port is bound on the calling thread, which makes Url valid as soon as
    // the constructor returns.
    LoopbackServer() {
        server.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
            // Handlers run on the server's threads, so they record what they received under the
            // mutex, and tests take the same mutex to read it.
            std::lock_guard<std::mutex> lock(mutex);
            for (const auto& [name, part] : req.files)
                fields.emplace_back(name, part.content);
            agent = req.get_header_value("User-Agent");
            res.set_content("thanks", "text/plain");
        });
        server.Get("/text", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            target = req.target;
            agent = req.get_header_value("User-Agent");
            res.set_content("hello", "text/plain");
        });
        server.Get("/loop", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            ++redirects;
            res.set_redirect("/loop");
        });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    // The stop makes listen_after_bind return, so the join can finish. Without the join,
    // destroying a running std::thread would end the program, and the handlers use members of this
    // object.
    ~LoopbackServer() {
        server.stop();
        thread.join();
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    httplib::Server server;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string agent;
    std::string target;
    int redirects = 0;
};

// A port that was free a moment ago and has no listener.
int ClosedPort() {
    SilentServer s;
    return s.port; // closed when s goes
}

double SecondsOf(const std::function<void()>& f) {
    // The steady clock does not jump when the system time is changed, so the bounds in the tests
    // hold.
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(Http, FormFieldsArriveInOrderWithTheirBytes) {
    LoopbackServer server;
    // The body carries a line break, bytes above 0x7F and a zero byte; its explicit length keeps
    // the zero from ending the string. The empty field must arrive too, not be dropped.
    const platform::FormFields fields = {
        {"to", "support@example.org"},
        {"subject", "Renoval"},
        {"body", std::string("line\r\n\xC3\xF0\x00 end", 11)},
        {"empty", ""},
    };
    HttpOptions options;
    options.UserAgent = "VX Renoval";
    const platform::HttpResult r = PostForm(server.Url("/form"), fields, options);
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, "thanks");
    // Declared after server, the lock is released before the server's destructor runs, so a
    // handler waiting for it cannot block the join.
    std::lock_guard<std::mutex> lock(server.mutex);
    // The server's map orders by name; compare as sets of pairs.
    auto sorted = fields;
    std::sort(sorted.begin(), sorted.end());
    auto got = server.fields;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, sorted);
    EXPECT_EQ(server.agent, "VX Renoval");
}

TEST(Http, StatusOfAnErrorPageIsTheResult) {
    LoopbackServer server;
    const platform::HttpResult post = PostForm(server.Url("/missing"), {{"a", "b"}});
    // An HTTP error is still a reply: Status holds its code and Ok() is false. The value -1 marks
    // requests that ended without a usable reply.
    EXPECT_EQ(post.Status, 404);
    EXPECT_FALSE(post.Ok());
    const platform::HttpResult get = HttpGet(server.Url("/missing"));
    EXPECT_EQ(get.Status, 404);
}

TEST(Http, ClosedPortFailsAtOnce) {
    // With no listener on the port, loopback refuses the connection instead of letting it wait, so
    // the failure comes well before any time-out.
    const int port = ClosedPort();
    platform::HttpResult r;
    const double seconds = SecondsOf([&] {
        r = PostForm("http://127.0.0.1:" + std::to_string(port) + "/x", {{"a", "b"}});
    });
    EXPECT_EQ(r.Status, -1);
    EXPECT_FALSE(r.Error.empty());
    EXPECT_LT(seconds, 2.0);
}

TEST(Http, SilentServerIsCutOffByTheTimeOut) {
    SilentServer server;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/";
    HttpOptions options;
    // No reply comes, so the total limit of 1 second has to end the request. The bound of 4
    // seconds below leaves room for a slow machine.
    options.TotalTimeoutSeconds = 1;
    options.LowSpeedSeconds = 0;
    platform::HttpResult r;
    const double seconds = SecondsOf([&] { r = PostForm(url, {{"a", "b"}}, options); });
    EXPECT_EQ(r.Status, -1);
    EXPECT_LT(seconds, 4.0);
}

TEST(Http, GetSendsTheEscapedQueryAndAgent) {
    LoopbackServer server;
    HttpOptions options;
    options.UserAgent = "VX Renoval";
    // Only the value is escaped; the ? and = that give the query its shape are written directly.
    // Inside the value, & and = become %26 and %3D, so they cannot start a second parameter.
    const platform::HttpResult r =
        HttpGet(server.Url("/text?log=" + platform::UrlEscape("update success &x=1")), options);
    EXPECT_EQ(r.Status, 200);
    EXPECT_EQ(r.Body, "hello");
    std::lock_guard<std::mutex> lock(server.mutex);
    // The target is the request line's text before decoding, so it shows the escapes exactly as
    // sent.
    EXPECT_EQ(server.target, "/text?log=update%20success%20%26x%3D1");
    EXPECT_EQ(server.agent, "VX Renoval");
}

TEST(Http, ReplyLargerThanTheLimitFails) {
    LoopbackServer server;
    HttpOptions options;
    // The reply "hello" has 5 bytes. Going over the limit turns the whole request into a failure
    // with -1, although the server answered 200.
    options.MaxBytes = 3;
    const platform::HttpResult r = HttpGet(server.Url("/text"), options);
    EXPECT_EQ(r.Status, -1);
    EXPECT_NE(r.Error.find("exceeds"), std::string::npos);
}

TEST(Http, UrlEscape) {
    // Letters, digits and - _ . ~ stay as they are. Other bytes become % and two capital hex
    // digits, one byte at a time, so a space is %20 and not +, and 0xC3 is %C3.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"update success", "update%20success"},
        {"a-b_c.d~e", "a-b_c.d~e"},
        {"a+b&c=d/e?f#g%", "a%2Bb%26c%3Dd%2Fe%3Ff%23g%25"},
        {"\xC3\xF0", "%C3%F0"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(platform::UrlEscape(in), out);
}

// An address that redirects to itself ends after the redirect limit, with
// an error that says so.
TEST(Http, RedirectLoopEndsAtTheLimit) {
    LoopbackServer s;
    HttpOptions options;
    options.FollowRedirects = true;
    const auto result = HttpGet(s.Url("/loop"), options);
    EXPECT_EQ(result.Status, -1);
    EXPECT_NE(result.Error.find("redirected more than 10 times"), std::string::npos)
        << result.Error;
    std::lock_guard<std::mutex> lock(s.mutex);
    // The first request and ten followed redirects make at most 11 visits to the handler.
    EXPECT_LE(s.redirects, 11);
}
