// The script executor's base: the ordered list of statement records, the
// events through which it reports, and the loading of a script into records.
#pragma once

#include "engine/frame/EngineEvents.h"
#include "engine/frame/MsgManager.h"
#include "engine/frame/dbcDBOptions.h"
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
    // Makes a record of a statement and appends it unless OnStatementAdd
    // refuses it; returns the record kept, or null.
    virtual TStatement* AddStatement(const std::string& SQL, std::uint8_t StatementType,
                                     const std::string& ObjName, std::uint8_t ObjType,
                                     std::uint8_t Action, const std::string& SubName);

    // Frees every record.
    void ClearStatements();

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

class TSQLExec : public TCustomSQLExec {
public:
    TSQLExec();
    ~TSQLExec() override;

    const char* ClassName() const override { return "TSQLExec"; }

    // Copies Value into the owned options.
    void SetIBServerOptions(const TIBSQLExecOptions& Value) { IBServerOptions->Assign(Value); }

    const std::unique_ptr<TConnectionOptions> ConnectionOptions;
    const std::unique_ptr<TIBSQLExecOptions> IBServerOptions;
};

} // namespace engine
