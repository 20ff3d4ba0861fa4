/*
 * Owns one attachment to a Firebird database, from attach or CREATE DATABASE to detach, and reads
 * facts about it through information requests. A nonzero FHandle is the sole mark of being
 * connected, and FClient is set just before it, so Client() gives the library for as long as the
 * attachment lasts. Observers are told before the handle goes away and once more when the object
 * dies. Client errors mostly surface as FbError through FbClient::Check.
 */
#include "platform/FbDatabase.h"

#include "support/StringFuncs.h"

#include <algorithm>
#include <optional>

namespace platform {

namespace {

// One item of the database's information: info := { item length value }
// isc_info_end ; length is two bytes little-endian, value length bytes.
// Nothing when the server does not give it; a failed call throws FbError
// with Check, else gives nothing.
std::optional<std::string> InfoItem(const FbClient& Client, isc_db_handle* Handle, char Item,
                                    bool Check) {
    const char items[] = {Item, isc_info_end};
    char buffer[64] = {};
    FbStatus status;
    Client.Api().database_info(status.Vec(), Handle, sizeof items, items, sizeof buffer, buffer);
    if (Check)
        Client.Check(status.v);
    else if (status.Failed())
        return std::nullopt;
    // Each entry has a three-byte header, so the walk stops when no full header fits. The bytes
    // {Item, 1, 0, 3} give length 1 and a value of the single byte 3; the next entry would start
    // at p + 4.
    for (std::size_t p = 0; p + 3 <= sizeof buffer && buffer[p] != isc_info_end;) {
        const char item = buffer[p];
        const std::size_t length = static_cast<unsigned char>(buffer[p + 1]) |
                                   (static_cast<unsigned char>(buffer[p + 2]) << 8);
        // A truncated answer or a length running past the buffer ends the search as if the item
        // were absent.
        if (item == isc_info_truncated || p + 3 + length > sizeof buffer) break;
        if (item == Item) return std::string(buffer + p + 3, length);
        p += 3 + length;
    }
    return std::nullopt;
}

} // namespace

FbDatabase::~FbDatabase() {
    if (Connected()) {
        try {
            Disconnect();
        } catch (const FbError&) {
            // The handle is released below regardless; a failing detach at
            // destruction has no one to report to.
        }
    }
    // Iterates over a copy because an observer may call RemoveObserver from its callback, which
    // would invalidate iterators of FObservers.
    const std::vector<FbDatabaseObserver*> observers = FObservers;
    for (FbDatabaseObserver* o : observers)
        o->DatabaseDestroying(*this);
}

void FbDatabase::Connect() {
    if (Connected()) return;
    const FbClient& client = FbClient::Load(LibraryName);
    if (DatabaseName.empty()) throw FbError("No database name is set.");
    // The length is passed as a short, which holds at most 32767.
    if (DatabaseName.size() > 32767) throw FbError("The database name is too long.");
    const std::string dpb = BuildDpb(Params);
    FbStatus status;
    // Attaching goes into a local handle, so a failed attempt throws with the object still
    // unconnected. The members are set before AfterConnect runs, so the callback can already use
    // the connection.
    isc_db_handle handle = 0;
    client.Api().attach_database(status.Vec(), static_cast<short>(DatabaseName.size()),
                                 DatabaseName.c_str(), &handle, static_cast<short>(dpb.size()),
                                 dpb.data());
    client.Check(status.v);
    FClient = &client;
    FHandle = handle;
    if (AfterConnect) AfterConnect(*this);
}

void FbDatabase::NotifyDisconnecting() {
    const std::vector<FbDatabaseObserver*> observers = FObservers;
    for (FbDatabaseObserver* o : observers)
        o->DatabaseDisconnecting(*this);
}

void FbDatabase::Disconnect() {
    if (!Connected()) return;
    // Observers need a live handle to roll back and free their statements, so they are told before
    // the detach.
    NotifyDisconnecting();
    FbStatus status;
    FClient->Api().detach_database(status.Vec(), &FHandle);
    if (status.Failed()) {
        // A lost connection cannot be detached; its handle is gone either
        // way. Any other failure keeps the attachment.
        switch (status.v[1]) {
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_att_shutdown:
        case isc_shutdown:
        case isc_bad_db_handle:
            FHandle = 0;
            break;
        default:
            break;
        }
        // Throws for every failed detach, including those that cleared the handle above. After a
        // lost connection the caller gets the error, yet Connected() is already false and Connect
        // can be called again.
        FClient->Check(status.v);
    }
    FHandle = 0;
}

int FbDatabase::DatabaseSQLDialect() {
    const std::optional<std::string> value =
        InfoItem(Client(), &FHandle, isc_info_db_sql_dialect, true);
    // A missing, empty or zero answer counts as dialect 1; otherwise the first byte is the
    // dialect.
    if (!value || value->empty()) return 1;
    const int dialect = static_cast<unsigned char>((*value)[0]);
    return dialect == 0 ? 1 : dialect;
}

int FbDatabase::OdsVersion() {
    if (!Connected()) return 0;
    const std::optional<std::string> value =
        InfoItem(Client(), &FHandle, isc_info_ods_version, false);
    if (!value) return 0;
    // A little-endian number.
    int version = 0;
    // Starts from the last, most significant byte: for the bytes 12, 0 the value goes 0, then 0 *
    // 256 + 12 = 12.
    for (auto c = value->rbegin(); c != value->rend(); ++c)
        version = version * 256 + static_cast<unsigned char>(*c);
    return version;
}

// info := isc_info_firebird_version length count { text-length text } isc_info_end;
// the first text is the server's own (a remote attachment adds the network
// layer's).
std::string FbDatabase::ServerVersion() {
    const FbClient& client = Client();
    const char items[] = {isc_info_firebird_version, isc_info_end};
    char buffer[512] = {};
    FbStatus status;
    client.Api().database_info(status.Vec(), &FHandle, sizeof items, items, sizeof buffer, buffer);
    client.Check(status.v);
    if (buffer[0] != isc_info_firebird_version) return {};
    const std::size_t length =
        static_cast<unsigned char>(buffer[1]) | (static_cast<unsigned char>(buffer[2]) << 8);
    // The length covers the count byte, the text's length byte and the text, hence the minimum of
    // 2. The 3 is the item header in front of them.
    if (length < 2 || 3 + length > sizeof buffer) return {};
    const std::size_t textLength = static_cast<unsigned char>(buffer[4]);
    // With a length of 30 the first text may take up to 28 bytes; a longer one, or a count of
    // zero, gives an empty result.
    if (static_cast<unsigned char>(buffer[3]) == 0 || 2 + textLength > length) return {};
    return std::string(buffer + 5, textLength);
}

void FbDatabase::CreateDatabase() {
    if (Connected()) throw FbError("The database is connected; disconnect it first.");
    const FbClient& client = FbClient::Load(LibraryName);
    if (DatabaseName.empty()) throw FbError("No database name is set.");
    std::string sql = "CREATE DATABASE " + support::QuotedLiteral(DatabaseName);
    // Lines are appended as they stand, as SQL clauses; they do not pass through BuildDpb, so
    // "name=value" entries meant for Connect do not fit here.
    for (const std::string& line : Params.Lines) {
        if (!line.empty()) sql += " " + line;
    }
    FbStatus status;
    // The statement runs without an existing attachment, so both handles start at zero and the
    // call fills in the one of the new database.
    isc_db_handle handle = 0;
    isc_tr_handle transaction = 0;
    client.Api().dsql_execute_immediate(status.Vec(), &handle, &transaction, 0, sql.c_str(),
                                        static_cast<unsigned short>(SQLDialect), nullptr);
    client.Check(status.v);
    FClient = &client;
    FHandle = handle;
}

const FbClient& FbDatabase::Client() const {
    if (!Connected() || !FClient) throw FbError("The database is not connected.");
    return *FClient;
}

void FbDatabase::AddObserver(FbDatabaseObserver* observer) {
    // A second registration is ignored, so an observer is called once per event and a single
    // RemoveObserver is enough.
    if (std::find(FObservers.begin(), FObservers.end(), observer) == FObservers.end()) {
        FObservers.push_back(observer);
    }
}

void FbDatabase::RemoveObserver(FbDatabaseObserver* observer) {
    FObservers.erase(std::remove(FObservers.begin(), FObservers.end(), observer), FObservers.end());
}

} // namespace platform
