// The Firebird parser's statements about rights and descriptions: GRANT,
// REVOKE, COMMENT ON and DESCRIBE.
#include "engine/parser/dbcIbParser.h"

#include "engine/model/dbcModel.h"

#include <algorithm>

namespace engine {

// revoke: REVOKE ... terminator
void TIbParser::ParseRevoke() {
    SkipToTerminator();
    EndStatement(sqlDDL, "", sotGrant, saDrop);
}

// grant: GRANT privilege [, privilege ...] ON [TABLE | VIEW | PROCEDURE | TRIGGER] name
//          TO [USER | PROCEDURE | TRIGGER | VIEW] name [WITH GRANT OPTION] terminator
//        (st_FireBird_3x adds the privilege USAGE, ON FUNCTION | PACKAGE | EXCEPTION
//         | SEQUENCE | GENERATOR | DOMAIN | CHARACTER SET | COLLATION, and TO FUNCTION
//         | PACKAGE | ROLE)
//      | GRANT role TO [USER | PROCEDURE | TRIGGER | VIEW] name [WITH ADMIN OPTION] terminator
// privilege: ALL [PRIVILEGES] | SELECT | INSERT | DELETE | EXECUTE
//          | {UPDATE | REFERENCES} ["(" column, ... ")"]
void TIbParser::ParseGrant() {
    auto g = std::make_unique<TGntData>(Objs);
    NextToken();
    bool privileges = false;
    for (bool more = true; more;) {
        switch (TokenType) {
        case kwALL:
            g->Privileges |= kTablePrivileges;
            NextToken();
            if (TokenType == kwPRIVILEGES) NextToken();
            break;
        case kwSELECT:
            g->AddPrivilege(gpSelect);
            NextToken();
            break;
        case kwINSERT:
            g->AddPrivilege(gpInsert);
            NextToken();
            break;
        case kwDELETE:
            g->AddPrivilege(gpDelete);
            NextToken();
            break;
        case kwEXECUTE:
            g->AddPrivilege(gpExecute);
            NextToken();
            break;
        case tkIdent:
            if (Fb3() && IsWord("USAGE")) {
                g->AddPrivilege(gpUsage);
                NextToken();
                break;
            }
            more = false;
            continue;
        case kwUPDATE:
        case kwREFERENCES:
            g->AddPrivilege(TokenType == kwUPDATE ? gpUpdate : gpReferences);
            NextToken();
            if (TokenType == tkLParen) {
                do {
                    NextExpect(tkIdent);
                    if (TokenType == tkIdent) {
                        if (std::find(g->Columns.begin(), g->Columns.end(), TokenText) ==
                            g->Columns.end())
                            g->Columns.push_back(TokenText);
                        NextToken();
                    }
                } while (TokenType == tkComma);
                Expect(tkRParen);
                NextToken();
            }
            break;
        default:
            more = false;
            continue;
        }
        privileges = true;
        if (TokenType == tkComma)
            NextToken();
        else
            more = false;
    }
    if (privileges) {
        Expect(kwON);
        NextToken();
        std::int32_t objectType = gtUnknown;
        switch (TokenType) {
        case kwTABLE:
            objectType = gtTable;
            break;
        case kwVIEW:
            objectType = gtView;
            break;
        case kwPROCEDURE:
            objectType = gtProcedure;
            break;
        case kwTRIGGER:
            objectType = gtTrigger;
            break;
        case kwFUNCTION:
            if (Fb3()) objectType = gtFunction;
            break;
        case kwEXCEPTION:
            if (Fb3()) objectType = gtException;
            break;
        case kwGENERATOR:
            if (Fb3()) objectType = gtGenerator;
            break;
        case kwDOMAIN:
            if (Fb3()) objectType = gtDomain;
            break;
        case kwCHAR:
            // CHARACTER SET: the name follows SET.
            if (Fb3()) {
                NextExpect(kwSET);
                objectType = gtCharset;
            }
            break;
        default:
            if (Fb3() && IsWord("PACKAGE")) objectType = gtPackage;
            if (Fb3() && IsWord("SEQUENCE")) objectType = gtGenerator;
            if (Fb3() && IsWord("COLLATION")) objectType = gtCollation;
            break;
        }
        if (objectType != gtUnknown) NextToken();
        Expect(tkIdent);
        if (TokenType == tkIdent) {
            g->ObjectName = TokenText;
            NextToken();
        }
        if (objectType == gtUnknown && Objs) {
            if (Objs->FindTable(g->ObjectName))
                objectType = gtTable;
            else if (Objs->FindView(g->ObjectName))
                objectType = gtView;
            else if (support::StartsWithText(g->ObjectName, "RDB$") && g->HasPrivilege(gpSelect))
                objectType = gtTable;
        }
        g->ObjectType = objectType;
    } else {
        Expect(tkIdent);
        if (TokenType == tkIdent) {
            g->ObjectName = TokenText;
            NextToken();
        }
        g->ObjectType = gtRole;
    }
    Expect(kwTO);
    NextToken();
    std::int32_t granteeType = gtUnknown;
    switch (TokenType) {
    case kwUSER:
        granteeType = gtUser;
        break;
    case kwPROCEDURE:
        granteeType = gtProcedure;
        break;
    case kwTRIGGER:
        granteeType = gtTrigger;
        break;
    case kwVIEW:
        granteeType = gtView;
        break;
    case kwFUNCTION:
        if (Fb3()) granteeType = gtFunction;
        break;
    default:
        // Firebird 3 names routines and roles as grantees too.
        if (Fb3() && IsWord("PACKAGE"))
            granteeType = gtPackage;
        else if (Fb3() && IsWord("ROLE"))
            granteeType = gtRole;
        break;
    }
    if (granteeType != gtUnknown) NextToken();
    Expect(tkIdent);
    if (TokenType == tkIdent) {
        g->Grantee = TokenText;
        NextToken();
    }
    if (granteeType == gtUnknown)
        granteeType = Objs && Objs->FindRole(g->Grantee) ? gtRole : gtUser;
    g->GranteeType = granteeType;
    if (TokenType == kwWITH) {
        NextToken();
        if (TokenType == kwGRANT || IsKeyOrWord(kwADMIN, "ADMIN"))
            NextToken();
        else
            Error("Must be: with GRANT/ADMIN option");
        Expect(kwOPTION);
        if (TokenType == kwOPTION) NextToken();
        g->GrantOption = 1;
    }
    LogCreateText("Grant: ", *g);
    const std::string objectName = g->ObjectName;
    if (!(IgnoreIBE() && support::StartsWithText(g->ObjectName, "IBE$")) && Objs)
        Objs->AddGrant(std::move(g));
    Expect(tkTerminator);
    // Firebird 3 runs the grant as written; older levels only merge it.
    if (Fb3()) Emit(sqlDDL, objectName, sotGrant, saCreate);
    NextToken();
}

// The object a COMMENT ON or DESCRIBE names, looked up in the structure;
// null when the structure does not hold it. A column is looked up among the
// columns of the tables, of the views, or of both (tables first).
TDbObj* TIbParser::FindDescribed(TStmtObjType Type, const std::string& Owner,
                                 const std::string& Name, TColumnOwner ColumnOwner) const {
    if (!Objs) return nullptr;
    switch (Type) {
    case sotDomain:
        return Objs->FindDomain(Name);
    case sotException:
        return Objs->FindException(Name);
    case sotFunction:
        return Objs->FindFunction(Name);
    case sotGenerator:
        return Objs->FindGenerator(Name);
    case sotIndex:
        return Objs->FindIndex(Name);
    case sotProcedure:
        return Objs->FindProcedure(Name);
    case sotRole:
        return Objs->FindRole(Name);
    case sotTable:
        return Objs->FindTable(Name);
    case sotTrigger:
        return Objs->FindTrigger(Name);
    case sotView:
        return Objs->FindView(Name);
    case sotPackage:
        return Objs->FindPackage(Name);
    case sotProcParam:
        return Objs->FindProcParam(Owner, Name);
    case sotColumn: {
        TDbObj* column = nullptr;
        if (ColumnOwner != TColumnOwner::View) column = Objs->FindTableField(Owner, Name);
        if (!column && ColumnOwner != TColumnOwner::Table)
            column = Objs->FindViewField(Owner, Name);
        return column;
    }
    default:
        return nullptr;
    }
}

// comment: COMMENT ON kind name IS {'text' | NULL} terminator
// kind: object kind | COLUMN owner.column | PARAMETER procedure.parameter
//     | EXTERNAL FUNCTION | FUNCTION | PACKAGE (the last two: st_FireBird_3x)
// COMMENT ON DATABASE IS {'text' | NULL} terminator (st_FireBird_3x) names no
// object; its record is named DATABASE.
void TIbParser::ParseComment() {
    NextExpect(kwON);
    NextToken();
    TStmtObjType type = ObjectKindOfToken();
    if (type == sotNone && Fb3() && TokenType == kwDATABASE) {
        ParseCommentOnDatabase();
        return;
    }
    if (type == sotNone) {
        if (IsKeyOrWord(kwCOLUMN, "COLUMN")) {
            type = sotColumn;
        } else if (TokenType == kwPARAMETER) {
            type = sotProcParam;
        } else if (TokenType == kwEXTERNAL) {
            NextExpect(kwFUNCTION);
            type = sotFunction;
        } else if (Fb3() && TokenType == kwFUNCTION) {
            type = sotFunction;
        } else if (Fb3() && IsWord("PACKAGE")) {
            type = sotPackage;
        }
    }
    if (type == sotNone) {
        RefuseStatement("Unknown Comment-statement");
        return;
    }
    NextExpect(tkIdent);
    std::string owner;
    std::string name = TokenType == tkIdent ? TokenText : "";
    if (type == sotColumn || type == sotProcParam) {
        owner = name;
        NextExpect(tkDot);
        NextExpect(tkIdent);
        name = TokenType == tkIdent ? TokenText : "";
    }
    const std::string text = ReadCommentText();
    if (TDbObj* obj = FindDescribed(type, owner, name, TColumnOwner::Either))
        obj->SetDescription(text);
    Expect(tkTerminator);
    // Firebird 3 runs the comment as written; older levels only keep it in
    // the structure.
    if (Fb3()) {
        Emit(sqlDDL, name, type, saDescription, owner, text);
    }
    NextToken();
}

// comment text: IS {'text' | NULL}, IS being the next token; the text, empty
// for NULL.
std::string TIbParser::ReadCommentText() {
    NextExpect(kwIS);
    NextToken();
    std::string text;
    if (TokenType == tkString) {
        text = StrValue;
        NextToken();
    } else if (TokenType == kwNULL) {
        NextToken();
    } else {
        Error("Invalid comment text");
        if (TokenType != tkTerminator && TokenType != tkEOF) NextToken();
    }
    return text;
}

// After COMMENT ON DATABASE: IS {'text' | NULL} terminator.
void TIbParser::ParseCommentOnDatabase() {
    const std::string text = ReadCommentText();
    Expect(tkTerminator);
    Emit(sqlDDL, "DATABASE", sotDatabase, saDescription, {}, text);
    NextToken();
}

// describe: DESCRIBE kind name 'text' terminator
// kind: object kind | FUNCTION | FIELD column {TABLE | VIEW} owner
//     | PARAMETER name PROCEDURE owner
void TIbParser::ParseDescribe() {
    NextToken();
    std::string owner;
    TColumnOwner columnOwner = TColumnOwner::Table;
    auto nextName = [this]() -> std::string {
        NextExpect(tkIdent);
        return TokenType == tkIdent ? TokenText : "";
    };
    TStmtObjType type = ObjectKindOfToken();
    if (type == sotNone) {
        if (TokenType == kwFUNCTION)
            type = sotFunction;
        else if (TokenType == kwPARAMETER)
            type = sotProcParam;
        else if (IsWord("FIELD"))
            type = sotColumn;
    }
    if (type == sotNone) Error("Unknown DESCRIBE statement.");
    const std::string name = nextName();
    if (type == sotColumn) {
        NextToken();
        if (TokenType == kwTABLE || TokenType == kwVIEW) {
            if (TokenType == kwVIEW) columnOwner = TColumnOwner::View;
            owner = nextName();
        } else {
            Error("Unknown DESCRIBE statement.");
        }
    } else if (type == sotProcParam) {
        NextExpect(kwPROCEDURE);
        owner = nextName();
    }
    NextExpect(tkString);
    const std::string text = TokenType == tkString ? StrValue : "";
    if (TokenType == tkString) NextToken();
    if (TDbObj* obj = FindDescribed(type, owner, name, columnOwner)) obj->SetDescription(text);
    Expect(tkTerminator);
    Emit(sqlDescription, name, type, saDescription, owner, text);
    NextToken();
}

} // namespace engine
