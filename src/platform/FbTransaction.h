// The transaction component: its parameters as TPB words ("concurrency",
// "nowait", ...), a default database, and the transaction handle it owns.
// An active transaction is rolled back when the component is destroyed or
// its database disconnects.
#pragma once

#include "platform/FbDatabase.h"
#include "platform/FbParamBlocks.h"

#include <vector>

namespace platform {

class FbTransaction;

// Queries hear through this interface when the transaction ends (their
// cursors are closed by the server) and when it is destroyed.
class FbTransactionObserver {
public:
    virtual void TransactionEnding(FbTransaction& transaction) = 0;
    virtual void TransactionDestroying(FbTransaction& transaction) = 0;

protected:
    ~FbTransactionObserver() = default;
};

class FbTransaction : private FbDatabaseObserver {
public:
    FbTransaction() = default;
    ~FbTransaction();
    FbTransaction(const FbTransaction&) = delete;
    FbTransaction& operator=(const FbTransaction&) = delete;

    // TPB words (see BuildTpb).
    FbParamList Params;

    FbDatabase* DefaultDatabase() const { return FDatabase; }
    // Rolls back an active transaction first when the database changes.
    void SetDefaultDatabase(FbDatabase* database);

    // Throws FbError when already active, without a connected database or
    // when the server refuses.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool Active() const { return FHandle != 0; }
    // Starts or ends (rolling back) the transaction.
    void SetActive(bool value);

    isc_tr_handle* Handle() { return &FHandle; }
    const FbClient& Client() const;

    void AddObserver(FbTransactionObserver* observer);
    void RemoveObserver(FbTransactionObserver* observer);

private:
    void DatabaseDisconnecting(FbDatabase& database) override;
    void DatabaseDestroying(FbDatabase& database) override;
    void NotifyEnding();
    void RollbackQuietly();

    FbDatabase* FDatabase = nullptr;
    isc_tr_handle FHandle = 0;
    std::vector<FbTransactionObserver*> FObservers;
};

} // namespace platform
