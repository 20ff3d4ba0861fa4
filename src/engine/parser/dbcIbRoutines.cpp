// The Firebird 3 stored routines beside procedures: PSQL functions and
// packages (CREATE, ALTER, CREATE OR ALTER, RECREATE, DROP). Their bodies
// are read like procedure bodies; the extended parser reads what is inside
// them (dbcIbExParserRoutines.cpp).
#include "engine/parser/dbcIbParser.h"

#include "engine/model/dbcModel.h"

namespace engine {

// result: type [attributes] (the RETURNS token has been skipped); a reused
// function's result is emptied first
void TIbParser::ReadFunctionResult(TFldData* Result) {
    Result->DataType = 0;
    Result->DomainName.clear();
    Result->TypeOf = false;
    Result->Size = 0;
    Result->Precision = 0;
    Result->Scale = 0;
    Result->SubType = 0;
    Result->SegmentSize = 0;
    Result->CharSet.clear();
    Result->Collation.clear();
    Result->DefaultValue.clear();
    Result->Nullable = true;
    Result->Dimensions.clear();
    Result->ReturnArgument = 0;
    ReadType(Result, nullptr);
}

// external routine (st_FireBird_3x): EXTERNAL NAME 'name' ENGINE engine [AS 'text']
// A routine of an external engine has no body here: its name, engine and
// text are passed to the server as written. False when the current token
// is not EXTERNAL (or the level has no external routines).
bool TIbParser::ReadExternalRoutine() {
    if (!Fb3() || TokenType != kwEXTERNAL) return false;
    NextToken();
    ExpectWord("NAME");
    if (IsWord("NAME")) NextToken();
    Expect(tkString);
    if (TokenType == tkString) NextToken();
    ExpectWord("ENGINE");
    if (IsWord("ENGINE")) NextToken();
    if (AtName())
        NextToken();
    else
        Expect(tkIdent);
    if (TokenType == kwAS) {
        NextExpect(tkString);
        if (TokenType == tkString) NextToken();
    }
    return true;
}

// function (st_FireBird_3x): {CREATE | ALTER | CREATE OR ALTER | RECREATE} FUNCTION name
//   ["(" [param [, param ...]] ")"] RETURNS type [DETERMINISTIC]
//   {AS body | EXTERNAL NAME 'name' ENGINE engine [AS 'text']} terminator
// param: column definition (a DEFAULT or "=" value included)
// Reuse: a function of that name already filed is altered in place.
void TIbParser::ParseFunction(TStatementAction Action, bool Reuse) {
    NextExpect(tkIdent);
    const std::string name = TokenType == tkIdent ? TokenText : "";
    std::unique_ptr<TUdfData> created;
    TUdfData* f = Reuse && Objs ? Objs->FindFunction(name) : nullptr;
    if (f) {
        f->SetSource("");
        f->Arguments.Clear();
        f->EntryPoint.clear();
        f->ModuleName.clear();
    } else {
        created = std::make_unique<TUdfData>(Objs);
        created->SetName(name);
        f = created.get();
    }
    f->Result->TableName = name;
    NextToken();
    if (TokenType == tkLParen) {
        NextToken();
        if (TokenType == tkRParen) {
            NextToken();
        } else {
            for (;;) {
                std::unique_ptr<TFldData> p = ReadColumn(nullptr);
                p->TableName = name;
                p->OwnerObject = f;
                const std::string key = p->Name;
                f->Arguments.Add(key, std::move(p));
                if (TokenType != tkComma) break;
                NextToken();
            }
            Expect(tkRParen);
            NextToken();
        }
    }
    Expect(kwRETURNS);
    if (TokenType == kwRETURNS) NextToken();
    ReadFunctionResult(f->Result.get());
    if (IsWord("DETERMINISTIC")) NextToken();
    LogLine("Function: " + name);
    if (!ReadExternalRoutine()) {
        Expect(kwAS);
        ReadBody(f, -1);
    }
    Expect(tkTerminator);
    KeepTrailingComment();
    Emit(sqlDDL, name, sotFunction, Action);
    if (created) AddObject(std::move(created), false);
    NextToken();
}

// package (st_FireBird_3x): {CREATE | ALTER | CREATE OR ALTER | RECREATE} PACKAGE name
//   AS BEGIN { routine header ";" } END terminator
// package body: {CREATE | RECREATE} PACKAGE BODY name AS BEGIN { routine } END terminator
// The header and the body of one package are one object in the structure.
void TIbParser::ParsePackage(TStatementAction Action) {
    NextToken();
    const bool body = IsWord("BODY");
    if (body) NextToken();
    Expect(tkIdent);
    const std::string name = TokenType == tkIdent ? TokenText : "";
    std::unique_ptr<TPkgData> created;
    TPkgData* p = Objs && !name.empty() ? Objs->FindPackage(name) : nullptr;
    if (!p) {
        created = std::make_unique<TPkgData>(Objs);
        created->SetName(name);
        p = created.get();
    }
    // The body text goes to BodySource; Source keeps the header's text.
    const std::string header = p->Source;
    if (!body) {
        p->Functions.clear();
        p->Procedures.clear();
        p->HasHeader = true;
    } else {
        p->HasBody = true;
    }
    LogLine((body ? "Package body: " : "Package: ") + name);
    NextExpect(kwAS);
    ReadBody(p, -1);
    if (body) {
        p->BodySource = p->Source;
        p->SetSource(header);
    }
    Expect(tkTerminator);
    KeepTrailingComment();
    Emit(sqlDDL, name, body ? sotPackageBody : sotPackage, Action);
    if (created) AddObject(std::move(created), false);
    NextToken();
}

// drop routine (st_FireBird_3x): DROP FUNCTION name terminator
//   | DROP PACKAGE [BODY] name terminator
// (the FUNCTION or PACKAGE token is current)
void TIbParser::ParseDropRoutine(TStmtObjType Type) {
    if (Type == sotPackage) {
        NextToken();
        if (IsWord("BODY")) {
            Type = sotPackageBody;
            NextToken();
        }
    } else {
        NextToken();
    }
    Expect(tkIdent);
    const std::string name = TokenType == tkIdent ? TokenText : "";
    if (TokenType != tkTerminator && TokenType != tkEOF) NextToken();
    EndStatement(sqlDDL, name, Type, saDrop);
}

} // namespace engine
