// The Firebird executor's own steps: SET NAMES, the CONNECT text and the
// description of an object.
#include "engine/exec/dbcDescriptionSQL.h"
#include "engine/exec/dbcIBSQLExec.h"
#include "engine/frame/dbcDBEngine.h"
#include "support/StringFuncs.h"

#include <cctype>
#include <exception>

namespace engine {

namespace {

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

} // namespace

bool TIBSQLExec::ExecuteStatement(TStatement* St) {
    CurrentStatement = St;
    if (St->StatementType == sqlSetNames) {
        IBServerOptions->SetDBCharSet(St->ObjName);
        if (Fb3Level()) UseConnectionCharSet(IBServerOptions->DBCharSet());
        return true;
    }
    if (!Fb3Level()) return TSQLExec::ExecuteStatement(St);
    switch (St->StatementType) {
    case sqlSet:
        if (St->ObjName == "AUTODDL") AutoDDL = St->SubName != "OFF";
        return true;
    case sqlCommit:
    case sqlRollback:
        return EndTransaction(St->StatementType == sqlCommit);
    case sqlSelect:
        // As in isql the query runs and its rows are fetched, so that what
        // it calls happens; the rows themselves are not shown.
        if (!DBCConnection() || !Query) return false;
        if (!DBCConnection()->GetConnected()) DBCConnection()->SetConnected(true);
        return ExecDML();
    default:
        return TSQLExec::ExecuteStatement(St);
    }
}

bool TIBSQLExec::EndTransaction(bool Commit) {
    LogLine(Commit ? "< Commit >" : "< Rollback >");
    TDBCCustomConnection* connection = DBCConnection();
    if (!connection || !connection->GetConnected() || !connection->InTransaction()) return true;
    try {
        if (Commit)
            connection->Commit();
        else
            connection->Rollback();
        return true;
    } catch (const std::exception& e) {
        Error(StatementError(e.what()));
        // A transaction that cannot be committed is given up.
        RollbackAfterFailure();
        return false;
    }
}

void TIBSQLExec::UseConnectionCharSet(const std::string& CharSet) {
    // As in isql, the attachment made next works in it; an open one keeps
    // its character set.
    if (DBCConnection() && !CharSet.empty()) DBCConnection()->UseCharSet(CharSet);
}

// connect: CONNECT [DATABASE] 'db' { USER 'x' | PASSWORD 'x' | ROLE 'x' | other token }
// literal: ' { character | '' } '
void TIBSQLExec::ParseConnect(const std::string& Text) {
    TConnectionOptions& o = *ConnectionOptions;
    o.DatabaseName.clear();
    o.UserName.clear();
    o.Password.clear();
    o.RoleName.clear();

    std::string* target = nullptr; // field of the keyword just read
    bool haveDatabase = false;
    std::size_t i = 0;
    const std::size_t n = Text.size();
    while (i < n) {
        const char c = Text[i];
        if (c == '\'') {
            std::string literal;
            for (++i; i < n; ++i) {
                if (Text[i] == '\'') {
                    if (i + 1 < n && Text[i + 1] == '\'') {
                        literal += '\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += Text[i];
            }
            if (target) {
                *target = literal;
            } else if (!haveDatabase) {
                o.DatabaseName = literal;
                haveDatabase = true;
            }
            target = nullptr;
        } else if (IsWordChar(c)) {
            const std::size_t start = i;
            while (i < n && IsWordChar(Text[i]))
                ++i;
            const std::string word = support::UpperAscii(Text.substr(start, i - start));
            if (word == "USER")
                target = &o.UserName;
            else if (word == "PASSWORD")
                target = &o.Password;
            else if (word == "ROLE")
                target = &o.RoleName;
            else
                target = nullptr;
        } else {
            ++i;
        }
    }
}

int TIBSQLExec::ServerODSVersion() {
    return DBCConnection() ? DBCConnection()->ODSVersion() : 0;
}

TUpdateDescriptionType TIBSQLExec::DescriptionMode() {
    // Firebird 3 (on-disk structure 12) and later refuse updates of the
    // system tables and offer COMMENT ON for descriptions.
    return ServerODSVersion() >= kCommentOnFromODS ? udComment : udSysTables;
}

bool TIBSQLExec::UpdateDescription() {
    const TStatement& st = *CurrentStatement;
    if (DescriptionMode() == udComment) {
        std::string sql, problem;
        const int dialect = DBCConnection()->EngineOptions().SQLDialect;
        if (!CommentOnDescription(st, dialect, IBServerOptions->SQLServerVersion, sql, problem)) {
            Error(problem);
            return false;
        }
        // The text is a literal: colons inside it are no parameters.
        return RunDescription(false, {sql}, {});
    }
    TSysTableDescription d = SysTableDescription(st);
    if (d.Lines.empty()) {
        Error("No description can be written for object type " + std::to_string(st.ObjType) + " (" +
              st.ObjName + ").");
        return false;
    }
    d.Keys.insert(d.Keys.begin(), {"DESCRIPTION", st.Description});
    return RunDescription(true, d.Lines, d.Keys);
}

bool TIBSQLExec::RunDescription(bool ParamCheck, const std::vector<std::string>& Lines,
                                const std::vector<std::pair<std::string, std::string>>& Params) {
    TDBCCustomConnection& connection = *DBCConnection();
    bool result;
    bool committing = false;
    try {
        Query->SetParamCheck(ParamCheck);
        if (!connection.InTransaction()) connection.StartTransaction();
        if (TDBCParams* params = Query->Params()) params->Clear();
        for (const std::string& line : Lines)
            Query->GetSQL()->Add(line);
        for (const auto& [name, value] : Params) {
            if (TDBCParam* param = Query->ParamByName(name)) param->SetString(value);
        }
        Query->ExecSQL();
        committing = true;
        if (!ScriptTransactions() || AutoDDL) connection.Commit();
        result = true;
    } catch (const std::exception& e) {
        Error(StatementError(e.what()));
        if (!ScriptTransactions() || committing) RollbackAfterFailure();
        result = false;
    }
    ClearQuerySQL();
    Query->SetParamCheck(true);
    return result;
}

} // namespace engine
