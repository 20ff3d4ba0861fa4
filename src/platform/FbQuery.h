// The query component: SQL text with ":NAME" parameters, executed on a
// database in a transaction. A SELECT (or a selectable EXECUTE BLOCK) opens
// a forward-only cursor positioned on its first row; EXECUTE PROCEDURE
// returns its output values as one row; anything else just runs. The
// statement handle is owned here and freed when the text changes, the
// database disconnects or the component ends.
#pragma once

#include "platform/FbDatabase.h"
#include "platform/FbParams.h"
#include "platform/FbSqlda.h"
#include "platform/FbTransaction.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

// A column of the current row.
struct FbField {
    std::string Name; // alias as the statement names it
    FbValue Value;

    bool IsNull() const { return Value.IsNull(); }
    std::string AsString() const { return Value.AsString(); }
    std::int64_t AsInt64() const { return Value.AsInt64(); }
    std::int32_t AsInteger() const { return Value.AsInteger(); }
    double AsDouble() const { return Value.AsDouble(); }
};

class FbQuery : private FbDatabaseObserver, private FbTransactionObserver {
public:
    FbQuery();
    ~FbQuery();
    FbQuery(const FbQuery&) = delete;
    FbQuery& operator=(const FbQuery&) = delete;

    FbDatabase* Database() const { return FDatabase; }
    void SetDatabase(FbDatabase* database);
    FbTransaction* Transaction() const { return FTransaction; }
    void SetTransaction(FbTransaction* transaction);

    const std::string& SQL() const { return FSQL; }
    // Sets the text; when ParamCheck is on its markers become Params (new
    // entries, all null). The same text again keeps the prepared statement
    // and the values.
    void SetSQL(const std::string& sql);

    // When off, the text goes to the server as written and Params stays
    // empty (colons in PSQL bodies are not parameters). Applies to the next
    // SetSQL.
    bool ParamCheck() const { return FParamCheck; }
    void SetParamCheck(bool value) { FParamCheck = value; }

    FbParams& Params() { return FParams; }
    // Throws FbError when there is no parameter of that name.
    FbParam& ParamByName(const std::string& name) { return FParams.ByName(name); }

    void Prepare();
    bool Prepared() const { return FStatement != 0; }
    // Frees the statement handle (closing its cursor).
    void Unprepare();

    // Prepares when needed, binds the parameters by position and runs the
    // statement. Throws FbError with the server's message.
    void ExecQuery();

    // A row is available (after ExecQuery of a statement that returns rows).
    bool Open() const { return FOpen; }
    bool Eof() const { return FEof; }
    // Fetches the next row; Eof() after the last.
    void Next();
    // Closes the cursor.
    void Close();

    std::size_t FieldCount() const { return FFields.size(); }
    const FbField& Field(std::size_t index) const { return FFields.at(index); }
    // Column of that name (ASCII case ignored), or null.
    const FbField* FindField(const std::string& name) const;
    // Throws FbError when the statement has no such column.
    const FbField& FieldByName(const std::string& name) const;

private:
    void DatabaseDisconnecting(FbDatabase& database) override;
    void DatabaseDestroying(FbDatabase& database) override;
    void TransactionEnding(FbTransaction& transaction) override;
    void TransactionDestroying(FbTransaction& transaction) override;

    void Require();
    void BindInput();
    void ReadRow();
    int StatementType();
    void FreeStatement(unsigned short option);

    FbDatabase* FDatabase = nullptr;
    FbTransaction* FTransaction = nullptr;
    std::string FSQL;
    std::string FServerText; // FSQL with the markers replaced by "?"
    bool FParamCheck = true;
    bool FParsedWithCheck = true;
    FbParams FParams;
    std::vector<std::size_t> FMarkerParams; // parameter index of each marker

    const FbClient* FClient = nullptr; // of the database the statement was prepared on
    isc_stmt_handle FStatement = 0;
    int FType = 0;
    FbSqlda FIn;
    std::vector<XSQLVAR> FInDescribed; // input types as the server described them
    FbSqlda FOut;
    bool FOpen = false;
    bool FCursor = false;
    bool FEof = true;
    std::vector<FbField> FFields;
};

} // namespace platform
