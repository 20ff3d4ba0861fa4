// The Firebird parser's object statements: CREATE, ALTER, DROP and DECLARE
// of domains, generators, roles, exceptions, external functions,
// procedures, triggers and views. GRANT, REVOKE, COMMENT ON and DESCRIBE
// are in dbcIbGrants.cpp.
#include "engine/parser/dbcIbParser.h"

#include "engine/model/dbcModel.h"

namespace engine {

// create: CREATE {GENERATOR | SEQUENCE | ROLE | EXCEPTION | DOMAIN | PROCEDURE | TRIGGER
//        | VIEW | DATABASE | TABLE | GLOBAL TEMPORARY TABLE | [UNIQUE] [ASC | DESC] INDEX} ...
//      | CREATE OR ALTER ... | CREATE {USER | COLLATION} ... (st_FireBird_2x and later)
void TIbParser::ParseCreate() {
    NextToken();
    if (Level2x()) {
        if (TokenType == kwOR) {
            ParseCreateOrAlter();
            return;
        }
        if (TokenType == kwUSER) {
            ParseUser(saCreate);
            return;
        }
        if (IsWord("COLLATION")) {
            ParseCollation(saCreate);
            return;
        }
    }
    if (Fb3()) {
        // PSQL functions, packages and mappings are Firebird 3 forms.
        if (TokenType == kwFUNCTION) {
            ParseFunction(saCreate, false);
            return;
        }
        if (IsWord("PACKAGE")) {
            ParsePackage(saCreate);
            return;
        }
        if (AtMapping()) {
            ParseMapping(saCreate);
            return;
        }
    }
    if (AtGlobal()) {
        ReadGlobalTemporaryTable();
        return;
    }
    switch (TokenType) {
    case tkIdent:
        if (IsWord("SEQUENCE")) {
            ParseCreateGenerator();
        } else if (IsWord("ROLE")) {
            ParseCreateRole();
        } else {
            Error("Unknown CREATE statement.");
            Expect(tkTerminator);
            NextToken();
        }
        break;
    case kwASC:
    case kwDESC:
    case kwINDEX:
    case kwUNIQUE:
        ReadCreateIndex();
        break;
    case kwDATABASE:
        ParseConnect(true);
        break;
    case kwDOMAIN:
        ParseCreateDomain();
        break;
    case kwEXCEPTION:
        ParseException(false);
        break;
    case kwGENERATOR:
        ParseCreateGenerator();
        break;
    case kwPROCEDURE:
        ParseProcedure(false);
        break;
    case kwROLE:
        ParseCreateRole();
        break;
    case kwTRIGGER:
        ParseTrigger(false);
        break;
    case kwVIEW:
        ParseView(saCreate);
        break;
    case kwTABLE:
        ReadCreateTable(false);
        break;
    default:
        Error("Unknown CREATE-statement");
        break;
    }
}

// create or alter: CREATE OR ALTER {PROCEDURE | TRIGGER | VIEW | EXCEPTION} ...
//   (st_FireBird_2x and later)
//   | CREATE OR ALTER {SEQUENCE | GENERATOR | USER | FUNCTION | PACKAGE | [GLOBAL] MAPPING} ...
//   (st_FireBird_3x)
// A procedure or exception of that name already filed is reused, as ALTER does.
void TIbParser::ParseCreateOrAlter() {
    NextExpect(kwALTER);
    NextToken();
    switch (TokenType) {
    case kwPROCEDURE:
        ParseProcedure(true);
        return;
    case kwTRIGGER:
        ParseTrigger(false);
        return;
    case kwVIEW:
        ParseView(saCreate);
        return;
    case kwEXCEPTION:
        ParseException(true);
        return;
    default:
        break;
    }
    if (Fb3()) {
        switch (TokenType) {
        case kwGENERATOR:
            ParseCreateGenerator();
            return;
        case kwUSER:
            ParseUser(saAlter);
            return;
        case kwFUNCTION:
            ParseFunction(saAlter, true);
            return;
        default:
            break;
        }
        if (IsWord("SEQUENCE")) {
            ParseCreateGenerator();
            return;
        }
        if (IsWord("PACKAGE")) {
            ParsePackage(saAlter);
            return;
        }
        if (AtMapping()) {
            ParseMapping(saAlter);
            return;
        }
    }
    RefuseStatement("Unknown CREATE OR ALTER statement.");
}

// recreate: RECREATE {TABLE | GLOBAL TEMPORARY TABLE | VIEW | PROCEDURE | TRIGGER
//   | EXCEPTION} ... (st_FireBird_2x and later)
//   | RECREATE {SEQUENCE | GENERATOR | FUNCTION | PACKAGE [BODY]} ... (st_FireBird_3x)
// Each is read as its CREATE form.
void TIbParser::ParseRecreate() {
    NextToken();
    if (AtGlobal()) {
        ReadGlobalTemporaryTable();
        return;
    }
    switch (TokenType) {
    case kwTABLE:
        ReadCreateTable(false);
        return;
    case kwVIEW:
        ParseView(saCreate);
        return;
    case kwPROCEDURE:
        ParseProcedure(false);
        return;
    case kwTRIGGER:
        ParseTrigger(false);
        return;
    case kwEXCEPTION:
        ParseException(false);
        return;
    default:
        break;
    }
    if (Fb3()) {
        if (TokenType == kwGENERATOR || IsWord("SEQUENCE")) {
            ParseCreateGenerator();
            return;
        }
        if (TokenType == kwFUNCTION) {
            ParseFunction(saCreate, false);
            return;
        }
        if (IsWord("PACKAGE")) {
            ParsePackage(saCreate);
            return;
        }
    }
    RefuseStatement("Unknown RECREATE statement.");
}

// alter: ALTER {SEQUENCE | DOMAIN | EXCEPTION | INDEX | PROCEDURE | TABLE | TRIGGER} ...
void TIbParser::ParseAlter() {
    NextToken();
    if (Level2x()) {
        // alter (st_FireBird_2x and later) adds: ALTER VIEW, ALTER USER, ALTER ROLE,
        //   ALTER CHARACTER SET
        if (TokenType == kwVIEW) {
            ParseView(saAlter);
            return;
        }
        if (TokenType == kwUSER || (Fb3() && TokenType == kwCURRENT)) {
            ParseUser(saAlter);
            return;
        }
        if (IsKeyOrWord(kwROLE, "ROLE")) {
            ParseAlterRole();
            return;
        }
        if (TokenType == kwCHAR) {
            ParseAlterCharacterSet();
            return;
        }
        if (TokenType == kwEXTERNAL) {
            ParseAlterExternalFunction();
            return;
        }
    }
    if (Fb3()) {
        // alter (st_FireBird_3x) adds: ALTER {SEQUENCE | GENERATOR} ... RESTART, ALTER DOMAIN
        //   clauses, ALTER CURRENT USER, ALTER FUNCTION, ALTER PACKAGE, ALTER DATABASE
        if (TokenType == kwGENERATOR || IsWord("SEQUENCE")) {
            ParseAlterGenerator();
            return;
        }
        if (TokenType == kwDOMAIN) {
            ParseAlterDomain();
            return;
        }
        if (TokenType == kwFUNCTION) {
            ParseFunction(saAlter, true);
            return;
        }
        if (IsWord("PACKAGE")) {
            ParsePackage(saAlter);
            return;
        }
        if (TokenType == kwDATABASE) {
            ParseAlterDatabase();
            return;
        }
        if (AtMapping()) {
            ParseMapping(saAlter);
            return;
        }
    }
    switch (TokenType) {
    case tkIdent:
        if (IsWord("SEQUENCE"))
            ParseAlterSkipped(sotGenerator);
        else
            Error("Unknown ALTER-statement.");
        break;
    case kwDOMAIN:
        ParseAlterSkipped(sotDomain);
        break;
    case kwEXCEPTION:
        ParseException(true);
        break;
    case kwINDEX:
        ReadAlterIndex();
        break;
    case kwPROCEDURE:
        ParseProcedure(true);
        break;
    case kwTABLE:
        ReadAlterTable();
        break;
    case kwTRIGGER:
        ParseTrigger(true);
        break;
    default:
        Error("Unknown ALTER statement.");
        break;
    }
}

// alter domain / sequence: ALTER {DOMAIN | SEQUENCE} name ... terminator
void TIbParser::ParseAlterSkipped(TStmtObjType ObjType) {
    NextExpect(tkIdent);
    const std::string name = TokenType == tkIdent ? TokenText : "";
    SkipToTerminator();
    EndStatement(sqlDDL, name, ObjType, saAlter);
}

// create generator: CREATE {GENERATOR | SEQUENCE} name [sequence options] terminator
void TIbParser::ParseCreateGenerator() {
    const std::string name = TakeName();
    TGnrData* filed = nullptr;
    if (!name.empty()) {
        auto g = std::make_unique<TGnrData>(Objs);
        g->SetName(name);
        filed = static_cast<TGnrData*>(AddObject(std::move(g), true));
    }
    if (Fb3()) ReadSequenceOptions(filed);
    LogLine("Generator: " + name);
    EndStatement(sqlDDL, name, sotGenerator, saCreate);
}

// create role: CREATE ROLE name terminator
void TIbParser::ParseCreateRole() {
    const std::string name = TakeName();
    if (!name.empty()) {
        auto r = std::make_unique<TRolData>(Objs);
        r->SetName(name);
        AddObject(std::move(r), true);
    }
    EndStatement(sqlDDL, name, sotRole, saCreate);
}

// exception: {CREATE | ALTER} EXCEPTION name 'message' terminator
void TIbParser::ParseException(bool Alter) {
    NextExpect(tkIdent);
    const std::string name = TokenType == tkIdent ? TokenText : "";
    NextExpect(tkString);
    const std::string message = TokenType == tkString ? StrValue : "";
    if (TokenType == tkString) NextToken();
    TExcData* existing = Alter && Objs ? Objs->FindException(name) : nullptr;
    if (existing) {
        existing->Message = message;
    } else {
        auto e = std::make_unique<TExcData>(Objs);
        e->SetName(name);
        e->Message = message;
        AddObject(std::move(e), true);
    }
    LogLine("Exception: " + name);
    EndStatement(sqlDDL, name, sotException, saCreate);
}

// create domain: CREATE DOMAIN name [AS] type [attributes] terminator
void TIbParser::ParseCreateDomain() {
    NextExpect(tkIdent);
    const std::string name = TokenType == tkIdent ? TokenText : "";
    auto d = std::make_unique<TDmnData>(Objs);
    d->SetName(name);
    NextToken();
    if (TokenType == kwAS) NextToken();
    try {
        ReadType(d->TypeItem.get(), d.get());
    } catch (const std::exception& e) {
        Error(e.what());
    }
    LogLine("Domain: " + name);
    Expect(tkTerminator);
    Emit(sqlDDL, name, sotDomain, saCreate);
    AddObject(std::move(d), false);
    NextToken();
}

// external function: DECLARE EXTERNAL FUNCTION name [type [attributes], ...]
//   RETURNS {PARAMETER n | type [attributes]} [FREE_IT]
//   ENTRY_POINT 'entry' MODULE_NAME 'module' terminator
void TIbParser::ParseExternalFunction() {
    NextExpect(kwEXTERNAL);
    NextExpect(kwFUNCTION);
    NextExpect(tkIdent);
    const std::string name = TokenType == tkIdent ? TokenText : "";
    auto f = std::make_unique<TUdfData>(Objs);
    f->SetName(name);
    f->Result->TableName = name;
    NextToken();
    auto startsType = [this] {
        switch (TokenType) {
        case kwBLOB:
        case kwCHAR:
        case kwCSTRING:
        case kwDATE:
        case kwDECIMAL:
        case kwDOUBLE:
        case kwFLOAT:
        case kwINTEGER:
        case kwNUMERIC:
        case kwREAL:
        case kwSMALLINT:
        case kwTIME:
        case kwTIMESTAMP:
        case kwVARCHAR:
        case kwNCHAR:
        case kwBIGINT:
        case kwBOOLEAN:
            return true;
        default:
            return false;
        }
    };
    while (startsType()) {
        auto arg = std::make_unique<TFldData>(Objs);
        arg->TableName = name;
        arg->OwnerObject = f.get();
        ReadType(arg.get(), nullptr);
        f->Arguments.Add("", std::move(arg));
        if (TokenType == tkComma) NextToken();
    }
    Expect(kwRETURNS);
    NextToken();
    if (TokenType == kwPARAMETER) {
        NextExpect(tkInteger);
        if (TokenType == tkInteger) {
            f->Result->ReturnArgument = IntValue;
            NextToken();
        }
    } else {
        ReadType(f->Result.get(), nullptr);
    }
    if (IsKeyOrWord(kwFREE_IT, "FREE_IT")) {
        f->FreeIt = true;
        NextToken();
    }
    Expect(kwENTRY_POINT);
    NextExpect(tkString);
    if (TokenType == tkString) f->EntryPoint = StrValue;
    NextExpect(kwMODULE_NAME);
    NextExpect(tkString);
    if (TokenType == tkString) {
        f->ModuleName = StrValue;
        NextToken();
    }
    LogLine("External function: " + name);
    Expect(tkTerminator);
    Emit(sqlDDL, name, sotFunction, saCreate);
    AddObject(std::move(f), false);
    NextToken();
}

// alter external function (st_FireBird_2x and later):
//   ALTER EXTERNAL FUNCTION name [ENTRY_POINT 'entry'] [MODULE_NAME 'module'] terminator
// The filed function takes the new entry point and module.
void TIbParser::ParseAlterExternalFunction() {
    NextExpect(kwFUNCTION);
    const std::string name = TakeName();
    TUdfData* f = Objs && !name.empty() ? Objs->FindFunction(name) : nullptr;
    bool any = false;
    for (;;) {
        std::string* target = nullptr;
        if (TokenType == kwENTRY_POINT)
            target = f ? &f->EntryPoint : nullptr;
        else if (TokenType == kwMODULE_NAME)
            target = f ? &f->ModuleName : nullptr;
        else
            break;
        any = true;
        NextExpect(tkString);
        if (TokenType != tkString) break;
        if (target) *target = StrValue;
        NextToken();
    }
    if (!any) Error("Must be: ENTRY_POINT / MODULE_NAME");
    LogLine("External function: " + name);
    EndStatement(sqlDDL, name, sotFunction, saAlter);
}

// params: "(" column [, column ...] ")"
void TIbParser::ReadParams(TFldList& List, TDbObj* Owner) {
    do {
        NextToken();
        std::unique_ptr<TFldData> p = ReadColumn(nullptr);
        p->TableName = Owner->Name;
        p->OwnerObject = Owner;
        const std::string key = p->Name;
        List.Add(key, std::move(p));
    } while (TokenType == tkComma);
    Expect(tkRParen);
    NextToken();
}

// procedure: {CREATE | ALTER} PROCEDURE name [params] [RETURNS params]
//   {AS body | EXTERNAL NAME 'name' ENGINE engine [AS 'text'] (st_FireBird_3x)} terminator
void TIbParser::ParseProcedure(bool Alter) {
    NextExpect(tkIdent);
    const std::string name = TokenType == tkIdent ? TokenText : "";
    std::unique_ptr<TPrcData> created;
    TPrcData* p = Alter && Objs ? Objs->FindProcedure(name) : nullptr;
    if (p) {
        p->SetSource("");
    } else {
        created = std::make_unique<TPrcData>(Objs);
        created->SetName(name);
        p = created.get();
    }
    p->ClearParams();
    NextToken();
    if (TokenType == tkLParen) ReadParams(p->InParams, p);
    if (TokenType == kwRETURNS) {
        NextExpect(tkLParen);
        ReadParams(p->OutParams, p);
    }
    LogLine("Procedure: " + name);
    if (!ReadExternalRoutine()) {
        Expect(kwAS);
        ReadBody(p, -1);
    }
    Expect(tkTerminator);
    KeepTrailingComment();
    Emit(sqlDDL, name, sotProcedure, Alter ? saAlter : saCreate);
    if (created) AddObject(std::move(created), false);
    NextToken();
}

// POSITION n of a trigger; POSITION is current.
void TIbParser::ReadTriggerPosition(TTrgData* Trigger) {
    NextExpect(tkInteger);
    if (TokenType == tkInteger) {
        Trigger->Position = IntValue;
        NextToken();
    }
}

// trigger: CREATE TRIGGER name [FOR table] [ACTIVE | INACTIVE]
//            [ON event | {BEFORE | AFTER} action [OR action ...] [ON table]] [POSITION n]
//            [AS body | EXTERNAL NAME 'name' ENGINE engine [AS 'text']] terminator
//          ([POSITION n] ON table after the actions: st_FireBird_2x and later;
//          EXTERNAL: st_FireBird_3x)
//        | ALTER TRIGGER name [ACTIVE | INACTIVE] [{BEFORE | AFTER} action [OR action ...]]
//            [POSITION n] [AS body] terminator
void TIbParser::ParseTrigger(bool Alter) {
    NextExpect(tkIdent);
    const std::string name = TokenType == tkIdent ? TokenText : "";
    std::unique_ptr<TTrgData> created;
    TTrgData* t = Alter && Objs ? Objs->FindTrigger(name) : nullptr;
    const TStatementAction action = t ? saAlter : saCreate;
    if (!t) {
        created = std::make_unique<TTrgData>(Objs);
        created->SetName(name);
        t = created.get();
    }
    NextToken();
    if (!Alter) {
        if (TokenType == kwFOR) {
            NextExpect(tkIdent);
            if (TokenType == tkIdent) {
                t->SetTableName(TokenText);
                LinkDepend(t, TokenText, {0});
                NextToken();
            }
        } else {
            t->SetTableName("DATABASE");
        }
    }
    if (TokenType == kwACTIVE || TokenType == kwINACTIVE) {
        t->Active = TokenType == kwACTIVE;
        NextToken();
    }
    if (TokenType == kwON) {
        NextToken();
        std::string event;
        if (IsWord("CONNECT")) {
            event = "CONNECT";
        } else if (IsWord("DISCONNECT")) {
            event = "DISCONNECT";
        } else if (IsWord("TRANSACTION")) {
            NextToken();
            if (IsWord("START"))
                event = "TRANSACTION START";
            else if (TokenType == kwCOMMIT)
                event = "TRANSACTION COMMIT";
            else if (IsWord("ROLLBACK"))
                event = "TRANSACTION ROLLBACK";
        }
        if (event.empty())
            Error("Unknown event for database trigger");
        else
            t->DatabaseEvent = event;
        NextToken();
    } else if (!Alter || TokenType == kwBEFORE || TokenType == kwAFTER) {
        std::int32_t type = 0;
        if (TokenType == kwBEFORE) {
            t->Phase = tpBefore;
            NextToken();
        } else if (TokenType == kwAFTER) {
            t->Phase = tpAfter;
            type = 1;
            NextToken();
        } else {
            Error("Must be: BEFORE / AFTER");
        }
        t->Events = 0;
        if (Fb3() && AtDdlEvent()) {
            ReadDdlEvents(t);
        } else {
            for (int k = 1;; ++k) {
                std::int32_t code = 0;
                if (TokenType == kwINSERT) {
                    code = taInsert;
                    t->Events |= teInsert;
                } else if (TokenType == kwUPDATE) {
                    code = taUpdate;
                    t->Events |= teUpdate;
                } else if (TokenType == kwDELETE) {
                    code = taDelete;
                    t->Events |= teDelete;
                } else {
                    break;
                }
                if (k <= 3) type += code << (2 * k - 1);
                NextToken();
                if (TokenType != kwOR) break;
                NextToken();
            }
            t->TriggerType = type - 1;
            // Firebird 2.5 and later also name the table after the events
            // and the position: ... [POSITION n] ON table.
            if (Level2x() && !Alter && TokenType == kwPOSITION) ReadTriggerPosition(t);
            if (Level2x() && !Alter && TokenType == kwON) {
                NextExpect(tkIdent);
                if (TokenType == tkIdent) {
                    t->SetTableName(TokenText);
                    LinkDepend(t, TokenText, {0});
                    NextToken();
                }
            }
        }
    }
    if (TokenType == kwPOSITION) ReadTriggerPosition(t);
    LogLine("Trigger: " + name);
    if (TokenType == kwAS)
        ReadBody(t, TokenStart);
    else
        ReadExternalRoutine();
    Expect(tkTerminator);
    KeepTrailingComment();
    Emit(sqlDDL, name, sotTrigger, action);
    if (created) AddObject(std::move(created), false);
    NextToken();
}

// view: {CREATE | ALTER} VIEW name [(column, ...)] AS select terminator
// The record carries Action; a view of that name already filed stays as it
// is in the structure (ALTER and CREATE OR ALTER VIEW).
void TIbParser::ParseView(TStatementAction Action) {
    Expect(kwVIEW);
    NextToken();
    Expect(tkIdent);
    const std::string name = TokenType == tkIdent ? TokenText : "";
    auto v = std::make_unique<TViwData>(Objs);
    v->SetName(name);
    NextToken();
    if (TokenType == tkLParen) {
        ReadColumnList(v->Columns);
        for (TFldData* c : v->Columns) {
            c->TableName = name;
            c->OwnerObject = v.get();
        }
    }
    LogLine("View: " + name);
    ReadBody(v.get(), -1);
    Expect(tkTerminator);
    KeepTrailingComment();
    Emit(sqlDDL, name, sotView, Action);
    AddObject(std::move(v), false);
    NextToken();
}

// object kind: DOMAIN | EXCEPTION | GENERATOR | SEQUENCE | INDEX | PROCEDURE | ROLE
//            | TABLE | TRIGGER | VIEW
// The kinds DROP, COMMENT ON and DESCRIBE share; each adds its own forms.
TStmtObjType TIbParser::ObjectKindOfToken() const {
    switch (TokenType) {
    case kwDOMAIN:
        return sotDomain;
    case kwEXCEPTION:
        return sotException;
    case kwGENERATOR:
        return sotGenerator;
    case kwINDEX:
        return sotIndex;
    case kwPROCEDURE:
        return sotProcedure;
    case kwTABLE:
        return sotTable;
    case kwTRIGGER:
        return sotTrigger;
    case kwVIEW:
        return sotView;
    default:
        break;
    }
    if (IsWord("SEQUENCE")) return sotGenerator;
    if (IsKeyOrWord(kwROLE, "ROLE")) return sotRole;
    return sotNone;
}

// drop: DROP {object kind | EXTERNAL FUNCTION} name terminator
void TIbParser::ParseDrop() {
    NextToken();
    if (Level2x()) {
        // drop (st_FireBird_2x and later) adds: DROP USER name | DROP COLLATION name
        if (TokenType == kwUSER) {
            ParseDropUser();
            return;
        }
        if (IsWord("COLLATION")) {
            ParseCollation(saDrop);
            return;
        }
    }
    if (Fb3()) {
        // drop (st_FireBird_3x) adds: DROP USER name USING PLUGIN name
        //   | DROP FUNCTION name | DROP PACKAGE [BODY] name
        if (TokenType == kwFUNCTION) {
            ParseDropRoutine(sotFunction);
            return;
        }
        if (IsWord("PACKAGE")) {
            ParseDropRoutine(sotPackage);
            return;
        }
        if (AtMapping()) {
            ParseMapping(saDrop);
            return;
        }
    }
    TStmtObjType type = ObjectKindOfToken();
    if (type == sotNone && TokenType == kwEXTERNAL) {
        NextExpect(kwFUNCTION);
        type = sotFunction;
    }
    if (type == sotNone) Error("Unknown DROP statement");
    const std::string name = TakeName();
    EndStatement(sqlDDL, name, type, saDrop);
}

} // namespace engine
