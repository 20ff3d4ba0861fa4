/*
 * Starts and ends one server transaction and keeps its handle, where 0 means not active. It
 * observes its database, so that a disconnect or the database's destruction rolls the transaction
 * back, and it passes the coming end on to its own observers before the server is called. Explicit
 * calls report errors by throwing; the rollbacks forced by a change of database or by destruction
 * swallow FbError.
 */
#include "platform/FbTransaction.h"

#include <algorithm>

namespace platform {

namespace {

// One entry of the transaction's database list, laid out as the client
// library reads it.
struct TransactionBlock {
    isc_db_handle* database;
    long tpbLength;
    const char* tpb;
};

} // namespace

FbTransaction::~FbTransaction() {
    // Must come before the database is let go, because Rollback reaches the client library through
    // it.
    RollbackQuietly();
    // The loop runs over a copy, so an observer may remove itself from the list while it is being
    // called.
    const std::vector<FbTransactionObserver*> observers = FObservers;
    for (FbTransactionObserver* o : observers)
        o->TransactionDestroying(*this);
    if (FDatabase) FDatabase->RemoveObserver(this);
}

void FbTransaction::SetDefaultDatabase(FbDatabase* database) {
    if (database == FDatabase) return;
    // The old transaction belongs to the old database, so it has to end while FDatabase still
    // points there.
    RollbackQuietly();
    if (FDatabase) FDatabase->RemoveObserver(this);
    FDatabase = database;
    if (FDatabase) FDatabase->AddObserver(this);
}

const FbClient& FbTransaction::Client() const {
    if (!FDatabase) throw FbError("The transaction has no database.");
    return FDatabase->Client();
}

void FbTransaction::StartTransaction() {
    if (Active()) throw FbError("The transaction is already active.");
    if (!FDatabase) throw FbError("The transaction has no database.");
    const FbClient& client = FDatabase->Client();
    const std::string tpb = BuildTpb(Params);
    TransactionBlock block{FDatabase->Handle(), static_cast<long>(tpb.size()),
                           tpb.empty() ? nullptr : tpb.data()};
    FbStatus status;
    // The handle goes to a local first; when Check throws, FHandle stays 0 and the transaction
    // counts as not started.
    isc_tr_handle handle = 0;
    client.Api().start_multiple(status.Vec(), &handle, 1, &block);
    client.Check(status.v);
    FHandle = handle;
}

void FbTransaction::Commit() {
    if (!Active()) throw FbError("The transaction is not active.");
    const FbClient& client = Client();
    NotifyEnding();
    FbStatus status;
    client.Api().commit_transaction(status.Vec(), &FHandle);
    // When Check throws, FHandle is not cleared here, so after a failed commit the transaction
    // still counts as active and can be rolled back. The observers have been told of its end by
    // then.
    client.Check(status.v);
    FHandle = 0;
}

void FbTransaction::Rollback() {
    if (!Active()) throw FbError("The transaction is not active.");
    const FbClient& client = Client();
    NotifyEnding();
    FbStatus status;
    client.Api().rollback_transaction(status.Vec(), &FHandle);
    client.Check(status.v);
    FHandle = 0;
}

void FbTransaction::SetActive(bool value) {
    if (value == Active()) return;
    value ? StartTransaction() : Rollback();
}

void FbTransaction::RollbackQuietly() {
    if (!Active()) return;
    try {
        Rollback();
    } catch (const FbError&) {
        // The attachment is going away (or gone); the server ends the
        // transaction with it.
    }
    // Cleared even after a failed rollback, so that Active() is false whatever the server
    // answered.
    FHandle = 0;
}

void FbTransaction::NotifyEnding() {
    const std::vector<FbTransactionObserver*> observers = FObservers;
    for (FbTransactionObserver* o : observers)
        o->TransactionEnding(*this);
}

void FbTransaction::DatabaseDisconnecting(FbDatabase&) {
    RollbackQuietly();
}

void FbTransaction::DatabaseDestroying(FbDatabase&) {
    RollbackQuietly();
    // Keeps the destructor from calling RemoveObserver on a database that no longer exists.
    FDatabase = nullptr;
}

void FbTransaction::AddObserver(FbTransactionObserver* observer) {
    // Adding an observer twice has no effect, so it is told of each event once.
    if (std::find(FObservers.begin(), FObservers.end(), observer) == FObservers.end()) {
        FObservers.push_back(observer);
    }
}

void FbTransaction::RemoveObserver(FbTransactionObserver* observer) {
    FObservers.erase(std::remove(FObservers.begin(), FObservers.end(), observer), FObservers.end());
}

} // namespace platform
