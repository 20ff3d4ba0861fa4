/*
 * Replays journal entries into one record per id and answers questions about them. Apply gives the
 * event names their meaning; the queries then go mostly by each database's State, which stays
 * "started" until a database-end entry arrives. Such an entry may come from a later record but
 * carries the earlier one's id, so it changes the earlier record and leaves its writer in
 * SettledBy. FirstAttemptBackup and the history list rely on the ascending id order that
 * JournalRecords produces.
 */
#include "updaterun/core/JournalRecords.h"

#include <QJsonArray>
#include <QString>

#include <algorithm>
#include <fmt/format.h>
#include <set>

namespace updaterun {

namespace {

// A missing key or a value that is not a string reads as empty.
std::string Text(const QJsonObject& Entry, const char* Key) {
    return Entry.value(Key).toString().toStdString();
}

// The pointer leads into Record.Databases and is good only until another database is added there.
TDatabaseRecord* DatabaseOf(TRunRecord& Record, const std::string& Connection) {
    // The latest of that connection: an update of two versions in one run
    // starts it twice.
    for (auto it = Record.Databases.rbegin(); it != Record.Databases.rend(); ++it)
        if (it->Connection == Connection) return &*it;
    return nullptr;
}

// Entries must come in the order written, since later ones complete what earlier ones created:
// update before update-done, and database before its backup, blocks and end.
void Apply(TRunRecord& r, const QJsonObject& e) {
    const std::string event = Text(e, "event");
    const std::string time = Text(e, "time");
    if (event == "start") {
        r.Kind = Text(e, "kind");
        r.Start = time;
        r.Origin = Text(e, "origin");
        r.Restores = static_cast<long>(e.value("restores").toInteger());
    } else if (event == "end") {
        r.Ended = true;
        r.End = time;
        r.Outcome = Text(e, "outcome");
        r.Code = e.value("code").toInt();
    } else if (event == "update") {
        r.Updates.push_back(
            {e.value("type").toInt(-1), Text(e, "name"), Text(e, "from"), Text(e, "to"), false});
    } else if (event == "update-done") {
        // The old version is not compared, so every update of that type and target is marked.
        for (TUpdateRecord& u : r.Updates)
            if (u.Type == e.value("type").toInt(-1) && u.To == Text(e, "to")) u.Done = true;
    } else if (event == "executable") {
        r.Executables.push_back(
            {Text(e, "path"), Text(e, "old_sha256"), Text(e, "new_sha256"), Text(e, "kept")});
    } else if (event == "database") {
        TDatabaseRecord d;
        d.Connection = Text(e, "connection");
        d.Name = Text(e, "name");
        d.Year = Text(e, "year");
        d.From = Text(e, "from");
        d.To = Text(e, "to");
        d.Type = e.value("type").toInt(-1);
        d.StartTime = time;
        r.Databases.push_back(d);
    } else if (TDatabaseRecord* d = DatabaseOf(r, Text(e, "connection"))) {
        // Reached only when this record has already started a database of that connection;
        // otherwise the entry is dropped.
        if (event == "backup") {
            d->Backup = Text(e, "file");
            d->BackupTime = time;
        } else if (event == "block") {
            const std::string name = Text(e, "block");
            // The "reached" and "committed" entries of a block share one row. The row keeps the
            // hash of the first entry, and Committed is never set back.
            auto block = std::find_if(d->Blocks.begin(), d->Blocks.end(),
                                      [&](const TBlockRecord& b) { return b.Name == name; });
            if (block == d->Blocks.end())
                block = d->Blocks.insert(d->Blocks.end(), {name, Text(e, "sha256"), false});
            if (Text(e, "state") == "committed") block->Committed = true;
        } else if (event == "database-end") {
            // A second database-end for the same database overwrites the first, which is how a
            // later record settles it. Without "by", SettledBy becomes 0, meaning its own record
            // ended it.
            d->State = Text(e, "state");
            d->Text = Text(e, "text");
            d->SettledBy = static_cast<long>(e.value("by").toInteger());
        }
    }
}

} // namespace

// The "metadata" block counts as soon as it is reached, the others only once committed: "before"
// reached but not committed gives false.
bool TDatabaseRecord::Changed() const {
    return std::any_of(Blocks.begin(), Blocks.end(),
                       [](const TBlockRecord& b) { return b.Committed || b.Name == "metadata"; });
}

std::vector<TRunRecord> JournalRecords(const std::vector<QJsonObject>& Entries) {
    // The map sorts by id and lets the entries of one record lie apart in the journal.
    std::map<long, TRunRecord> byId;
    for (const QJsonObject& e : Entries) {
        const long id = static_cast<long>(e.value("id").toInteger());
        TRunRecord& r = byId[id];
        r.Id = id;
        Apply(r, e);
    }
    std::vector<TRunRecord> records;
    for (auto& [id, r] : byId)
        records.push_back(std::move(r));
    return records;
}

// Except lets a run leave out its own databases, which may still be "started". The results are
// copies and do not depend on Records afterwards.
std::vector<TUnsettled> UnsettledDatabases(const std::vector<TRunRecord>& Records, long Except) {
    std::vector<TUnsettled> found;
    for (const TRunRecord& r : Records)
        if (r.Id != Except)
            for (const TDatabaseRecord& d : r.Databases)
                if (d.State == "started") found.push_back({r.Id, d});
    return found;
}

std::map<std::string, std::string> HeldDatabases(const std::vector<TRunRecord>& Records) {
    // Entries settle databases in the order of the records; an earlier
    // record settled by a later one counts at the later one's place.
    std::vector<std::pair<long, const TDatabaseRecord*>> settled;
    // Say record 3's database was settled as "restored" by record 7, while record 5 held the same
    // connection. The keys are 7 and 5, so the hold comes first and the restore lifts it.
    for (const TRunRecord& r : Records)
        for (const TDatabaseRecord& d : r.Databases)
            if (d.State != "started") settled.push_back({d.SettledBy ? d.SettledBy : r.Id, &d});
    // Equal keys keep their record order, which matters when one run handled a connection twice.
    std::stable_sort(settled.begin(), settled.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::map<std::string, std::string> held;
    // The last word on a connection wins. "untouched" is in neither branch, so an earlier hold
    // survives it.
    for (const auto& [id, d] : settled) {
        if (d->State == "held")
            held[d->Connection] = d->Text;
        else if (d->State == "restored" || d->State == "resolved" || d->State == "finished")
            held.erase(d->Connection);
    }
    return held;
}

// If record 1 fails on the way to To with backup A and record 2 tries again with backup B, the
// answer is A, because B may already contain the changes of the first attempt.
std::string FirstAttemptBackup(const std::vector<TRunRecord>& Records,
                               const std::string& Connection, const std::string& To) {
    std::string first;
    for (const TRunRecord& r : Records)
        for (const TDatabaseRecord& d : r.Databases) {
            if (d.Connection != Connection) continue;
            // Any finished update of the connection clears the result, whatever its target
            // version, so a later attempt starts afresh.
            if (d.State == "finished") {
                first.clear(); // an update that succeeded closes its attempts
                continue;
            }
            // An attempt without a backup is passed over, and the next one that has a backup can
            // supply it.
            if (d.To == To && first.empty() && !d.Backup.empty()) first = d.Backup;
        }
    return first;
}

// The set asks once for each pair of connection and target version, however many attempts there
// were. Pairs whose attempts were closed by a finished update add no file.
std::vector<std::string> BackupsInUse(const std::vector<TRunRecord>& Records) {
    std::set<std::pair<std::string, std::string>> attempts;
    for (const TRunRecord& r : Records)
        for (const TDatabaseRecord& d : r.Databases)
            attempts.insert({d.Connection, d.To});
    std::vector<std::string> files;
    for (const auto& [connection, to] : attempts)
        if (std::string file = FirstAttemptBackup(Records, connection, to); !file.empty())
            files.push_back(file);
    return files;
}

namespace {

// "2026-12-18T06:41:34Z" as "2026-12-18 06:41".
std::string ShortTime(const std::string& Iso) {
    // Sixteen characters reach to the minutes; a shorter text is returned as it is, since the cuts
    // below would not fit it.
    if (Iso.size() < 16) return Iso;
    return Iso.substr(0, 10) + " " + Iso.substr(11, 5);
}

// Outcomes other than "success" and "nothing" are followed by the record's code.
std::string OutcomeOf(const TRunRecord& r) {
    if (!r.Ended) return "interrupted";
    return r.Outcome == "success" || r.Outcome == "nothing"
               ? r.Outcome
               : fmt::format("{} {}", r.Outcome, r.Code);
}

std::string Changes(const TRunRecord& r) {
    std::string text;
    for (const TUpdateRecord& u : r.Updates) {
        if (!text.empty()) text += ", ";
        text += fmt::format("{} {} -> {}{}", u.Name.empty() ? std::to_string(u.Type) : u.Name,
                            u.From.empty() ? "?" : u.From, u.To, u.Done ? "" : " (not done)");
    }
    // For these two kinds the text replaces the list of updates gathered above.
    if (r.Kind == "restore") text = fmt::format("restore of {}", r.Restores);
    if (r.Kind == "resolved" && !r.Databases.empty())
        text = "resolved " + r.Databases.front().Connection;
    return text;
}

} // namespace

std::string HistoryList(const std::vector<TRunRecord>& Records) {
    std::string out = fmt::format("{:>5} | {:<16} | {:<9} | {:<11} | {}\n", "ID", "Date and time",
                                  "Action", "Outcome", "Changed");
    out += std::string(79, '-') + "\n";
    // Records are in ascending order, so walking backwards puts the newest first. The row format
    // repeats that of the heading, and the two must change together to stay aligned.
    for (auto it = Records.rbegin(); it != Records.rend(); ++it)
        out += fmt::format("{:>5} | {:<16} | {:<9} | {:<11} | {}\n", it->Id, ShortTime(it->Start),
                           it->Kind, OutcomeOf(*it), Changes(*it));
    return out;
}

std::string HistoryRecord(const TRunRecord& r) {
    std::string out = fmt::format("Record {} ({})\n", r.Id, r.Kind);
    out += fmt::format("  Started:  {}\n", r.Start);
    out += fmt::format("  Ended:    {}\n", r.Ended ? r.End : std::string("never (interrupted)"));
    out += fmt::format("  Outcome:  {}\n", OutcomeOf(r));
    if (!r.Origin.empty()) out += fmt::format("  List:     {}\n", r.Origin);
    // Ids start at 1, so 0 means that no record is named.
    if (r.Restores) out += fmt::format("  Restores: record {}\n", r.Restores);
    for (const TUpdateRecord& u : r.Updates)
        out += fmt::format("  Update:   module {} {} {} -> {}{}\n", u.Type, u.Name, u.From, u.To,
                           u.Done ? "" : " (not done)");
    for (const TExecutableRecord& x : r.Executables) {
        out += fmt::format("  Executable {}\n", x.Path);
        out += fmt::format("    old sha256 {}\n", x.OldSha256.empty() ? "(none)" : x.OldSha256);
        out += fmt::format("    new sha256 {}\n", x.NewSha256);
        if (!x.Kept.empty()) out += fmt::format("    old file kept as {}\n", x.Kept);
    }
    for (const TDatabaseRecord& d : r.Databases) {
        out += fmt::format("  Database {} ({} {}) {} -> {}: {}\n", d.Connection, d.Name, d.Year,
                           d.From, d.To, d.State);
        if (!d.Backup.empty())
            out += fmt::format("    backup before it: {} ({})\n", d.Backup, d.BackupTime);
        // The name is padded to 8, the length of "metadata", so the states line up.
        for (const TBlockRecord& b : d.Blocks)
            out += fmt::format("    {:<8} {} sha256 {}\n", b.Name,
                               b.Committed ? "committed" : "reached", b.Sha256);
        if (!d.Text.empty()) out += fmt::format("    {}\n", d.Text);
        if (d.SettledBy) out += fmt::format("    settled by record {}\n", d.SettledBy);
    }
    return out;
}

} // namespace updaterun
