/*
 * Reads the journal file and appends to it. Begin loads the entries already there, takes the next
 * id and writes the start entry; Add then builds each further entry, keeps it in memory and hands
 * it to Append for the disk. Begin has to come first, because Add does nothing while the id is
 * zero.
 */
#include "updaterun/core/Journal.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <unistd.h>

namespace updaterun {

namespace {

constexpr char kJournalName[] = "journal.jsonl";

// Closes a descriptor on every path.
struct Fd {
    // Zero is a valid descriptor, so -1 stands for none.
    int v = -1;
    ~Fd() {
        if (v >= 0) ::close(v);
    }
};

} // namespace

std::string JournalFile(const std::string& Folder) {
    return (std::filesystem::path(Folder) / kJournalName).string();
}

// The trailing slash lets a file name be appended directly: "/j" and 12 give "/j/files/12/".
std::string KeptFilesFolder(const std::string& Folder, long Id) {
    return (std::filesystem::path(Folder) / "files" / std::to_string(Id)).string() + "/";
}

std::string JournalTimeNow() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
}

TJournalRead ReadJournal(const std::string& Folder) {
    TJournalRead read;
    std::ifstream in(JournalFile(Folder), std::ios::binary);
    // A file that cannot be opened looks the same as a missing one: no entries and no warning.
    if (!in) return read;
    read.Exists = true;
    std::string line;
    long number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Blank lines are counted but not reported, so the numbers in warnings match the file.
        if (line.empty()) continue;
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(
            QByteArray(line.data(), static_cast<qsizetype>(line.size())), &error);
        // A document that is no object yields an empty one, whose id reads as 0 and fails the test
        // below.
        const QJsonObject entry = doc.object();
        if (error.error != QJsonParseError::NoError || !doc.isObject() ||
            entry.value("id").toInteger() <= 0 || !entry.value("event").isString()) {
            read.Warnings.push_back(fmt::format("{}: line {} is damaged and was passed over",
                                                JournalFile(Folder), number));
            continue;
        }
        read.Entries.push_back(entry);
    }
    return read;
}

TJournal::TJournal(std::string Folder) : Folder_(std::move(Folder)) {}

std::string TJournal::Begin(const std::string& Kind, QJsonObject Fields) {
    Read_ = ReadJournal(Folder_);
    long last = 0;
    // The highest id counts, not the number of records: 1, 2 and 5 give 6, and an empty journal
    // starts at 1.
    for (const QJsonObject& entry : Read_.Entries)
        last = std::max<long>(last, static_cast<long>(entry.value("id").toInteger()));
    Id_ = last + 1;
    Fields.insert("kind", QString::fromStdString(Kind));
    return Add("start", std::move(Fields));
}

std::string TJournal::Add(const std::string& Event, QJsonObject Fields, long Of) {
    if (Id_ <= 0) return {};
    QJsonObject entry;
    // With Of 3 in record 7 the entry gets id 3 and by 7, so it is gathered into record 3.
    entry.insert("id", static_cast<qint64>(Of > 0 ? Of : Id_));
    if (Of > 0) entry.insert("by", static_cast<qint64>(Id_));
    entry.insert("time", QString::fromStdString(JournalTimeNow()));
    entry.insert("event", QString::fromStdString(Event));
    for (auto it = Fields.begin(); it != Fields.end(); ++it)
        entry.insert(it.key(), it.value());
    // Kept before writing, so Entries() has it even when the disk fails.
    Read_.Entries.push_back(entry);
    return Append(entry);
}

std::string TJournal::Append(const QJsonObject& Entry) {
    QByteArray line = QJsonDocument(Entry).toJson(QJsonDocument::Compact);
    line.append('\n');
    std::error_code ec;
    // The error is not examined here; without the folder the open below fails and supplies the
    // reason.
    std::filesystem::create_directories(Folder_, ec);
    Fd fd;
    fd.v = ::open(JournalFile(Folder_).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    std::string failure;
    if (fd.v < 0) {
        failure = std::strerror(errno);
    } else {
        // One write per line: appended whole, never interleaved.
        const ssize_t written = ::write(fd.v, line.constData(), static_cast<size_t>(line.size()));
        if (written != line.size())
            failure = written < 0 ? std::strerror(errno) : "short write";
        else if (::fsync(fd.v) != 0)
            failure = std::strerror(errno);
    }
    if (failure.empty() || Told_) return {};
    Told_ = true;
    return fmt::format("Дневникът на актуализациите {} не може да бъде записан ({}); "
                       "актуализирането продължава без него",
                       JournalFile(Folder_), failure);
}

} // namespace updaterun
