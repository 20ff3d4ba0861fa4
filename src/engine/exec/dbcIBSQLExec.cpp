#include "engine/exec/dbcIBSQLExec.h"

#include "engine/model/dbcModel.h"
#include "engine/parser/dbcIbExParser.h"

namespace engine {

TIBSQLExec::TIBSQLExec() {
    ServerType = stIBServer;
}

TIBSQLExec::~TIBSQLExec() = default;

std::unique_ptr<TIbParser> TIBSQLExec::CreateParser(TObjs* Structure) {
    return std::make_unique<TIbExParser>(Structure);
}

void TIBSQLExec::LoadFromStrings(const std::vector<std::string>& Lines) {
    LoadScript(TScriptText::FromLines(Lines));
}

void TIBSQLExec::LoadFromText(std::string Text) {
    LoadScript(TScriptText::FromRaw(std::move(Text)));
}

void TIBSQLExec::LoadScript(TScriptText Script) {
    ClearStatements();
    Messages.Clear();

    auto structure = std::make_unique<TObjs>();
    std::unique_ptr<TIbParser> parser = CreateParser(structure.get());
    parser->IBServerOptions->SQLServerVersion = IBServerOptions->SQLServerVersion;
    parser->IBServerOptions->SQLDialect = 1;
    parser->OnErrorMessage = OnErrorMessage;
    parser->OnLogNextLine = OnLogNextLine;
    parser->OnProgressUpdate = OnProgressUpdate;
    parser->OnStatement = [this](TCustomParser*, const std::string& SQL,
                                 TStatementType StatementType, const std::string& ObjName,
                                 TStmtObjType ObjType, TStatementAction Action,
                                 const std::string& SubName, TStatement*& Statement) {
        Statement = AddStatement(SQL, StatementType, ObjName, ObjType, Action, SubName);
    };

    LogLine("Loading script...");
    parser->ParseScript(std::move(Script), structure.get());
    ConnectionOptions->Assign(*parser->ConnectionOptions);
    IBServerOptions->Assign(*parser->IBServerOptions);
    Messages.AppendFrom(&parser->Messages);
    LogLine("Script loaded.");

    // The parser refers to the structure: it goes first.
    parser.reset();
    structure.reset();
}

} // namespace engine
