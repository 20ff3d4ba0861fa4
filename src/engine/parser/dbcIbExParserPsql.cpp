// The extended parser's procedural SQL: declarations, blocks and the
// statement forms of procedure and trigger bodies (the data statements are
// in dbcIbExParserDml.cpp).
#include "engine/model/dbcModel.h"
#include "engine/parser/dbcIbExParser.h"

namespace engine {

// declarations: { DECLARE [VARIABLE] name
//                 { [SCROLL | NO SCROLL] CURSOR FOR "(" SELECT select ")"
//                   (SCROLL and NO SCROLL: st_FireBird_3x)
//                 | type [{"=" | DEFAULT} expression] } ";"
//               | sub-routine (st_FireBird_3x, dbcIbExParserSubRoutines.cpp) }
void TIbExParser::ParseDeclarations() {
    while (TokenType == kwDECLARE && !FGivenUp) {
        NextToken();
        if (Fb3() && (TokenType == kwFUNCTION || TokenType == kwPROCEDURE)) {
            ParseSubRoutine();
            continue;
        }
        if (TokenType == kwVARIABLE) NextToken();
        Expect(tkIdent);
        if (TokenType == tkIdent) AddLocalName(TokenText);
        NextToken();
        if (Fb3() && IsKeyOrIdent(kwNO, "NO") && PeekWord() == "SCROLL") NextToken();
        if (Fb3() && IsWord("SCROLL") && PeekWord() == "CURSOR") NextToken();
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
    ++FOpenEnds;
    while (TokenType != kwEND && TokenType != tkEOF && TokenType != tkTerminator && !FGivenUp) {
        const std::int32_t before = TokenStart;
        const std::int32_t beforePos = Pos;
        ParseStatement();
        // Every statement form consumes at least one token; make sure of it.
        if (TokenStart == before && Pos == beforePos && TokenType != tkEOF &&
            TokenType != tkTerminator && TokenType != kwEND)
            NextToken();
    }
    --FOpenEnds;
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
//          | IN AUTONOMOUS TRANSACTION DO statement (st_FireBird_2x and later)
void TIbExParser::ParseStatement() {
    const TNesting nesting(*this);
    if (!nesting) return;
    // A word Firebird 3 does not reserve (IF, EXCEPTION, EXIT ...) followed
    // by "=" is a variable being assigned.
    if (AtNonReserved() && PeekNonBlank() == '=') NonReservedAsName();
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
    case kwIN:
        // IN AUTONOMOUS TRANSACTION DO statement (st_FireBird_2x and later)
        if (Level2x() && PeekWord() == "AUTONOMOUS") {
            NextToken();
            NextToken();
            ExpectWord("TRANSACTION");
            NextToken();
            ExpectSkip(kwDO);
            ParseStatement();
            return;
        }
        Error("Invalid statement (? assignment)");
        SkipStatement();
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
        } else if (Fb3() && IsWord("RETURN")) {
            ParseReturn();
        } else if (Fb3() && IsWord("CONTINUE")) {
            // CONTINUE [label] ";"
            NextToken();
            if (TokenType == tkIdent) NextToken();
            EndStatement();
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

// for: FOR [common-tables] SELECT select INTO targets [AS CURSOR name] DO statement
//    | FOR EXECUTE STATEMENT expression [options] INTO targets DO statement
// (options: st_FireBird_2x and later, dbcIbExParserRoutines.cpp)
void TIbExParser::ParseFor() {
    NextToken();
    // FOR WITH ... SELECT (st_FireBird_2x and later)
    if (TokenType == kwWITH && Level2x()) {
        ParseCommonTables();
        Expect(kwSELECT);
    }
    if (TokenType == kwSELECT) {
        NextToken();
        ParseSelect();
        // Firebird 3 lets a named cursor stand without INTO (the FROM list
        // may have taken its AS).
        const bool cursorNext = Fb3() && (TokenType == kwAS || TokenType == kwCURSOR);
        if (!cursorNext) {
            ExpectSkip(kwINTO);
            ParseTargets();
        }
        if (TokenType == kwAS || (cursorNext && TokenType == kwCURSOR)) {
            if (TokenType == kwAS) NextToken();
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
        if (Level2x()) ParseExecuteStatementOptions();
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

// execute: EXECUTE PROCEDURE name [value-list | "(" value-list ")"]
//            [RETURNING_VALUES {targets | "(" targets ")"}] ";"
//        | EXECUTE STATEMENT expression [options] [INTO targets] ";"
// (options: st_FireBird_2x and later, dbcIbExParserRoutines.cpp)
void TIbExParser::ParseExecute() {
    NextToken();
    if (TokenType == kwPROCEDURE) {
        NextExpect(tkIdent);
        if (TokenType == tkIdent) {
            if (Fb3() && PeekNonBlank() == '.')
                SkipPackagedName();
            else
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
        if (Level2x()) ParseExecuteStatementOptions();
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

// exception: EXCEPTION [name [expression | USING "(" expression {"," expression} ")"]] ";"
// (USING only at st_FireBird_3x)
void TIbExParser::ParseException() {
    NextToken();
    if (AtName()) {
        LinkName(TokenText, {7});
        NextToken();
    }
    if (Fb3() && TokenType == kwUSING) {
        NextToken();
        ExpectSkip(tkLParen);
        ParseExpression();
        while (TokenType == tkComma) {
            NextToken();
            ParseExpression();
        }
        ExpectSkip(tkRParen);
    } else if (!AtStatementEnd()) {
        ParseExpression();
    }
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

// fetch: FETCH [direction FROM] cursor INTO targets ";"
//      | FETCH [direction FROM] cursor ";" (st_FireBird_3x)
// direction: NEXT | PRIOR | FIRST | LAST | {ABSOLUTE | RELATIVE} expression
//            (st_FireBird_3x, scrollable cursors)
void TIbExParser::ParseFetch() {
    NextToken();
    if (Fb3() && PeekWord() != "INTO") {
        if (IsWord("ABSOLUTE") || IsWord("RELATIVE")) {
            NextToken();
            ParseSum();
            ExpectSkip(kwFROM);
        } else if (IsWord("NEXT") || IsWord("PRIOR") || IsWord("FIRST") || IsWord("LAST")) {
            NextToken();
            ExpectSkip(kwFROM);
        }
    }
    Expect(tkIdent);
    if (TokenType == tkIdent) NextToken();
    // Firebird 3 fetches without INTO; the row is read through the
    // cursor's fields (cursor.field).
    if (!Fb3() || TokenType == kwINTO) {
        ExpectSkip(kwINTO);
        ParseTargets();
    }
    EndStatement();
}

// open, close: {OPEN | CLOSE} cursor ";"
void TIbExParser::ParseCursorStatement() {
    NextExpect(tkIdent);
    if (TokenType == tkIdent) NextToken();
    EndStatement();
}

} // namespace engine
