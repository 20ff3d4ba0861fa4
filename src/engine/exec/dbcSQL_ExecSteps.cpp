// The steps that carry out each kind of statement record: definitions in a
// transaction of their own, data statements with parameters, descriptions,
// CONNECT, RECONNECT, CREATE DATABASE and SET BLOBFILE.
#include "engine/exec/dbcSQL_Exec.h"

#include <exception>
#include <sys/stat.h>

namespace engine {

void TSQLExec::ClearQuerySQL() {
    try {
        if (TDBCStrings* sql = Query->GetSQL()) sql->Clear();
    } catch (const std::exception&) {
        // Emptying the text only frees the statement handle, whose failure
        // the access layer already ignores.
    }
}

void TSQLExec::RollbackAfterFailure() {
    try {
        if (FDBCConnection->InTransaction()) FDBCConnection->Rollback();
    } catch (const std::exception& e) {
        Error(e.what());
    }
}

bool TSQLExec::ScriptTransactions() const {
    return ServerType == stIBServer && TransactionRule == TTransactionRule::Script;
}

std::string TSQLExec::StatementError(const std::string& Message) const {
    if (!CurrentStatement) return Message;
    std::string place = "Statement";
    if (CurrentStatement->Line > 0) place += " at line " + std::to_string(CurrentStatement->Line);
    return Message + "\r\n" + place + ": " + StatementHead(*CurrentStatement);
}

void TSQLExec::AssignConnectionOptions() {
    FDBCConnection->ConnectionOptions().Assign(*ConnectionOptions);
    FDBCConnection->EngineOptions().Assign(*IBServerOptions);
}

void TSQLExec::ParseConnect(const std::string& /*Text*/) {}

bool TSQLExec::UpdateDescription() {
    return ExecSQLStatement();
}

void TSQLExec::GetParamValue(TDBCParam& Param) {
    Param.Clear();
    if (OnGetParamValue) OnGetParamValue(this, Param);
}

bool TSQLExec::SetParams() {
    bool result = true;
    TDBCParams* params = Query->Params();
    if (!params) return true;
    for (std::size_t i = 0; i < params->Count(); ++i) {
        TDBCParam& param = (*params)[i];
        std::uint64_t offset = 0, size = 0;
        if (BlobStream && ParseBlobReference(param.Name(), offset, size)) {
            try {
                BlobStream->Read(offset, size, BlobBuffer);
                param.SetBlob(std::move(BlobBuffer));
                BlobBuffer.clear();
            } catch (const std::exception& e) {
                BlobBuffer.clear();
                param.Clear();
                Error(param.Name() + ": " + e.what());
                result = false;
            }
        } else {
            GetParamValue(param);
        }
    }
    return result;
}

std::string TSQLExec::ServerText() const {
    // The record's lines are joined with CR LF, and no line holds a line break
    // of its own.
    const std::string_view joined = CurrentStatement->SQL.Joined();
    if (ScriptLineBreak == "\r\n") return std::string(joined);
    std::string text;
    text.reserve(joined.size());
    for (std::size_t at = 0;;) {
        const std::size_t end = joined.find("\r\n", at);
        text.append(
            joined.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) break;
        text += ScriptLineBreak;
        at = end + 2;
    }
    return text;
}

bool TSQLExec::ExecSQLStatement() {
    TDBCCustomConnection& connection = *FDBCConnection;
    bool result;
    if (connection.GetConnected()) {
        LogLine("< Exec SQL >: " + DescribeStatement(*CurrentStatement));
        result = true;
    } else {
        Error("Disconnected from database...");
        result = false;
    }
    if (!connection.GetConnected()) return result;
    const bool scriptTransactions = ScriptTransactions();
    bool committing = false;
    try {
        // MS SQL and ASE run definitions outside a transaction.
        if (!connection.InTransaction() && ServerType != stMSSQLServer &&
            ServerType != stASEServer) {
            connection.StartTransaction();
        }
        // Colons inside procedure and trigger bodies are not parameters.
        Query->SetParamCheck(false);
        if (TDBCParams* params = Query->Params()) params->Clear();
        Query->GetSQL()->Add(ServerText());
        Query->ExecSQL();
        Query->GetSQL()->Clear();
        // Where the script decides, EXECUTE PROCEDURE and EXECUTE BLOCK are
        // data work, and definitions wait for COMMIT while AUTODDL is off.
        const bool commit =
            !scriptTransactions || (AutoDDL && CurrentStatement->StatementType != sqlExecute);
        committing = true;
        if (commit && connection.InTransaction()) connection.Commit();
        result = true;
    } catch (const std::exception& e) {
        Error(StatementError(e.what()));
        ClearQuerySQL();
        result = false;
        // A commit that failed leaves a transaction that cannot be committed.
        if (!scriptTransactions || committing) RollbackAfterFailure();
    }
    ClearQuerySQL();
    Query->SetParamCheck(true);
    return result;
}

bool TSQLExec::ExecDML() {
    TDBCCustomConnection& connection = *FDBCConnection;
    bool result;
    try {
        if (!connection.InTransaction()) connection.StartTransaction();
        Query->SetParamCheck(true);
        if (TDBCParams* params = Query->Params()) params->Clear();
        Query->GetSQL()->Add(ServerText());
        TDBCParams* params = Query->Params();
        // A blob that could not be read has been reported; running the
        // statement without it would store a wrong value.
        if (params && params->Count() > 0 && !SetParams()) {
            ClearQuerySQL();
            if (!ScriptTransactions()) RollbackAfterFailure();
            Query->SetParamCheck(true);
            return false;
        }
        Query->ExecSQL();
        // A SELECT (st_FireBird_3x) is read to its end, as isql reads it.
        if (CurrentStatement->StatementType == sqlSelect) Query->FetchAll();
        Query->GetSQL()->Clear();
        // Data statements stay in the open transaction: the next definition
        // or the end of the run commits them.
        result = true;
    } catch (const std::exception& e) {
        Error(StatementError(e.what()));
        ClearQuerySQL();
        result = false;
        // This discards the earlier uncommitted data statements too, unless
        // the script decides (the server undid the failed statement alone).
        if (!ScriptTransactions()) RollbackAfterFailure();
    }
    ClearQuerySQL();
    Query->SetParamCheck(true);
    return result;
}

bool TSQLExec::ExecDescription() {
    LogLine("<Update Description>");
    return UpdateDescription();
}

bool TSQLExec::ExecConnect() {
    try {
        if (FDBCConnection->GetConnected()) FDBCConnection->SetConnected(false);
        if (CurrentStatement->StatementType == sqlConnect)
            ParseConnect(std::string(CurrentStatement->Text()));
        AssignConnectionOptions();
        // The connection reports why a connect failed; the run counts the
        // failure, so that it never ends as a success.
        FDBCConnection->SetConnected(true);
        if (!FDBCConnection->GetConnected()) {
            Error("Database connect failed.");
            return false;
        }
        // At st_FireBird_3x the line names the database actually opened (the
        // connection's database component may name another than the script).
        LogLine("Connect: \"" +
                (IBServerOptions->SQLServerVersion == st_FireBird_3x
                     ? FDBCConnection->ConnectionOptions().DatabaseName
                     : ConnectionOptions->DatabaseName) +
                "\"");
        if (ServerType == stIBServer) {
            std::string line = "Dialect: " + std::to_string(IBServerOptions->SQLDialect) + ".";
            if (!IBServerOptions->DBCharSet().empty())
                line += " DBCharSet: " + IBServerOptions->DBCharSet() + ".";
            LogLine(line);
        }
        return true;
    } catch (const std::exception& e) {
        Error(e.what());
        return false;
    }
}

bool TSQLExec::ExecReconnect() {
    try {
        LogLine("ReConnect...");
        FDBCConnection->SetConnected(false);
        AssignConnectionOptions();
        FDBCConnection->SetConnected(true);
        if (!FDBCConnection->GetConnected()) {
            Error("Database connect failed.");
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        Error(e.what());
        return false;
    }
}

bool TSQLExec::ExecCreateDatabase() {
    try {
        FDBCConnection->SetConnected(false);
        AssignConnectionOptions();
        if (FDBCConnection->CreateDatabase())
            FDBCConnection->SetConnected(true);
        else
            Error("Cann't create database.");
        // The refusal is counted as an error; the run goes on.
        return true;
    } catch (const std::exception& e) {
        Error(e.what());
        return false;
    }
}

bool TSQLExec::ExecBlobFile() {
    // A new SET BLOBFILE ends the previous file whether or not it succeeds.
    BlobStream.reset();
    BlobBuffer.clear();
    BlobFileName = CurrentStatement->ObjName;
    // Scripts arrive as streams, so there is no script folder to resolve a
    // bare file name against.
    if (BlobFileName.find('/') == std::string::npos) {
        Error("ScriptFileName not specified (for BlobFile).");
        return false;
    }
    struct stat st {};
    if (::stat(BlobFileName.c_str(), &st) != 0) {
        Error("BlobFile not found: " + BlobFileName);
        return false;
    }
    try {
        BlobStream = std::make_unique<TBlobFile>(BlobFileName);
        return true;
    } catch (const std::exception& e) {
        Error(e.what());
        return false;
    }
}

} // namespace engine
