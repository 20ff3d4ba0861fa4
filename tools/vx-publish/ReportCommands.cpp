/*
 * Turns received requests into either one decoded report or a summary per update. ReadEntries
 * loads a folder or a log into ReceivedEntry values, Summarise folds them into a Summary, and
 * SummaryText and SummaryJson both render that Summary, so the two formats agree on the counts.
 * The order of the entries carries meaning: Summarise sees no timestamps and takes a later entry
 * as the newer one. A damaged request ends the report command with a UsageError, while the reports
 * command lists it and goes on.
 */
#include "ReportCommands.h"

#include "Secrets.h"
#include "support/StringFuncs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

namespace publish {

namespace {

namespace fs = std::filesystem;

// One failure of an update: who, the code, the first line of its error.
struct Failed {
    std::string Installation;
    int Code = 0;
    std::string Message;
    std::string Error;
};

// What the entries say about one update.
struct UpdateSummary {
    std::string Update;
    // Installation -> whether its last word on the update was success.
    std::map<std::string, bool> Last;
    std::vector<Failed> Failures; // newest first
};

struct Summary {
    std::set<std::string> Notified;
    std::vector<UpdateSummary> Updates;                       // newest version first
    std::vector<std::pair<std::string, std::string>> Damaged; // source, what is wrong
};

// Without a space, find gives npos, and npos + 1 wraps to 0, so the whole text is taken as the
// version: "3 1.2.5" gives "1.2.5", and "1.2.5" stays as it is.
std::string VersionOf(const std::string& Update) {
    return Update.substr(Update.find(' ') + 1);
}

// Folds the entries, oldest first, into totals per update. An entry that is of none of the known
// kinds is passed over and leaves no trace in the summary.
Summary Summarise(const std::vector<ReceivedEntry>& Entries) {
    Summary summary;
    std::map<std::string, UpdateSummary> updates;
    int unknown = 0;
    // Each entry without an identifier gets a name of its own, "(unknown 1)", "(unknown 2)" and so
    // on, so that two of them count as two installations and do not overwrite each other in Last.
    const auto installation = [&unknown](const std::string& Id) {
        return Id.empty() ? fmt::format("(unknown {})", ++unknown) : Id;
    };
    for (const ReceivedEntry& entry : Entries) {
        const ReceivedRequest& request = entry.Request;
        // Tested before the kinds, because an unreadable entry carries only an empty Request.
        if (!entry.Unreadable.empty()) {
            summary.Damaged.emplace_back(entry.Source, entry.Unreadable);
        } else if (IsNotification(request)) {
            const auto id = request.Form.find("serverclsid");
            // Notified is a set, so an installation that notifies ten times counts once. A
            // notification without an identifier is not counted.
            if (id != request.Form.end() && !id->second.empty())
                summary.Notified.insert(id->second);
        } else if (IsSuccessLine(request)) {
            const auto id = request.Query.find("serverclsid");
            // Named once, before the loop: a line that names several updates comes from one
            // installation, even when that is unknown.
            const std::string who =
                installation(id == request.Query.end() ? std::string() : id->second);
            for (const std::string& update : SucceededUpdates(request)) {
                UpdateSummary& u = updates[update];
                u.Update = update;
                u.Last[who] = true;
            }
        } else if (IsErrorReport(request)) {
            try {
                // Decoding comes before any change to updates, so a damaged report does not add an
                // empty update to the summary.
                const DecodedReport report = DecodeReport(request);
                const std::string update = report.Update.empty() ? "(unknown)" : report.Update;
                UpdateSummary& u = updates[update];
                u.Update = update;
                const std::string who = installation(report.Installation);
                // Overwrites an earlier success, just as a later success overwrites this: a site
                // that fails and then succeeds counts as succeeded, though its failure stays
                // listed in Failures.
                u.Last[who] = false;
                // The entries come oldest first, so putting each one at the front leaves the
                // newest first.
                u.Failures.insert(u.Failures.begin(),
                                  Failed{who, report.Code, report.Message, FirstErrorLine(report)});
            } catch (const DamagedReport& e) {
                summary.Damaged.emplace_back(entry.Source, e.what());
            }
        }
    }
    // The map's keys are left behind here, which is why each UpdateSummary carries its name as
    // well.
    for (auto& [key, update] : updates)
        summary.Updates.push_back(std::move(update));
    // The map hands the updates over in the order of their names, and the stable sort keeps that
    // order where versions are equal, as for the same version of two modules.
    std::stable_sort(summary.Updates.begin(), summary.Updates.end(),
                     [](const UpdateSummary& a, const UpdateSummary& b) {
                         return support::CompareVersion(VersionOf(a.Update), VersionOf(b.Update)) >
                                0;
                     });
    return summary;
}

// Counts installations by their last word, not reports.
int Count(const UpdateSummary& Update, bool Succeeded) {
    return static_cast<int>(
        std::count_if(Update.Last.begin(), Update.Last.end(),
                      [Succeeded](const auto& p) { return p.second == Succeeded; }));
}

// An update's failures grouped by code (newest first within a group), the
// groups in the order of their newest report.
std::vector<std::vector<const Failed*>> ByCode(const UpdateSummary& Update) {
    // The pointers lead into Update.Failures, so the groups can be used only while Update lives
    // and its list stays unchanged.
    std::vector<std::vector<const Failed*>> groups;
    for (const Failed& failed : Update.Failures) {
        // A group is created together with its first member, so front() has something to read.
        // Reports with the codes 5, 7, 5 give two groups: both reports of 5, then the one of 7.
        const auto group = std::find_if(groups.begin(), groups.end(), [&failed](const auto& g) {
            return g.front()->Code == failed.Code;
        });
        if (group == groups.end())
            groups.push_back({&failed});
        else
            group->push_back(&failed);
    }
    return groups;
}

std::string ReadAll(std::istream& In) {
    return std::string(std::istreambuf_iterator<char>(In), {});
}

// The entries of a folder (one request per file, in name order) or of a
// request log (one per line).
std::vector<ReceivedEntry> ReadEntries(const std::string& Path) {
    std::vector<ReceivedEntry> entries;
    const auto add = [&entries](const std::string& Source, const std::string& Text) {
        // Blank lines and empty files are skipped, not listed as damaged.
        if (Text.find_first_not_of(" \t\r\n") == std::string::npos) return;
        ReceivedEntry entry{Source, {}, {}};
        try {
            entry.Request = ReadRequest(Text);
        } catch (const DamagedReport& e) {
            entry.Unreadable = e.what(); // the summary names it
        }
        entries.push_back(std::move(entry));
    };
    std::error_code ec;
    // With ec, a path that cannot be examined gives false and no exception; the open further down
    // then decides whether it can be read.
    if (fs::is_directory(Path, ec)) {
        std::vector<fs::path> files;
        for (const fs::directory_entry& file : fs::directory_iterator(Path))
            if (file.is_regular_file()) files.push_back(file.path());
        // The directory iterator promises no order, and Summarise needs the oldest first, so the
        // file names must sort by time of receipt. They compare as text: "10.txt" comes before
        // "9.txt".
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            std::ifstream in(file, std::ios::binary);
            if (!in) throw UsageError("cannot read " + file.string());
            add(file.string(), ReadAll(in));
        }
        return entries;
    }
    std::ifstream in(Path, std::ios::binary);
    if (!in) throw UsageError("cannot read " + Path);
    int number = 0;
    // The number goes up for blank lines too, so the source FILE:LINE gives the true line of the
    // log.
    for (std::string line; std::getline(in, line);)
        add(fmt::format("{}:{}", Path, ++number), line);
    return entries;
}

void RunReport(const std::string& File) {
    std::string text;
    if (File.empty() || File == "-") {
        text = ReadAll(std::cin);
    } else {
        std::ifstream in(File, std::ios::binary);
        if (!in) throw UsageError("cannot read " + File);
        text = ReadAll(in);
    }
    try {
        // The whole text is made before any of it is printed, so a damaged report leaves standard
        // output empty.
        std::cout << ReportText(DecodeReport(ReadRequest(text)));
    } catch (const DamagedReport& e) {
        throw UsageError(
            fmt::format("{}: damaged report: {}", File.empty() ? "-" : File, e.what()));
    }
}

} // namespace

std::string SummaryText(const std::vector<ReceivedEntry>& Entries) {
    const Summary summary = Summarise(Entries);
    std::string text =
        fmt::format("installations that notified the update server: {}\n", summary.Notified.size());
    for (const UpdateSummary& update : summary.Updates) {
        // This line counts installations, while the lines per code below count reports. One site
        // that failed twice with code 5 gives "1 failed" here and "(2 reports)" there.
        text += fmt::format("update {}: {} installations reported, {} succeeded, {} failed\n",
                            update.Update, update.Last.size(), Count(update, true),
                            Count(update, false));
        for (const std::vector<const Failed*>& group : ByCode(update)) {
            // The front of a group is its newest report, so that one's message stands for the
            // group.
            text += fmt::format("  err:{} {} ({} reports)\n", group.front()->Code,
                                group.front()->Message, group.size());
            for (const Failed* failed : group)
                text += fmt::format("    {}: {}\n", failed->Installation, failed->Error);
        }
    }
    for (const auto& [source, what] : summary.Damaged)
        text += fmt::format("damaged report {}: {}\n", source, what);
    return text;
}

std::string SummaryJson(const std::vector<ReceivedEntry>& Entries) {
    const Summary summary = Summarise(Entries);
    const auto q = [](const std::string& Text) { return QString::fromStdString(Text); };
    QJsonArray updates;
    for (const UpdateSummary& update : summary.Updates) {
        QJsonArray failures;
        for (const std::vector<const Failed*>& group : ByCode(update)) {
            QJsonArray reports;
            for (const Failed* failed : group)
                reports.append(QJsonObject{{"installation", q(failed->Installation)},
                                           {"error", q(failed->Error)}});
            failures.append(QJsonObject{{"code", group.front()->Code},
                                        {"message", q(group.front()->Message)},
                                        {"count", reports.size()},
                                        {"reports", reports}});
        }
        // QJsonValue has no constructor for size_t, so the sizes are cast to int.
        updates.append(QJsonObject{{"update", q(update.Update)},
                                   {"reported", static_cast<int>(update.Last.size())},
                                   {"succeeded", Count(update, true)},
                                   {"failed", Count(update, false)},
                                   {"failures", failures}});
    }
    QJsonArray damaged;
    for (const auto& [source, what] : summary.Damaged)
        damaged.append(QJsonObject{{"source", q(source)}, {"error", q(what)}});
    const QJsonObject root{{"notified", static_cast<int>(summary.Notified.size())},
                           {"updates", updates},
                           {"damaged", damaged}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

void AddReportCommands(CLI::App& App) {
    // CLI11 writes into this string when it parses, after this function has returned. The
    // callback's copy of the shared pointer keeps the string alive until then; the options of the
    // reports command work the same way.
    auto file = std::make_shared<std::string>();
    CLI::App* report =
        App.add_subcommand("report", "Print one received error report, its log decoded");
    report->add_option("FILE", *file,
                       "the form body (URL-encoded) or the stand-in server's request-log line; "
                       "- or none: standard input");
    report->callback([file] { RunReport(*file); });

    auto source = std::make_shared<std::string>();
    auto json = std::make_shared<bool>(false);
    CLI::App* reports = App.add_subcommand(
        "reports", "Summarise received reports per update: installations, successes, failures");
    reports
        ->add_option("SOURCE", *source,
                     "a folder of received requests (vx-update-server --reports) or a "
                     "request log (--request-log)")
        ->required()
        ->check(CLI::ExistingPath);
    reports->add_flag("--json", *json, "write the summary as JSON");
    reports->callback([source, json] {
        const std::vector<ReceivedEntry> entries = ReadEntries(*source);
        std::cout << (*json ? SummaryJson(entries) : SummaryText(entries));
    });
}

} // namespace publish
