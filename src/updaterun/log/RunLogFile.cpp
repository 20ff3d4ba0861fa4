/*
 * Writes the run's log lines to a file of their own and clears out older ones. The first Write
 * calls Open, which reads the settings, creates the folder and a new file, and then prunes by the
 * order RunLogFiles gives. Each line is masked, made a single file line and written to the
 * descriptor. The first failure closes the log for good and is returned as a notice once.
 */
#include "updaterun/log/RunLogFile.h"

#include "platform/FileDescriptor.h"
#include "platform/Settings.h"
#include "support/PrintableText.h"
#include "updaterun/log/LogSecrets.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace updaterun {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kFolderMode = 0750;
constexpr mode_t kFileMode = 0640;
constexpr int kMaxSameSecond = 100;

// name := "renoval-" date(8 digits) "-" time(6 digits) [ "-" counter ] ".log"
const std::regex& LogNamePattern() {
    // Groups 1 and 2 are date and time, group 3 the optional counter. Its limit of three digits
    // keeps the later std::stoi in range and covers kMaxSameSecond.
    static const std::regex pattern(R"(renoval-(\d{8})-(\d{6})(?:-(\d{1,3}))?\.log)");
    return pattern;
}

// Creates the missing folders of Path with kFolderMode; false with errno set
// when one cannot be made.
bool MakeFolders(const fs::path& Path) {
    fs::path partial;
    for (const fs::path& part : Path) {
        partial /= part;
        // Folders that exist already report EEXIST, which is the normal case for the leading parts
        // of the path.
        if (::mkdir(partial.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also what mkdir gives for a plain file of that name, so the last part is checked
    // to be a folder.
    struct stat st {};
    if (::stat(Path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// One file line: the line breaks of a many-line text become " | ", other
// control characters are escaped.
std::string OneLine(const std::string& Line) {
    return support::PrintableText(Line, {" | ", true}) + '\n';
}

} // namespace

std::vector<std::string> RunLogFiles(const std::string& Folder) {
    struct Found {
        std::string stamp;
        int counter;
        std::string path;
    };
    std::vector<Found> found;
    std::error_code ec;
    for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Symbolic links are passed over, since is_regular_file follows them and would accept a
        // link to a file.
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        const std::string name = it->path().filename().string();
        std::smatch m;
        if (!std::regex_match(name, m, LogNamePattern())) continue;
        // A name without a counter counts as 1, matching Open, which adds a suffix only from 2 on.
        found.push_back({m[1].str() + m[2].str(), m[3].matched ? std::stoi(m[3].str()) : 1,
                         it->path().string()});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Date and time have a fixed width, so comparing them as text gives the order in time.
        // Counters compare as numbers: 10 is newer than 9.
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.counter > b.counter;
    });
    std::vector<std::string> paths;
    for (const Found& f : found)
        paths.push_back(f.path);
    return paths;
}

TRunLogFile::TRunLogFile(std::function<platform::RenovalSettings()> Settings)
    : Settings_(std::move(Settings)) {}

TRunLogFile::~TRunLogFile() {
    if (Fd_ >= 0) ::close(Fd_);
}

void TRunLogFile::AddSecrets(const std::vector<std::string>& Secrets) {
    for (const std::string& s : Secrets)
        if (!s.empty() && std::find(Secrets_.begin(), Secrets_.end(), s) == Secrets_.end())
            Secrets_.push_back(s);
}

std::string TRunLogFile::Open() {
    // Set before anything can fail, so that the opening is tried only once.
    Tried_ = true;
    const platform::RenovalSettings settings = Settings_();
    AddSecrets(SettingsSecrets(settings));
    const fs::path folder = settings.LogFolder;
    auto failure = [&folder](const char* what) {
        return fmt::format("Дневникът на актуализацията не може да бъде записан в {}: {} ({})",
                           folder.string(), what, std::strerror(errno));
    };
    // Leaves Fd_ at -1 without a notice: Write then drops each line silently.
    if (settings.LogFolder.empty()) return {}; // no log file wanted
    if (!MakeFolders(folder)) return failure("папката не може да бъде създадена");
    // Two runs within one second get a counter after the time.
    const std::string stamp = Stamp();
    for (int counter = 1; counter <= kMaxSameSecond && Fd_ < 0; ++counter) {
        const std::string name = counter == 1 ? fmt::format("renoval-{}.log", stamp)
                                              : fmt::format("renoval-{}-{}.log", stamp, counter);
        const fs::path path = folder / name;
        // O_EXCL makes creation fail with EEXIST when the name is taken, so two runs never share a
        // file; the loop then tries the next counter. Any other error ends the attempt at once.
        Fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, kFileMode);
        if (Fd_ >= 0)
            Path_ = path.string();
        else if (errno != EEXIST)
            return failure("файлът не може да бъде създаден");
    }
    if (Fd_ < 0) return failure("файлът не може да бъде създаден");
    // The newest KeepLogs files stay, this run's among them.
    const std::vector<std::string> files = RunLogFiles(folder.string());
    // Starts behind the files to keep: with KeepLogs 3, indexes 0 to 2 stay. A value below 1
    // counts as 1.
    for (std::size_t i = static_cast<std::size_t>(std::max(settings.KeepLogs, 1)); i < files.size();
         ++i) {
        // This run's file can sort behind others, for instance after the clock was set back, and
        // must not be removed while in use.
        if (files[i] == Path_) continue;
        std::error_code ec;
        // A file that cannot be removed is left there; the log itself goes on.
        fs::remove(files[i], ec);
    }
    return {};
}

std::string TRunLogFile::Write(const std::string& Line) {
    if (Failed_) return {};
    std::string notice;
    if (!Tried_) notice = Open();
    // Masks before escaping, because escaping could change a secret with control characters so
    // that it no longer matches.
    if (Fd_ >= 0 && !platform::WriteAll(Fd_, OneLine(HideSecrets(Line, Secrets_)))) {
        notice = fmt::format("Дневникът на актуализацията не може да бъде записан в {}: {}", Path_,
                             std::strerror(errno));
        ::close(Fd_);
        // Keeps the destructor from closing the descriptor a second time.
        Fd_ = -1;
    }
    if (!notice.empty()) Failed_ = true;
    return notice;
}

} // namespace updaterun
