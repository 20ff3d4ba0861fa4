#include "StandInServer.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

namespace vxserver {

namespace fs = std::filesystem;

namespace {

constexpr char kText[] = "text/plain; charset=windows-1251";

LoggedRequest Describe(const httplib::Request& Req) {
    LoggedRequest logged;
    logged.Method = Req.method;
    logged.Path = Req.path;
    // The query of the request line alone; a URL-encoded body is a form.
    const std::size_t question = Req.target.find('?');
    if (question != std::string::npos) {
        httplib::Params params;
        httplib::detail::parse_query_text(Req.target.substr(question + 1), params);
        for (const auto& [key, value] : params)
            logged.Query[key] = value;
    }
    for (const auto& [name, part] : Req.files)
        logged.Form[name] = part.content;
    if (!Req.is_multipart_form_data() && Req.method == "POST") {
        for (const auto& [key, value] : Req.params)
            if (!logged.Query.count(key)) logged.Form[key] = value;
    }
    logged.UserAgent = Req.get_header_value("User-Agent");
    logged.Range = Req.get_header_value("Range");
    return logged;
}

// The file of the data folder that Path names; none for a path that leaves
// the folder (through "..", or a link pointing elsewhere) or names no regular file.
std::optional<fs::path> FileOf(const fs::path& DataDir, const std::string& Path) {
    if (Path.find('\0') != std::string::npos) return std::nullopt;
    const fs::path relative = fs::path(Path).relative_path();
    for (const fs::path& part : relative)
        if (part == "..") return std::nullopt;
    std::error_code ec;
    const fs::path root = fs::canonical(DataDir, ec);
    if (ec) return std::nullopt;
    const fs::path file = fs::canonical(root / relative, ec);
    if (ec) return std::nullopt;
    const auto [rootEnd, fileAt] =
        std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (rootEnd != root.end()) return std::nullopt;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

std::optional<std::string> ReadFile(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string ContentType(const fs::path& Path) {
    std::string ext = Path.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".xml") return "text/xml";
    if (ext == ".txt" || ext == ".log") return kText;
    return "application/octet-stream";
}

// How many transfers of each path have been cut so far.
struct DropCounts {
    std::mutex Mutex;
    std::map<std::string, int> Cut;

    // Whether this transfer of Path is to be cut (and counts it).
    bool Take(const std::string& Path, int Times) {
        const std::lock_guard<std::mutex> lock(Mutex);
        int& cut = Cut[Path];
        if (cut >= Times) return false;
        ++cut;
        return true;
    }
};

// Sends Body. A transfer to be cut sends only the first bytes of its body
// (counted from where a Range request starts) and then closes the
// connection; a rate spreads the body over time. The library answers a
// Range request from the provider at the asked offset.
void Answer(const ServerConfig& Config, DropCounts& Counts, const std::string& Path,
            httplib::Response& Res, std::string Body, const std::string& Type) {
    const auto drop = Config.Drops.find(Path);
    const bool cut = drop != Config.Drops.end() && Counts.Take(Path, drop->second.Times);
    const std::size_t rate = Config.RateBytesPerSecond;
    if (!cut && rate == 0) {
        Res.set_content(std::move(Body), Type);
        return;
    }
    struct Transfer {
        std::string Body;
        std::size_t Limit;
        std::size_t Sent = 0;
        std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
    };
    auto transfer = std::make_shared<Transfer>(
        Transfer{std::move(Body), cut ? drop->second.Bytes : std::string::npos});
    const std::size_t size = transfer->Body.size();
    Res.set_content_provider(
        size, Type,
        [transfer, rate](std::size_t Offset, std::size_t Length, httplib::DataSink& Sink) {
            Transfer& t = *transfer;
            if (t.Sent >= t.Limit) return false; // closes the connection
            std::size_t n = std::min(Length, t.Limit - t.Sent);
            if (rate > 0) {
                // Slices of a twentieth of a second, each sent when the rate
                // allows it.
                n = std::min(n, std::max<std::size_t>(1, rate / 20));
                const auto due =
                    t.Start + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::duration<double>(double(t.Sent + n) / double(rate)));
                std::this_thread::sleep_until(due);
            }
            if (!Sink.write(t.Body.data() + Offset, n)) return false;
            t.Sent += n;
            return true;
        });
}

} // namespace

std::string NormalizePath(const std::string& Path) {
    return Path.empty() || Path.front() != '/' ? "/" + Path : Path;
}

void InstallRoutes(httplib::Server& Server, const ServerConfig& Config, RequestLog& Log,
                   ReportFolder& Reports) {
    auto counts = std::make_shared<DropCounts>();
    auto handle = [&Config, &Log, &Reports, counts](const httplib::Request& Req,
                                                    httplib::Response& Res) {
        const LoggedRequest logged = Describe(Req);
        Log.Append(logged);
        Reports.Keep(logged);
        const std::string& path = Req.path;
        if (const auto status = Config.Statuses.find(path); status != Config.Statuses.end()) {
            Res.status = status->second;
            Answer(Config, *counts, path, Res, "status " + std::to_string(status->second) + "\n",
                   kText);
            return;
        }
        const bool post = Req.method == "POST";
        if ((post && (path == "/scripts/serverinfo.php" || path == "/scripts/sendmail.php")) ||
            (!post && path == "/update/logging.php")) {
            Answer(Config, *counts, path, Res, "OK", kText);
            return;
        }
        std::optional<fs::path> file;
        if (!post)
            file = FileOf(Config.DataDir,
                          path == "/scripts/updatexmldata.php" ? std::string("UPDATE.XML") : path);
        std::optional<std::string> content = file ? ReadFile(*file) : std::nullopt;
        if (!content) {
            Res.status = 404;
            Answer(Config, *counts, path, Res, "not found\n", kText);
            return;
        }
        Answer(Config, *counts, path, Res, std::move(*content), ContentType(*file));
    };
    Server.Get(".*", handle);
    Server.Post(".*", handle);
}

} // namespace vxserver
