/*
 * Runs one SQL statement through the client API and turns its rows into FbValue fields. SetSQL
 * parses the markers, Prepare allocates and describes the statement, BindInput copies parameter
 * values into the input area, and ExecQuery runs it; Next and ReadRow then move each row from the
 * output area into FFields. FOpen, FCursor and FEof together describe the result state. The
 * observer callbacks keep the handle and the pointers in step with the database and the
 * transaction: losing the connection drops the statement, while the end of a transaction only
 * closes the cursor.
 */
#include "platform/FbQuery.h"

#include "platform/FbBlob.h"
#include "support/StringFuncs.h"

#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// A first guess for the descriptor areas; Prepare enlarges them when the server reports more
// columns or parameters.
constexpr int InitialColumns = 16;
// Return code of dsql_fetch when no row is left; it is not an error.
constexpr ISC_STATUS EndOfCursor = 100;

// Calendar date of a day count since 17 November 1858 (the server's day 0).
void CivilFromDays(long days, int& year, unsigned& month, unsigned& day) {
    // Years are counted from 1 March, so the leap day falls at the end of a year, and in eras of
    // 400 years or 146097 days. Day 40587 gives z = 719468, era 4, doe 135080, yoe 369, doy 306
    // and mp 10, which is 1970-01-01.
    long z = days - 40587 + 719468; // days since 1970-01-01, shifted to 0000-03-01
    // Division truncates toward zero, so negative values are shifted first to round down; doe then
    // stays within 0 to 146096.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next calendar year.
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

std::string DateText(ISC_DATE date) {
    int y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(date, y, m, d);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", y, m, d);
    return text;
}

// Time of day in units of 1/10000 second.
std::string TimeText(ISC_TIME time) {
    // 452961234 splits into 45296 seconds and fraction 1234, giving "12:34:56.1234". The fraction
    // is left out when it is zero.
    const unsigned seconds = time / 10000, fraction = time % 10000;
    char text[32];
    if (fraction) {
        std::snprintf(text, sizeof text, "%02u:%02u:%02u.%04u", seconds / 3600, seconds / 60 % 60,
                      seconds % 60, fraction);
    } else {
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    }
    return text;
}

// Copies the bytes instead of casting the pointer, so the buffer need not be aligned for T.
template <typename T> T Read(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

FbQuery::FbQuery() : FIn(InitialColumns), FOut(InitialColumns) {}

// The statement is dropped first, while both components are still attached; after that neither may
// call back into this object. A component destroyed earlier has already set its pointer here to
// null.
FbQuery::~FbQuery() {
    Unprepare();
    if (FDatabase) FDatabase->RemoveObserver(this);
    if (FTransaction) FTransaction->RemoveObserver(this);
}

void FbQuery::SetDatabase(FbDatabase* database) {
    if (database == FDatabase) return;
    // The handle belongs to the old connection, so it must go before the pointer changes.
    Unprepare();
    if (FDatabase) FDatabase->RemoveObserver(this);
    FDatabase = database;
    if (FDatabase) FDatabase->AddObserver(this);
}

void FbQuery::SetTransaction(FbTransaction* transaction) {
    if (transaction == FTransaction) return;
    // Only the cursor depends on the transaction. The prepared statement stays and can run in the
    // next one.
    Close();
    if (FTransaction) FTransaction->RemoveObserver(this);
    FTransaction = transaction;
    if (FTransaction) FTransaction->AddObserver(this);
}

void FbQuery::SetSQL(const std::string& sql) {
    // The ParamCheck setting used for the last parse counts too: the same text is parsed again
    // after the setting was switched.
    if (sql == FSQL && FParamCheck == FParsedWithCheck) return;
    Unprepare();
    FSQL = sql;
    FParsedWithCheck = FParamCheck;
    if (FParamCheck) {
        FbParsedSql parsed = ParseSqlParams(sql);
        FServerText = std::move(parsed.Text);
        // For "A = :X or B = :Y or C = :X" the parameters are X and Y and FMarkerParams is 0, 1,
        // 0, so one value can feed several "?" positions.
        FMarkerParams = FParams.Fill(parsed.Markers);
    } else {
        FServerText = sql;
        FParams.Clear();
        FMarkerParams.clear();
    }
}

// Checks everything an API call needs before a handle is touched, so a missing piece gives a clear
// message instead of a server error.
void FbQuery::Require() {
    if (!FDatabase) throw FbError("The query has no database.");
    if (!FDatabase->Connected()) throw FbError("The database is not connected.");
    if (!FTransaction) throw FbError("The query has no transaction.");
    if (!FTransaction->Active()) throw FbError("The transaction is not active.");
}

void FbQuery::Prepare() {
    if (Prepared()) return;
    Require();
    if (support::TrimmedView(FServerText).empty()) {
        throw FbError("The query has no SQL text.");
    }
    const FbClient& client = FDatabase->Client();
    const unsigned short dialect = static_cast<unsigned short>(FDatabase->SQLDialect);
    FbStatus status;
    client.Api().dsql_allocate_statement(status.Vec(), FDatabase->Handle(), &FStatement);
    client.Check(status.v);
    // Set before the try block because both StatementType and FreeStatement reach the API through
    // FClient.
    FClient = &client;
    try {
        FOut.Resize(InitialColumns);
        client.Api().dsql_prepare(status.Vec(), FTransaction->Handle(), &FStatement, 0,
                                  FServerText.c_str(), dialect, FOut.Get());
        client.Check(status.v);
        // The server reports the full column count even when the area is too small for it. With 20
        // columns and room for 16, the area is enlarged and described again; without this, the
        // last 4 would have no description.
        if (FOut.Count() > FOut.Allocated()) {
            FOut.Resize(FOut.Count());
            client.Api().dsql_describe(status.Vec(), &FStatement, dialect, FOut.Get());
            client.Check(status.v);
        }
        FOut.AllocateBuffers();

        FIn.Resize(InitialColumns);
        client.Api().dsql_describe_bind(status.Vec(), &FStatement, dialect, FIn.Get());
        client.Check(status.v);
        if (FIn.Count() > FIn.Allocated()) {
            FIn.Resize(FIn.Count());
            client.Api().dsql_describe_bind(status.Vec(), &FStatement, dialect, FIn.Get());
            client.Check(status.v);
        }
        FIn.AllocateBuffers();
        // BindInput overwrites type, scale and length in FIn to match each value, so the server's
        // own description is kept here for later runs.
        FInDescribed.assign(FIn.Get()->sqlvar, FIn.Get()->sqlvar + FIn.Count());

        FType = StatementType();
    } catch (...) {
        // A statement that failed halfway is dropped, so Prepared() is false and the next call
        // starts afresh.
        FreeStatement(DSQL_drop);
        throw;
    }
    // The fields exist from here on with null values; ReadRow fills them by the same index. The
    // alias is copied by its stated length, not up to a terminator.
    FFields.clear();
    for (int i = 0; i < FOut.Count(); ++i) {
        const XSQLVAR& v = FOut.Var(i);
        FFields.push_back(
            {std::string(v.aliasname, static_cast<std::size_t>(v.aliasname_length)), FbValue()});
    }
}

// info := item length value ; length is two bytes, value length bytes, both
// little-endian.
int FbQuery::StatementType() {
    const char items[] = {isc_info_sql_stmt_type};
    char buffer[16] = {};
    FbStatus status;
    FClient->Api().dsql_sql_info(status.Vec(), &FStatement, sizeof items, items, sizeof buffer,
                                 buffer);
    FClient->Check(status.v);
    // Type 0 matches none of the types ExecQuery tests for, so such a statement is handled by its
    // output columns alone.
    if (buffer[0] != isc_info_sql_stmt_type) return 0;
    const int length =
        static_cast<unsigned char>(buffer[1]) | (static_cast<unsigned char>(buffer[2]) << 8);
    int value = 0;
    for (int k = 0; k < length && k < 4; ++k) {
        // Length bytes 4, 0 and value bytes 1, 0, 0, 0 give 1. At most four bytes are taken, as
        // many as the int holds.
        value |= static_cast<unsigned char>(buffer[3 + k]) << (8 * k);
    }
    return value;
}

// DSQL_close ends the cursor and keeps the statement; DSQL_drop releases the statement as well.
// The status is not examined, since this also runs in the destructor and in Prepare's error path,
// where a second exception must not arise.
void FbQuery::FreeStatement(unsigned short option) {
    if (!FStatement || !FClient) return;
    FbStatus status;
    FClient->Api().dsql_free_statement(status.Vec(), &FStatement, option);
    if (option == DSQL_drop) FStatement = 0;
}

void FbQuery::Unprepare() {
    Close();
    FreeStatement(DSQL_drop);
    FStatement = 0;
    FType = 0;
    FFields.clear();
}

void FbQuery::BindInput() {
    const int n = FIn.Count();
    // The counts differ, for instance, when ParamCheck is off and the text holds "?" markers, as
    // FMarkerParams is then empty.
    if (static_cast<std::size_t>(n) != FMarkerParams.size()) {
        throw FbError("The statement takes " + std::to_string(n) + " parameters; its text marks " +
                      std::to_string(FMarkerParams.size()) + ".");
    }
    for (int i = 0; i < n; ++i) {
        XSQLVAR& var = FIn.Var(i);
        const XSQLVAR& described = FInDescribed[static_cast<std::size_t>(i)];
        // Each run starts from the server's description, since the previous one may have left
        // another type in var. The low bit marks the variable as nullable, so the indicator is
        // honoured even for a parameter described as not null.
        var.sqltype = static_cast<ISC_SHORT>(described.sqltype | 1);
        var.sqlscale = described.sqlscale;
        var.sqlsubtype = described.sqlsubtype;
        var.sqllen = described.sqllen;
        const FbValue& value = FParams[FMarkerParams[static_cast<std::size_t>(i)]].Value;
        const int base = described.sqltype & ~1;
        if (value.IsNull()) {
            *var.sqlind = -1;
            // A null still gets a buffer of the described size; the extra two bytes cover the
            // length prefix of a VARYING.
            FIn.SetBuffer(i, static_cast<std::size_t>(var.sqllen) + sizeof(short));
            continue;
        }
        *var.sqlind = 0;
        if (base == SQL_BLOB) {
            const std::string bytes =
                value.GetKind() == FbValue::Kind::String || value.GetKind() == FbValue::Kind::Blob
                    ? value.Bytes()
                    : value.AsString();
            // The contents are stored as a new blob in the current transaction on every run, and
            // only its id is bound.
            const ISC_QUAD id =
                WriteBlob(*FClient, FDatabase->Handle(), FTransaction->Handle(), bytes);
            var.sqllen = sizeof id;
            std::memcpy(FIn.SetBuffer(i, sizeof id), &id, sizeof id);
            continue;
        }
        switch (value.GetKind()) {
        case FbValue::Kind::Integer: {
            const std::int64_t v = value.IntegerValue();
            var.sqltype = SQL_INT64 | 1;
            // The value's scale counts decimal places, while the API wants a negative exponent:
            // 1234 with scale 2 goes out as sqlscale -2, meaning 12.34. The server converts it to
            // the column's type.
            var.sqlscale = static_cast<ISC_SHORT>(-value.Scale());
            var.sqlsubtype = 0;
            var.sqllen = sizeof v;
            std::memcpy(FIn.SetBuffer(i, sizeof v), &v, sizeof v);
            break;
        }
        case FbValue::Kind::Double: {
            const double v = value.DoubleValue();
            var.sqltype = SQL_DOUBLE | 1;
            var.sqlscale = 0;
            var.sqlsubtype = 0;
            var.sqllen = sizeof v;
            std::memcpy(FIn.SetBuffer(i, sizeof v), &v, sizeof v);
            break;
        }
        default: {
            const std::string& bytes = value.Bytes();
            // sqllen is a signed 16-bit field, so 32767 is the largest length it can carry. An
            // empty string passes as text of length 0, which is distinct from null.
            if (bytes.size() > 32767) {
                throw FbError("The value of parameter \"" +
                              FParams[FMarkerParams[static_cast<std::size_t>(i)]].Name() +
                              "\" is longer than 32767 bytes.");
            }
            // Text keeps the character set the server described for it;
            // text given for another type goes as plain bytes for the
            // server to convert.
            if (base != SQL_TEXT && base != SQL_VARYING) var.sqlsubtype = 0;
            var.sqltype = SQL_TEXT | 1;
            var.sqlscale = 0;
            var.sqllen = static_cast<ISC_SHORT>(bytes.size());
            char* buffer = FIn.SetBuffer(i, bytes.size());
            if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
            break;
        }
        }
    }
}

void FbQuery::ExecQuery() {
    // Checked on each run, because a statement can stay prepared after its transaction has ended.
    Require();
    Prepare();
    // A cursor left from the previous run must be closed before the same statement is executed
    // again.
    Close();
    // Such a statement would change the transaction behind the back of FbTransaction, whose handle
    // and state would no longer match the server's.
    if (FType == isc_info_sql_stmt_start_trans || FType == isc_info_sql_stmt_commit ||
        FType == isc_info_sql_stmt_rollback) {
        throw FbError("Transactions are started and ended through the transaction component, "
                      "not with SQL statements.");
    }
    BindInput();
    const unsigned short dialect = static_cast<unsigned short>(FDatabase->SQLDialect);
    // A statement without parameters is given no input area at all.
    XSQLDA* in = FIn.Count() > 0 ? FIn.Get() : nullptr;
    FbStatus status;
    if (FType == isc_info_sql_stmt_select || FType == isc_info_sql_stmt_select_for_upd) {
        FClient->Api().dsql_execute(status.Vec(), FTransaction->Handle(), &FStatement, dialect, in);
        FClient->Check(status.v);
        FCursor = true;
        // These flags are set before the first fetch because Next refuses to work on a closed
        // result. An empty result leaves Open() true and Eof() true.
        FOpen = true;
        FEof = false;
        Next();
    } else if (FOut.Count() > 0) {
        // The output values arrive with the call itself, without a cursor, so Next has nothing to
        // fetch and just reports the end.
        FClient->Api().dsql_execute2(status.Vec(), FTransaction->Handle(), &FStatement, dialect, in,
                                     FOut.Get());
        FClient->Check(status.v);
        ReadRow();
        FCursor = false;
        FOpen = true;
        FEof = false;
    } else {
        FClient->Api().dsql_execute(status.Vec(), FTransaction->Handle(), &FStatement, dialect, in);
        FClient->Check(status.v);
    }
}

void FbQuery::Next() {
    if (!FOpen) throw FbError("The query has no open result.");
    if (FEof) return;
    if (!FCursor) {
        // The single row of EXECUTE PROCEDURE has been read.
        FEof = true;
        return;
    }
    FbStatus status;
    const ISC_STATUS rc = FClient->Api().dsql_fetch(
        status.Vec(), &FStatement, static_cast<unsigned short>(FDatabase->SQLDialect), FOut.Get());
    // Tested before the status check. FFields keeps the values of the last row.
    if (rc == EndOfCursor) {
        FEof = true;
        return;
    }
    FClient->Check(status.v);
    ReadRow();
}

void FbQuery::Close() {
    // Only a real cursor needs closing on the server; the single row of a procedure does not. The
    // statement stays prepared, and calling this twice does no harm.
    if (FOpen && FCursor && FStatement) FreeStatement(DSQL_close);
    FOpen = false;
    FCursor = false;
    FEof = true;
}

void FbQuery::ReadRow() {
    for (int i = 0; i < FOut.Count(); ++i) {
        const XSQLVAR& v = FOut.Var(i);
        FbValue& value = FFields[static_cast<std::size_t>(i)].Value;
        // The indicator has a meaning only when the low bit of the type says the column is
        // nullable.
        if ((v.sqltype & 1) && *v.sqlind < 0) {
            value = FbValue();
            continue;
        }
        const char* d = v.sqldata;
        // The opposite of BindInput: sqlscale -2 with the raw number 1234 becomes Integer(1234,
        // 2).
        const int scale = -v.sqlscale;
        switch (v.sqltype & ~1) {
        case SQL_TEXT:
            // CHAR columns are taken at their full declared length, including trailing blanks.
            value = FbValue::String(std::string(d, static_cast<std::size_t>(v.sqllen)));
            break;
        case SQL_VARYING: {
            // A VARYING starts with a two-byte length, followed by the text.
            const auto length = static_cast<unsigned short>(Read<short>(d));
            value = FbValue::String(std::string(d + sizeof(short), length));
            break;
        }
        case SQL_SHORT:
            value = FbValue::Integer(Read<short>(d), scale);
            break;
        case SQL_LONG:
            value = FbValue::Integer(Read<ISC_LONG>(d), scale);
            break;
        case SQL_INT64:
            value = FbValue::Integer(Read<ISC_INT64>(d), scale);
            break;
        case SQL_FLOAT:
            value = FbValue::Double(Read<float>(d));
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            value = FbValue::Double(Read<double>(d));
            break;
        case SQL_TIMESTAMP: {
            const auto ts = Read<ISC_TIMESTAMP>(d);
            value =
                FbValue::String(DateText(ts.timestamp_date) + " " + TimeText(ts.timestamp_time));
            break;
        }
        case SQL_TYPE_DATE:
            value = FbValue::String(DateText(Read<ISC_DATE>(d)));
            break;
        case SQL_TYPE_TIME:
            value = FbValue::String(TimeText(Read<ISC_TIME>(d)));
            break;
        case SQL_BOOLEAN:
            value = FbValue::Integer(*d ? 1 : 0);
            break;
        case SQL_BLOB:
            // The row holds only the blob's id; the contents are read here at once, while the
            // transaction is active.
            value = FbValue::Blob(
                ReadBlob(*FClient, FDatabase->Handle(), FTransaction->Handle(), Read<ISC_QUAD>(d)));
            break;
        case SQL_NULL:
            value = FbValue();
            break;
        default:
            throw FbError("The column \"" + FFields[static_cast<std::size_t>(i)].Name +
                          "\" has a type that cannot be read (" + std::to_string(v.sqltype & ~1) +
                          ").");
        }
    }
}

const FbField* FbQuery::FindField(const std::string& name) const {
    for (const FbField& f : FFields) {
        if (support::SameText(f.Name, name)) return &f;
    }
    return nullptr;
}

const FbField& FbQuery::FieldByName(const std::string& name) const {
    if (const FbField* f = FindField(name)) return *f;
    throw FbError("Field \"" + name + "\" not found.");
}

void FbQuery::DatabaseDisconnecting(FbDatabase&) {
    Unprepare();
}

void FbQuery::DatabaseDestroying(FbDatabase&) {
    Unprepare();
    // Cleared so that the destructor and SetDatabase do not call RemoveObserver on an object that
    // is going away.
    FDatabase = nullptr;
}

void FbQuery::TransactionEnding(FbTransaction&) {
    Close();
}

void FbQuery::TransactionDestroying(FbTransaction&) {
    Close();
    FTransaction = nullptr;
}

} // namespace platform
