/*
 * Holds the server-independent part of script execution: the statement list, the event callbacks,
 * the short texts that describe a statement, and the run itself. A loader fills the list through
 * AddStatement; Execute then creates one query, passes the statements in order to ExecuteStatement
 * and finally commits and restores the connection state. ExecuteStatement chooses a step by
 * statement type and can be overridden for a particular server. Steps share Query,
 * CurrentStatement and ErrorCount, and Error is what raises the count that decides the result of a
 * run.
 */
#include "engine/exec/dbcSQL_Exec.h"

#include "engine/frame/EngineHooks.h"
#include "engine/parser/dbcSecretText.h"

#include <cctype>
#include <exception>

namespace engine {

TCustomSQLExec::TCustomSQLExec() = default;

TCustomSQLExec::~TCustomSQLExec() = default;

void TCustomSQLExec::LogLine(const std::string& Text) {
    if (OnLogNextLine) OnLogNextLine(this, Text);
}

void TCustomSQLExec::Progress(int Value, int MaxValue) {
    if (OnProgressUpdate) OnProgressUpdate(this, Value, MaxValue);
}

void TCustomSQLExec::Error(const std::string& Text) {
    if (OnErrorMessage)
        OnErrorMessage(this, Text);
    else
        ShowEngineMessage(Text);
    // Counted whether or not a handler is set, because Execute judges the run by this number.
    ++ErrorCount;
}

void TCustomSQLExec::BeforeStatementExecute(int Index) {
    if (OnBeforeStatementExecute) OnBeforeStatementExecute(this, Index);
}

void TCustomSQLExec::AfterStatementExecute(int Index) {
    if (OnAfterStatementExecute) OnAfterStatementExecute(this, Index);
}

std::unique_ptr<TStatement> TCustomSQLExec::CreateStatement() {
    std::unique_ptr<TStatement> st;
    if (OnStatementCreate) OnStatementCreate(this, st);
    // The handler may supply its own statement object; a plain one is made when it leaves st
    // empty.
    if (!st) st = std::make_unique<TStatement>();
    return st;
}

void TCustomSQLExec::LoadFromStream(std::istream& Stream) {
    LoadFromText(TScriptText::ReadAll(Stream));
}

void TCustomSQLExec::LoadFromText(std::string Text) {
    LoadFromStrings(SplitScriptLines(Text));
}

TStatement* TCustomSQLExec::AddStatement(std::string_view SQL, TStatementType StatementType,
                                         const std::string& ObjName, TStmtObjType ObjType,
                                         TStatementAction Action, const std::string& SubName,
                                         std::shared_ptr<const std::string> Source) {
    // Callers must expect nullptr, both for empty SQL and when OnStatementAdd refuses the
    // statement. Otherwise the pointer refers to an object owned by Statements and stays valid
    // until the list is cleared.
    if (SQL.empty()) return nullptr;
    std::unique_ptr<TStatement> st = CreateStatement();
    st->SetText(SQL, std::move(Source));
    st->StatementType = StatementType;
    st->ObjName = ObjName;
    st->ObjType = ObjType;
    st->Action = Action;
    st->SubName = SubName;
    bool accept = true;
    // Called after the fields are filled, so the handler can judge the statement by type, name and
    // action.
    if (OnStatementAdd) OnStatementAdd(st.get(), accept);
    if (!accept) return nullptr;
    Statements.push_back(std::move(st));
    return Statements.back().get();
}

void TCustomSQLExec::ClearStatements() {
    Statements.clear();
}

std::string DescribeStatement(const TStatement& St) {
    std::string text;
    if (St.ObjType == sotColumn) {
        // A column always reads as an alteration of its table, whatever Action says: SubName T and
        // ObjName F give "T (F): alter".
        text = St.SubName + " (" + St.ObjName + ")" + ": alter";
    } else {
        text = St.ObjName;
        switch (St.Action) {
        case saCreate:
            text += ": create";
            break;
        case saAlter:
            text += ": alter";
            break;
        case saDrop:
            text += ": drop";
            break;
        case saDescription:
            text += ": description";
            break;
        case saInsert:
            text += ": insert";
            break;
        case saUpdate:
            text += ": update";
            break;
        case saDelete:
            text += ": delete";
            break;
        default:
            break;
        }
    }
    // A shown text never carries a password.
    if (text.empty() && !St.SQL.empty()) text = MaskPasswords(St.SQL.front());
    return text;
}

std::string StatementHead(const TStatement& St, std::size_t MaxLength) {
    // words: blank-separated runs of the text; a quoted literal is one word
    std::vector<std::string> words;
    // Masking works on the whole statement, before it is split and shortened.
    const std::string text = MaskPasswords(St.Text());
    for (std::size_t i = 0; i < text.size();) {
        // The cast keeps bytes from 128 up from counting as blanks where char is signed.
        if (static_cast<unsigned char>(text[i]) <= ' ') {
            ++i;
            continue;
        }
        std::string word;
        while (i < text.size() && static_cast<unsigned char>(text[i]) > ' ') {
            if (text[i] == '\'' || text[i] == '"') {
                const char quote = text[i];
                word += text[i++];
                // Blanks inside a literal do not end the word. A doubled quote closes one literal
                // and opens the next within the same word, and an unclosed one runs to the end of
                // the text.
                while (i < text.size() && text[i] != quote)
                    word += text[i++];
                if (i < text.size()) word += text[i++];
            } else {
                word += text[i++];
            }
        }
        words.push_back(std::move(word));
    }
    std::string head;
    for (const std::string& word : words) {
        // MaxLength does not include the dots. With a limit of 10, "select a from t" stops at
        // "select a", since 8 + 1 + 4 is 13, and returns "select a ...".
        if (!head.empty() && head.size() + 1 + word.size() > MaxLength) return head + " ...";
        // A first word that is too long is cut, so that the head is not left empty.
        if (head.empty() && word.size() > MaxLength) return word.substr(0, MaxLength) + "...";
        if (!head.empty()) head += ' ';
        head += word;
    }
    return head;
}

TSQLExec::TSQLExec()
    : ConnectionOptions(std::make_unique<TConnectionOptions>()),
      IBServerOptions(std::make_unique<TIBSQLExecOptions>()) {}

TSQLExec::~TSQLExec() = default;

void TSQLExec::SetDBCConnection(TDBCCustomConnection* Value) {
    if (Value == FDBCConnection) return;
    // The connection is not owned. Registering for its free notification lets Notification clear
    // the pointer when it is destroyed, and the old registration is dropped when the connection
    // changes.
    if (FDBCConnection) RemoveFreeNotification(FDBCConnection);
    FDBCConnection = Value;
    if (FDBCConnection) FreeNotification(FDBCConnection);
}

void TSQLExec::Notification(TEngineComponent* Component) {
    TCustomSQLExec::Notification(Component);
    if (Component == FDBCConnection) FDBCConnection = nullptr;
}

void TSQLExec::ClearStatements() {
    // CurrentStatement points into the list, so it is reset before the statements are freed.
    CurrentStatement = nullptr;
    TCustomSQLExec::ClearStatements();
}

bool TSQLExec::Execute() {
    ErrorCount = CountedLoadErrors();
    CurrentStatement = nullptr;
    AutoDDL = true;
    // Matters for an empty script, which succeeds only if no load errors were counted.
    bool result = ErrorCount == 0;
    if (Statements.empty()) {
        LogLine("Update script is empty.");
        return result;
    }
    if (!FDBCConnection) {
        Error(std::string(ClassName()) + "(" + Name + "): Connection property not assigned.");
        return false;
    }
    TDBCCustomConnection& connection = *FDBCConnection;
    // Remembered so that a connection opened by a step of this run is closed at the end, while one
    // the caller had open stays open.
    const bool wasConnected = connection.GetConnected();
    Query = connection.CreateQuery();
    if (!Query) {
        Error(std::string(ClassName()) + "(" + Name + "): The connection gives no query.");
        return false;
    }
    LogLine("Updating target database...");
    const int count = static_cast<int>(Statements.size());
    Progress(0, count - 1);
    // Errors of the load count, but do not stop the run.
    result = true;
    for (int index = 0; index < count; ++index) {
        // Checked before the next statement, so the failing one still gets its progress and
        // after-execute events. Load errors do not trigger it, as result was set to true above.
        if (!result && BreakOnError) {
            LogLine("< Break on Error! >");
            break;
        }
        BeforeStatementExecute(index);
        TStatement* st = Statements[static_cast<std::size_t>(index)].get();
        bool ok = false;
        try {
            ok = ExecuteStatement(st);
        } catch (const std::exception& e) {
            // The steps catch what the database library throws; this is the
            // last line for anything else, so that nothing leaves the run.
            Error(e.what());
        }
        result = result && ok;
        Progress(index, count - 1);
        AfterStatementExecute(index);
        PumpEngineMessages();
    }
    // A blob file lives for one run.
    BlobStream.reset();
    // clear alone keeps the capacity; shrink_to_fit asks for the memory of a large blob to be
    // given back.
    BlobBuffer.clear();
    BlobBuffer.shrink_to_fit();
    try {
        // Ends a transaction still open after the last statement, before the connection may be
        // closed. This also happens after a break on error.
        if (connection.InTransaction()) connection.Commit();
        if (!wasConnected) connection.SetConnected(false);
    } catch (const std::exception& e) {
        Error(e.what());
    }
    // Load errors and a failed commit count here too, so the run can fail although every statement
    // succeeded.
    if (ErrorCount > 0) {
        LogLine("< Script executed: " + std::to_string(ErrorCount) + " errors... >");
        result = false;
    } else {
        LogLine("< Script executed succesfully! >");
    }
    Query.reset();
    return result;
}

bool TSQLExec::ExecuteStatement(TStatement* St) {
    CurrentStatement = St;
    if (!FDBCConnection || !Query) return false;
    // Only statements that need an open database connect on demand. CONNECT, RECONNECT, CREATE
    // DATABASE and the blob file setting go straight to their own steps.
    switch (St->StatementType) {
    case sqlDDL:
    case sqlExecute:
    case sqlDescription:
    case sqlInsert:
    case sqlUpdate:
    case sqlDelete:
        // A failed connect is reported by the connection itself; the step
        // then reports what it cannot do.
        if (!FDBCConnection->GetConnected()) FDBCConnection->SetConnected(true);
        break;
    default:
        break;
    }
    switch (St->StatementType) {
    case sqlConnect:
        return ExecConnect();
    case sqlReconnect:
        return ExecReconnect();
    case sqlCreateDatabase:
        return ExecCreateDatabase();
    case sqlSetBlobFile:
        return ExecBlobFile();
    case sqlDDL:
    case sqlExecute:
        return ExecSQLStatement();
    case sqlDescription:
        return ExecDescription();
    case sqlInsert:
    case sqlUpdate:
    case sqlDelete:
        return ExecDML();
    case sqlSet:
        // Oracle passes its SET forms to the server; nothing to do elsewhere.
        return ServerType == stOracleServer ? ExecSQLStatement() : true;
    default:
        // Types without a step here count as done, so they neither fail the run nor trigger a
        // break on error.
        return true;
    }
}

} // namespace engine
