#include "engine/exec/dbcSQL_Exec.h"

#include "engine/frame/EngineHooks.h"

#include <iterator>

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
    if (!st) st = std::make_unique<TStatement>();
    return st;
}

void TCustomSQLExec::LoadFromStream(std::istream& Stream) {
    const std::string text((std::istreambuf_iterator<char>(Stream)),
                           std::istreambuf_iterator<char>());
    LoadFromStrings(SplitScriptLines(text));
}

TStatement* TCustomSQLExec::AddStatement(const std::string& SQL, std::uint8_t StatementType,
                                         const std::string& ObjName, std::uint8_t ObjType,
                                         std::uint8_t Action, const std::string& SubName) {
    if (SQL.empty()) return nullptr;
    std::unique_ptr<TStatement> st = CreateStatement();
    st->SetText(SQL);
    st->StatementType = StatementType;
    st->ObjName = ObjName;
    st->ObjType = ObjType;
    st->Action = Action;
    st->SubName = SubName;
    bool accept = true;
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
    if (St.ObjType == 11) {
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
    if (text.empty() && !St.SQL.empty()) text = St.SQL.front();
    return text;
}

TSQLExec::TSQLExec()
    : ConnectionOptions(std::make_unique<TConnectionOptions>()),
      IBServerOptions(std::make_unique<TIBSQLExecOptions>()) {}

TSQLExec::~TSQLExec() = default;

} // namespace engine
