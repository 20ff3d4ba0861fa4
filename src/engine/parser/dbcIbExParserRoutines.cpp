// The extended parser's reading of Firebird 3 routines: the routines of a
// package header or body, RETURN of a function, and references to packaged
// routines (package "." routine), which link the referring object to the
// package.
#include "engine/parser/dbcIbExParser.h"

#include "engine/model/dbcModel.h"

namespace engine {

// package body: BEGIN { routine } END
// routine: {FUNCTION name [params] RETURNS type [DETERMINISTIC]
//          | PROCEDURE name [params] [RETURNS params]}
//          {";" | AS declarations block [";"] | EXTERNAL ... ";"}
// params: "(" [column [, column ...]] ")"
// A header declares its routines with ";"; a body implements them with AS.
void TIbExParser::ParsePackageBody() {
    auto* package = dynamic_cast<TPkgData*>(CurrentObject);
    ExpectSkip(kwBEGIN);
    ++FOpenEnds;
    while (!FGivenUp && (TokenType == kwFUNCTION || TokenType == kwPROCEDURE)) {
        const bool function = TokenType == kwFUNCTION;
        NextExpect(tkIdent);
        if (TokenType == tkIdent) {
            if (package) package->AddRoutine(TokenText, function);
            NextToken();
        }
        auto readParams = [this] {
            NextToken();
            while (TokenType != tkRParen && !AtBodyStop()) {
                ReadColumn(nullptr, {});
                if (TokenType != tkComma) break;
                NextToken();
            }
            ExpectSkip(tkRParen);
        };
        if (TokenType == tkLParen) readParams();
        if (TokenType == kwRETURNS) {
            NextToken();
            if (!function && TokenType == tkLParen) {
                readParams();
            } else {
                ScratchItem = std::make_unique<TFldData>(Objs);
                ReadType(ScratchItem.get(), nullptr);
            }
        }
        if (IsWord("DETERMINISTIC")) NextToken();
        if (TokenType == tkSemicolon) {
            NextToken();
        } else if (TokenType == kwAS) {
            NextToken();
            ParseDeclarations();
            ParseBlock();
            if (TokenType == tkSemicolon) NextToken();
        } else if (ReadExternalRoutine()) {
            ExpectSkip(tkSemicolon);
        } else {
            Expect(kwAS);
            SkipStatement();
        }
    }
    --FOpenEnds;
    ExpectSkip(kwEND);
}

// return: RETURN expression ";"
void TIbExParser::ParseReturn() {
    NextToken();
    ParseExpression();
    EndStatement();
}

void TIbExParser::SkipPackagedName() {
    LinkName(TokenText, {18});
    NextToken(); // "."
    NextExpect(tkIdent);
}

// execute statement options (st_FireBird_2x and later), after the statement's text:
//   ["(" [name ":="] expression [, ...] ")"]
//   { ON EXTERNAL [DATA SOURCE] expression | AS USER expression | PASSWORD expression
//   | ROLE expression | WITH {AUTONOMOUS | COMMON} TRANSACTION | WITH CALLER PRIVILEGES }
void TIbExParser::ParseExecuteStatementOptions() {
    if (TokenType == tkLParen) {
        NextToken();
        while (!AtStatementEnd() && TokenType != tkRParen) {
            // a named parameter: name ":=" expression
            if (TokenType == tkIdent && PeekNonBlank() == ':') {
                NextToken();
                NextToken(); // ":"
                if (TokenType == tkEqual) NextToken();
            }
            ParseExpression();
            if (TokenType != tkComma) break;
            NextToken();
        }
        ExpectSkip(tkRParen);
    }
    for (;;) {
        if (TokenType == kwON) {
            NextToken();
            if (TokenType == kwEXTERNAL) NextToken();
            if (IsWord("DATA")) {
                NextToken();
                if (IsWord("SOURCE")) NextToken();
            }
            ParseExpression();
        } else if (TokenType == kwAS) {
            NextToken();
            if (TokenType == kwUSER) NextToken();
            ParseExpression();
        } else if (TokenType == kwPASSWORD || IsKeyOrWord(kwROLE, "ROLE")) {
            NextToken();
            ParseExpression();
        } else if (TokenType == kwWITH) {
            NextToken();
            // AUTONOMOUS | COMMON TRANSACTION, or CALLER PRIVILEGES
            if (TokenType != tkSemicolon && !AtBodyStop()) NextToken();
            if (TokenType != tkSemicolon && !AtBodyStop()) NextToken();
        } else {
            return;
        }
    }
}

} // namespace engine
