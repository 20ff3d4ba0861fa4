// The extended parser's procedural SQL: declarations, blocks and every
// statement form of procedure and trigger bodies, with the data statements
// (INSERT, UPDATE, DELETE, MERGE) they contain.
#include "engine/model/dbcModel.h"
#include "engine/parser/dbcIbExParser.h"

namespace engine {

// declarations: { DECLARE [VARIABLE] name
//                 { CURSOR FOR "(" SELECT select ")"
//                 | type [{"=" | DEFAULT} expression] } ";" }
void TIbExParser::ParseDeclarations() {
    while (TokenType == kwDECLARE) {
        NextToken();
        if (TokenType == kwVARIABLE) NextToken();
        Expect(tkIdent);
        if (TokenType == tkIdent) AddLocalName(TokenText);
        NextToken();
        if (TokenType == kwCURSOR) {
            NextExpect(kwFOR);
            NextExpect(tkLParen);
            NextExpect(kwSELECT);
            NextToken();
            ParseSelect();
            ExpectSkip(tkRParen);
        } else {
            // The type goes to a scratch item; a DEFAULT or "=" inside its
            // attributes is an expression here.
            ScratchItem = std::make_unique<TFldData>(Objs);
            FInDeclaration = true;
            ReadType(ScratchItem.get(), nullptr);
            FInDeclaration = false;
            if (TokenType == tkEqual || TokenType == kwDEFAULT) {
                NextToken();
                ParseExpression();
            }
        }
        ExpectSkip(tkSemicolon);
    }
}

// block: BEGIN { statement } END
void TIbExParser::ParseBlock() {
    ExpectSkip(kwBEGIN);
    while (TokenType != kwEND && TokenType != tkEOF && TokenType != tkTerminator) {
        const std::int32_t before = TokenStart;
        const std::int32_t beforePos = Pos;
        ParseStatement();
        // Every statement form consumes at least one token; make sure of it.
        if (TokenStart == before && Pos == beforePos && TokenType != tkEOF &&
            TokenType != tkTerminator && TokenType != kwEND)
            NextToken();
    }
    ExpectSkip(kwEND);
}

void TIbExParser::EndStatement() {
    ExpectSkip(tkSemicolon);
}

void TIbExParser::SkipStatement() {
    while (TokenType != tkSemicolon && TokenType != kwEND && TokenType != tkTerminator &&
           TokenType != tkEOF)
        NextToken();
    if (TokenType == tkSemicolon) NextToken();
}

// statement: block | label ":" | BREAK [label] ";" | LEAVE [label] ";"
//          | function "(" [values] ")" ";" | assignment | EXIT ";" | SUSPEND ";"
//          | IF ... | WHILE ... | FOR ... | SELECT ... | INSERT ... | UPDATE ...
//          | DELETE ... | MERGE ... | WITH ... | EXECUTE ... | EXCEPTION ...
//          | WHEN ... | POST_EVENT ... | ALTER SEQUENCE ... | SET ...
//          | FETCH ... | OPEN cursor ";" | CLOSE cursor ";"
void TIbExParser::ParseStatement() {
    switch (TokenType) {
    case kwBEGIN:
        ParseBlock();
        return;
    case kwEXIT:
    case kwSUSPEND:
        NextToken();
        EndStatement();
        return;
    case kwIF:
        ParseIf();
        return;
    case kwWHILE:
        ParseWhile();
        return;
    case kwFOR:
        ParseFor();
        return;
    case kwSELECT:
        ParseSingletonSelect();
        return;
    case kwINSERT:
        ParseInsert();
        return;
    case kwUPDATE:
        ParseUpdate();
        return;
    case kwDELETE:
        ParseDelete();
        return;
    case kwMERGE:
        ParseMerge();
        return;
    case kwWITH:
        ParseWith();
        return;
    case kwEXECUTE:
        ParseExecute();
        return;
    case kwEXCEPTION:
        ParseException();
        return;
    case kwWHEN:
        ParseWhen();
        return;
    case kwPOST_EVENT:
        SkipUntil({tkSemicolon, tkTerminator, tkEOF});
        EndStatement();
        return;
    case kwALTER:
        ParseAlterSequence();
        return;
    case kwSET:
        ParseSetStatement();
        return;
    case kwFETCH:
        ParseFetch();
        return;
    case kwOPEN:
    case kwCLOSE:
        ParseCursorStatement();
        return;
    case tkSemicolon:
        // An empty statement (";" after a nested END).
        NextToken();
        return;
    case tkIdent:
        if (IsWord("BREAK") || IsWord("LEAVE")) {
            NextToken();
            if (TokenType == tkIdent) NextToken();
            EndStatement();
        } else if (IsWord("FETCH")) {
            ParseFetch();
        } else if (IsWord("OPEN") || IsWord("CLOSE")) {
            ParseCursorStatement();
        } else if (PeekNonBlank() == '(') {
            ParseFunctionCall();
        } else {
            ParseAssignment();
        }
        return;
    default:
        Error("Invalid statement (? assignment)");
        SkipStatement();
        return;
    }
}

// assignment: target {"=" expression ";" | ":"}
// target: {NEW | OLD} "." column | [qualifier "."] name
void TIbExParser::ParseAssignment() {
    const std::string first = TokenText;
    if ((first == "NEW" || first == "OLD") && Ch == '.') {
        ParseContextVariable();
    } else if (PeekNonBlank() == '.') {
        NextToken();
        NextExpect(tkIdent);
        if (TokenType == tkIdent) {
            ResolveName(CurrentObject, first, TokenText);
            NextToken();
        }
    } else {
        if (!Contexts.empty()) ResolveName(CurrentObject, "", first);
        NextToken();
    }
    if (TokenType == tkEqual) {
        NextToken();
        ParseExpression();
        EndStatement();
    } else if (TokenType == tkColon) {
        // A label: the statement it names follows as a statement of its own.
        NextToken();
    } else {
        Error("Invalid statement (? assignment)");
        SkipStatement();
    }
}

// function call: name "(" [value-list] ")" ";"
void TIbExParser::ParseFunctionCall() {
    LinkName(TokenText, {15});
    NextToken();
    ExpectSkip(tkLParen);
    if (TokenType != tkRParen) ParseValueList();
    ExpectSkip(tkRParen);
    EndStatement();
}

// targets: target {"," target}
// target: [":"] name ["." name] | {NEW | OLD} "." column
void TIbExParser::ParseTargets() {
    for (;;) {
        if (TokenType == tkColon) NextToken();
        if (TokenType == tkIdent && (TokenText == "NEW" || TokenText == "OLD") && Ch == '.') {
            ParseContextVariable();
        } else {
            Expect(tkIdent);
            if (TokenType == tkIdent) NextToken();
            if (TokenType == tkDot) {
                NextExpect(tkIdent);
                if (TokenType == tkIdent) NextToken();
            }
        }
        if (TokenType != tkComma) break;
        NextToken();
    }
}

// if: IF "(" expression ")" THEN statement [ELSE statement]
void TIbExParser::ParseIf() {
    NextToken();
    ExpectSkip(tkLParen);
    ParseExpression();
    ExpectSkip(tkRParen);
    ExpectSkip(kwTHEN);
    ParseStatement();
    if (TokenType == kwELSE) {
        NextToken();
        ParseStatement();
    }
}

// while: WHILE "(" expression ")" DO statement
void TIbExParser::ParseWhile() {
    NextToken();
    ExpectSkip(tkLParen);
    ParseExpression();
    ExpectSkip(tkRParen);
    ExpectSkip(kwDO);
    ParseStatement();
}

// for: FOR SELECT select INTO targets [AS CURSOR name] DO statement
//    | FOR EXECUTE STATEMENT expression INTO targets DO statement
void TIbExParser::ParseFor() {
    NextToken();
    if (TokenType == kwSELECT) {
        NextToken();
        ParseSelect();
        ExpectSkip(kwINTO);
        ParseTargets();
        if (TokenType == kwAS) {
            NextToken();
            ExpectSkip(kwCURSOR);
            Expect(tkIdent);
            if (TokenType == tkIdent) {
                AddLocalName(TokenText);
                NextToken();
            }
        }
    } else if (TokenType == kwEXECUTE) {
        NextToken();
        ExpectWord("STATEMENT");
        if (TokenType == tkIdent) NextToken();
        ParseExpression();
        ExpectSkip(kwINTO);
        ParseTargets();
    } else {
        Expect(kwSELECT);
    }
    ExpectSkip(kwDO);
    ParseStatement();
}

// singleton select: SELECT select INTO targets ";"
void TIbExParser::ParseSingletonSelect() {
    NextToken();
    ParseSelect();
    ExpectSkip(kwINTO);
    ParseTargets();
    EndStatement();
}

std::string TIbExParser::ParseTargetTable(TSelectContext& Context, bool AllowAs) {
    Expect(tkIdent);
    if (TokenType != tkIdent) return {};
    const std::string table = TokenText;
    LinkName(table, {0, 1});
    NextToken();
    std::string alias;
    if (AllowAs && TokenType == kwAS) {
        NextToken();
        Expect(tkIdent);
    }
    if (IsAliasToken()) {
        alias = TokenText;
        NextToken();
    }
    Context.Add(table, alias);
    return table;
}

void TIbExParser::ParseColumnNames() {
    ExpectSkip(tkLParen);
    for (;;) {
        Expect(tkIdent);
        if (TokenType == tkIdent) {
            std::string name = TokenText;
            NextToken();
            if (TokenType == tkDot) {
                NextExpect(tkIdent);
                if (TokenType == tkIdent) {
                    ResolveName(CurrentObject, name, TokenText);
                    NextToken();
                }
            } else {
                ResolveName(CurrentObject, "", name);
            }
        }
        if (TokenType != tkComma) break;
        NextToken();
    }
    ExpectSkip(tkRParen);
}

// insert: INSERT [OR UPDATE] insert-tail ";"
void TIbExParser::ParseInsert() {
    NextToken();
    bool orUpdate = false;
    if (TokenType == kwOR) {
        NextToken();
        ExpectSkip(kwUPDATE);
        orUpdate = true;
    }
    ParseInsertTail(orUpdate);
}

// insert-tail: INTO table [[AS] alias] ["(" columns ")"]
//              {VALUES "(" value-list ")" | SELECT select}
//              [MATCHING "(" columns ")"] [RETURNING value-list [INTO targets]] ";"
void TIbExParser::ParseInsertTail(bool /*OrUpdate*/) {
    ExpectSkip(kwINTO);
    TContextScope context(*this, true);
    ParseTargetTable(*context, true);
    if (TokenType == tkLParen) ParseColumnNames();
    if (TokenType == kwVALUES) {
        NextToken();
        ExpectSkip(tkLParen);
        ParseValueList();
        ExpectSkip(tkRParen);
    } else if (TokenType == kwSELECT) {
        NextToken();
        ParseSelect();
    } else if (TokenType == kwDEFAULT) {
        NextToken();
        ExpectSkip(kwVALUES);
    } else {
        Expect(kwVALUES);
    }
    if (IsWord("MATCHING")) {
        NextToken();
        ParseColumnNames();
    }
    if (IsWord("RETURNING")) {
        NextToken();
        ParseValueList();
        if (TokenType == kwINTO) {
            NextToken();
            ParseTargets();
        }
    }
    EndStatement();
}

// update: UPDATE OR INSERT insert-tail
//       | UPDATE table [[AS] alias] SET assignments
//         [WHERE {CURRENT OF cursor | expression}] [PLAN plan] [ORDER BY value-list]
//         [ROWS expression [TO expression]] [RETURNING value-list [INTO targets]] ";"
void TIbExParser::ParseUpdate() {
    NextToken();
    if (TokenType == kwOR) {
        NextToken();
        ExpectSkip(kwINSERT);
        ParseInsertTail(true);
        return;
    }
    TContextScope context(*this, true);
    const std::string table = ParseTargetTable(*context, true);
    ExpectSkip(kwSET);
    ParseUpdateSet(table);
    ParseSearchedTail();
    EndStatement();
}

// assignments: column "=" expression {"," column "=" expression}
// column: [qualifier "."] name
void TIbExParser::ParseUpdateSet(const std::string& Table) {
    TDbObj* const relation = FindRelation(Table);
    for (;;) {
        Expect(tkIdent);
        if (TokenType == tkIdent) {
            std::string column = TokenText;
            NextToken();
            if (TokenType == tkDot) {
                NextExpect(tkIdent);
                if (TokenType == tkIdent) column = TokenText;
                NextToken();
            }
            Link(relation, column);
        }
        ExpectSkip(tkEqual);
        ParseExpression();
        if (TokenType != tkComma) break;
        NextToken();
    }
}

// searched tail: [WHERE {CURRENT OF cursor | expression}] [PLAN plan]
//                [ORDER BY value-list] [ROWS expression [TO expression]]
//                [RETURNING value-list [INTO targets]]
void TIbExParser::ParseSearchedTail() {
    if (TokenType == kwWHERE) {
        NextToken();
        if (TokenType == kwCURRENT) {
            NextExpect(kwOF);
            NextExpect(tkIdent);
            NextToken();
        } else {
            ParseExpression();
        }
    }
    if (TokenType == kwPLAN) ParsePlan();
    if (TokenType == kwORDER) {
        NextExpect(kwBY);
        NextToken();
        ParseValueList();
    }
    if (IsKeyOrIdent(kwROWS, "ROWS")) {
        NextToken();
        ParseExpression();
        if (TokenType == kwTO) {
            NextToken();
            ParseExpression();
        }
    }
    if (IsWord("RETURNING")) {
        NextToken();
        ParseValueList();
        if (TokenType == kwINTO) {
            NextToken();
            ParseTargets();
        }
    }
}

// delete: DELETE FROM table [[AS] alias] searched-tail ";"
void TIbExParser::ParseDelete() {
    NextToken();
    ExpectSkip(kwFROM);
    TContextScope context(*this, true);
    ParseTargetTable(*context, true);
    ParseSearchedTail();
    EndStatement();
}

// merge: MERGE INTO table [[AS] alias]
//        USING {"(" SELECT select ")" | table} [[AS] alias] ON expression
//        { WHEN MATCHED THEN UPDATE SET assignments
//        | WHEN NOT MATCHED THEN INSERT ["(" columns ")"] [VALUES "(" value-list ")"] } ";"
void TIbExParser::ParseMerge() {
    NextToken();
    ExpectSkip(kwINTO);
    TContextScope context(*this, true);
    const std::string table = ParseTargetTable(*context, true);
    if (IsKeyOrIdent(kwUSING, "USING"))
        NextToken();
    else
        Error("Must be: USING");
    if (TokenType == tkLParen) {
        NextToken();
        ExpectSkip(kwSELECT);
        ParseSelect();
        ExpectSkip(tkRParen);
        if (TokenType == kwAS) NextToken();
        std::string alias;
        if (IsAliasToken()) {
            alias = TokenText;
            NextToken();
        }
        context->Add("", alias);
    } else {
        Expect(tkIdent);
        if (TokenType == tkIdent) {
            const std::string source = TokenText;
            LinkName(source, {0, 1, 5});
            NextToken();
            if (TokenType == kwAS) NextToken();
            std::string alias;
            if (IsAliasToken()) {
                alias = TokenText;
                NextToken();
            }
            context->Add(source, alias);
        }
    }
    ExpectSkip(kwON);
    ParseExpression();
    while (TokenType == kwWHEN) {
        NextToken();
        bool matched = true;
        if (TokenType == kwNOT) {
            matched = false;
            NextToken();
        }
        ExpectWord("MATCHED");
        if (TokenType == tkIdent) NextToken();
        if (TokenType == kwAND) {
            NextToken();
            ParseExpression();
        }
        ExpectSkip(kwTHEN);
        if (matched) {
            if (TokenType == kwDELETE) {
                NextToken();
            } else {
                ExpectSkip(kwUPDATE);
                ExpectSkip(kwSET);
                ParseUpdateSet(table);
            }
        } else {
            ExpectSkip(kwINSERT);
            if (TokenType == tkLParen) ParseColumnNames();
            if (TokenType == kwVALUES) {
                NextToken();
                ExpectSkip(tkLParen);
                ParseValueList();
                ExpectSkip(tkRParen);
            }
        }
    }
    EndStatement();
}

// with: WITH [RECURSIVE] name ["(" columns ")"] AS "(" SELECT select ")"
//       {"," name ["(" columns ")"] AS "(" SELECT select ")"}
//       SELECT select [INTO targets] ";"
void TIbExParser::ParseWith() {
    NextToken();
    if (IsWord("RECURSIVE")) NextToken();
    for (;;) {
        Expect(tkIdent);
        if (TokenType == tkIdent) NextToken();
        if (TokenType == tkLParen) {
            NextToken();
            while (TokenType == tkIdent) {
                NextToken();
                if (TokenType != tkComma) break;
                NextToken();
            }
            ExpectSkip(tkRParen);
        }
        ExpectSkip(kwAS);
        ExpectSkip(tkLParen);
        ExpectSkip(kwSELECT);
        ParseSelect();
        ExpectSkip(tkRParen);
        if (TokenType != tkComma) break;
        NextToken();
    }
    ExpectSkip(kwSELECT);
    ParseSelect();
    if (TokenType == kwINTO) {
        NextToken();
        ParseTargets();
    }
    EndStatement();
}

// execute: EXECUTE PROCEDURE name [value-list | "(" value-list ")"]
//            [RETURNING_VALUES {targets | "(" targets ")"}] ";"
//        | EXECUTE STATEMENT expression [INTO targets] ";"
void TIbExParser::ParseExecute() {
    NextToken();
    if (TokenType == kwPROCEDURE) {
        NextExpect(tkIdent);
        if (TokenType == tkIdent) {
            LinkName(TokenText, {5});
            NextToken();
        }
        if (TokenType == tkLParen) {
            NextToken();
            if (TokenType != tkRParen) ParseValueList();
            ExpectSkip(tkRParen);
        } else if (TokenType != kwRETURNING_VALUES && !AtStatementEnd()) {
            ParseValueList();
        }
        if (TokenType == kwRETURNING_VALUES) {
            NextToken();
            if (TokenType == tkLParen) {
                NextToken();
                ParseTargets();
                ExpectSkip(tkRParen);
            } else {
                ParseTargets();
            }
        }
    } else if (IsWord("STATEMENT")) {
        NextToken();
        ParseExpression();
        if (TokenType == kwINTO) {
            NextToken();
            ParseTargets();
        }
    } else {
        Error("Must be: PROCEDURE / STATEMENT.");
        SkipStatement();
        return;
    }
    EndStatement();
}

// exception: EXCEPTION [name [expression]] ";"
void TIbExParser::ParseException() {
    NextToken();
    if (TokenType == tkIdent) {
        LinkName(TokenText, {7});
        NextToken();
    }
    if (!AtStatementEnd()) ParseExpression();
    EndStatement();
}

// when: WHEN condition {"," condition} DO statement
// condition: ANY | EXCEPTION name | GDSCODE code | SQLCODE [+ | -] number
void TIbExParser::ParseWhen() {
    do {
        NextToken();
        switch (TokenType) {
        case kwANY:
            NextToken();
            break;
        case kwEXCEPTION:
            NextExpect(tkIdent);
            if (TokenType == tkIdent) {
                LinkName(TokenText, {7});
                NextToken();
            }
            break;
        case kwGDSCODE:
            NextToken();
            if (TokenType == tkIdent || TokenType == tkInteger) NextToken();
            break;
        case kwSQLCODE:
            NextToken();
            if (TokenType == tkMinus || TokenType == tkPlus) NextToken();
            ExpectSkip(tkInteger);
            break;
        default:
            Expect(kwANY);
            break;
        }
    } while (TokenType == tkComma);
    ExpectSkip(kwDO);
    ParseStatement();
}

// alter sequence: ALTER SEQUENCE name RESTART WITH expression ";"
void TIbExParser::ParseAlterSequence() {
    NextToken();
    if (!IsWord("SEQUENCE")) {
        Error("Unknown ALTER-statement");
        SkipStatement();
        return;
    }
    NextExpect(tkIdent);
    if (TokenType == tkIdent) {
        LinkName(TokenText, {14});
        NextToken();
    }
    ExpectWord("RESTART");
    if (TokenType == tkIdent) NextToken();
    ExpectSkip(kwWITH);
    ParseExpression();
    EndStatement();
}

// set: SET GENERATOR name TO expression ";" | SET STATISTICS INDEX name ";"
void TIbExParser::ParseSetStatement() {
    NextToken();
    if (TokenType == kwGENERATOR) {
        NextExpect(tkIdent);
        if (TokenType == tkIdent) {
            LinkName(TokenText, {14});
            NextToken();
        }
        ExpectSkip(kwTO);
        ParseExpression();
    } else if (TokenType == kwSTATISTICS) {
        NextExpect(kwINDEX);
        NextExpect(tkIdent);
        if (TokenType == tkIdent) {
            LinkName(TokenText, {10});
            NextToken();
        }
    } else {
        Error("Unknown SET-statement");
        SkipStatement();
        return;
    }
    EndStatement();
}

// fetch: FETCH cursor INTO targets ";"
void TIbExParser::ParseFetch() {
    NextExpect(tkIdent);
    if (TokenType == tkIdent) NextToken();
    ExpectSkip(kwINTO);
    ParseTargets();
    EndStatement();
}

// open, close: {OPEN | CLOSE} cursor ";"
void TIbExParser::ParseCursorStatement() {
    NextExpect(tkIdent);
    if (TokenType == tkIdent) NextToken();
    EndStatement();
}

} // namespace engine
