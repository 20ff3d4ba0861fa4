// The script executor's base: the ordered list of statement records, the
// events through which it reports, and the loading of a script into records.
#pragma once

#include "engine/exec/dbcBlobFile.h"
#include "engine/frame/EngineEvents.h"
#include "engine/frame/MsgManager.h"
#include "engine/frame/dbcDBEngine.h"
#include "engine/frame/dbcDBOptions.h"
#include "engine/parser/dbcScriptText.h"
#include "engine/parser/dbcStatement.h"

#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace engine {

using TStatementExecuteEvent = std::function<void(TEngineComponent* Sender, int index)>;
// Called before a record is made; a handler may supply the record itself.
using TStatementCreateEvent =
    std::function<void(TEngineComponent* Sender, std::unique_ptr<TStatement>& Statement)>;
// Called for every new record; clearing Accept drops it.
using TStatementAddEvent = std::function<void(TStatement* st, bool& Accept)>;
// Supplies the value of a data statement's parameter (which arrives Null).
using TGetParamValueEvent = std::function<void(TEngineComponent* Sender, TDBCParam& Param)>;

class TCustomSQLExec : public TEngineComponent {
public:
    TCustomSQLExec();
    ~TCustomSQLExec() override;
    TCustomSQLExec(const TCustomSQLExec&) = delete;
    TCustomSQLExec& operator=(const TCustomSQLExec&) = delete;

    const char* ClassName() const override { return "TCustomSQLExec"; }

    virtual void LogLine(const std::string& Text);
    virtual void Progress(int Value, int MaxValue);
    // Reports Text to the error handler (or a message box) and counts it.
    virtual void Error(const std::string& Text);
    virtual void BeforeStatementExecute(int Index);
    virtual void AfterStatementExecute(int Index);
    virtual std::unique_ptr<TStatement> CreateStatement();
    // Reads the lines of Stream from its current position (CR LF, CR or LF
    // end a line) and loads them.
    virtual void LoadFromStream(std::istream& Stream);
    virtual void LoadFromStrings(const std::vector<std::string>& Lines) = 0;
    // Loads a script read whole (CR LF, CR or LF end a line); by default
    // through LoadFromStrings.
    virtual void LoadFromText(std::string Text);
    // Makes a record of a statement and appends it unless OnStatementAdd
    // refuses it; returns the record kept, or null. A record whose text lies
    // in Source (the parser's script text) shares it instead of a copy.
    virtual TStatement* AddStatement(std::string_view SQL, TStatementType StatementType,
                                     const std::string& ObjName, TStmtObjType ObjType,
                                     TStatementAction Action, const std::string& SubName,
                                     std::shared_ptr<const std::string> Source = nullptr);

    // Frees every record.
    virtual void ClearStatements();

    std::vector<std::unique_ptr<TStatement>> Statements;
    bool BreakOnError = false;
    TLogNextLineEvent OnLogNextLine;
    TProgressUpdateEvent OnProgressUpdate;
    TErrorMessageEvent OnErrorMessage;
    TStatementExecuteEvent OnBeforeStatementExecute;
    TStatementExecuteEvent OnAfterStatementExecute;
    TStatementCreateEvent OnStatementCreate;
    TStatementAddEvent OnStatementAdd;
    std::int32_t ErrorCount = 0;
    std::uint8_t ServerType = 0;
    TMsgManager Messages;
};

// The log text of a record: its object and what is done to it, or the first
// line of its text.
std::string DescribeStatement(const TStatement& St);
// The first words of a record's text on one line (blanks and line breaks
// collapsed, cut after about MaxLength characters with "..."), for error
// texts; the literal after PASSWORD is shown as '***'.
std::string StatementHead(const TStatement& St, std::size_t MaxLength = 60);

// Where the transactions of a run end.
enum class TTransactionRule : int {
    // The engine's rule: every definition is committed as it runs; data
    // statements stay in the open transaction, and when one fails it is
    // rolled back together with the data statements since the last commit.
    // The script's COMMIT and ROLLBACK still end the open transaction.
    Engine = 0,
    // isql's rule: COMMIT, ROLLBACK and SET AUTODDL decide; a failed
    // statement is undone alone and the open transaction goes on.
    Script = 1,
};

class TSQLExec : public TCustomSQLExec {
public:
    TSQLExec();
    ~TSQLExec() override;

    const char* ClassName() const override { return "TSQLExec"; }

    // Copies Value into the owned options.
    void SetIBServerOptions(const TIBSQLExecOptions& Value) { IBServerOptions->Assign(Value); }

    // The connection the statements run on; not owned. Becomes null when
    // that component is destroyed.
    TDBCCustomConnection* DBCConnection() const { return FDBCConnection; }
    virtual void SetDBCConnection(TDBCCustomConnection* Value);

    void ClearStatements() override;

    // Runs every record in list order on DBCConnection. True when no step
    // failed and no error was reported during the run. Exceptions of the
    // database library are reported and never leave it.
    virtual bool Execute();
    // Carries out one record by its statement type.
    virtual bool ExecuteStatement(TStatement* St);

    // The steps below work on CurrentStatement, Query and DBCConnection
    // during Execute.

    // Fills ConnectionOptions from the text of a CONNECT statement; the base
    // reads nothing.
    virtual void ParseConnect(const std::string& Text);
    // Writes the description of CurrentStatement; the base runs its text.
    virtual bool UpdateDescription();
    // Values of the query's parameters: blob references from the blob file,
    // GetParamValue for the rest. False when a blob could not be read.
    virtual bool SetParams();
    virtual bool ExecConnect();
    virtual bool ExecReconnect();
    virtual bool ExecCreateDatabase();
    virtual bool ExecDescription();
    virtual bool ExecBlobFile();
    // INSERT, UPDATE and DELETE; a SELECT too where it is run
    // (st_FireBird_3x), every row fetched and none shown.
    virtual bool ExecDML();
    virtual bool ExecSQLStatement();
    // Null, then whatever OnGetParamValue sets.
    virtual void GetParamValue(TDBCParam& Param);

    // Errors of the last load that count as errors of a run (Execute starts
    // its count with them); none in the base.
    virtual std::int32_t CountedLoadErrors() const { return 0; }

    const std::unique_ptr<TConnectionOptions> ConnectionOptions;
    const std::unique_ptr<TIBSQLExecOptions> IBServerOptions;
    // Who decides where transactions end (the engine's rule unless set).
    TTransactionRule TransactionRule = TTransactionRule::Engine;
    // SET AUTODDL of the script (the script's rule): while off, definitions
    // stay in the open transaction until COMMIT. On at the start of every run.
    bool AutoDDL = true;
    // The query of the current run; exists only during Execute.
    std::unique_ptr<TDBCQuery> Query;
    std::string BlobFileName;
    // The blob file of the run, from SET BLOBFILE to the end of Execute.
    std::unique_ptr<TBlobFile> BlobStream;
    std::string BlobBuffer;
    // The record being executed; not owned, null before the first.
    TStatement* CurrentStatement = nullptr;
    TGetParamValueEvent OnGetParamValue;
    // The line break of the loaded script; a statement goes to the server
    // with it, so that what the server stores keeps the script's line ends.
    std::string ScriptLineBreak = "\r\n";

protected:
    void Notification(TEngineComponent* Component) override;

    // Hands the executor's options to the connection (CONNECT, RECONNECT,
    // CREATE DATABASE).
    void AssignConnectionOptions();
    // Empties the query's text; never throws.
    void ClearQuerySQL();
    // Rolls back what a failed step leaves open, reporting a failure of the
    // rollback itself.
    void RollbackAfterFailure();
    // Whether the script's own COMMIT, ROLLBACK and SET AUTODDL decide the
    // transaction (TTransactionRule::Script on Firebird): a failed statement
    // is then undone alone by the server and the open transaction goes on,
    // as in isql.
    bool ScriptTransactions() const;
    // Message followed by the script line and first words of the record
    // being executed.
    std::string StatementError(const std::string& Message) const;
    // The text of the record being executed as the server gets it: its
    // lines joined with the script's line break.
    std::string ServerText() const;

private:
    TDBCCustomConnection* FDBCConnection = nullptr;
};

} // namespace engine
