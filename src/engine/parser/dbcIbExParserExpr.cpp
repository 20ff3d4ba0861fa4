// The extended parser's expressions: conditions, predicates, arithmetic and
// every factor form, with the links they make (columns, generators,
// external functions, trigger context variables).
#include "engine/model/dbcModel.h"
#include "engine/parser/dbcIbExParser.h"

namespace engine {

namespace {

bool IsComparison(std::uint8_t t) {
    switch (t) {
    case tkEqual:
    case tkLess:
    case tkGreater:
    case tkLessEqual:
    case tkGreaterEqual:
    case tkNotEqual:
    case tkDoubleEqual:
        return true;
    default:
        return false;
    }
}

bool IsKeywordPredicate(std::uint8_t t) {
    switch (t) {
    case kwBETWEEN:
    case kwCONTAINING:
    case kwIN:
    case kwIS:
    case kwLIKE:
    case kwSTARTING:
    case kwSTARTS:
        return true;
    default:
        return false;
    }
}

} // namespace

// expression: [NOT] predicate {{AND | OR} predicate}
void TIbExParser::ParseExpression() {
    const TNesting nesting(*this);
    if (!nesting) return;
    if (TokenType == kwNOT) NextToken();
    ParsePredicate();
    while (TokenType == kwAND || TokenType == kwOR) {
        NextToken();
        ParsePredicate();
    }
}

// predicate: primary { comparison primary | [NOT] keyword-predicate | [NOT] similar }
// comparison: "=" | "<" | ">" | "<=" | ">=" | "<>" | "=="
void TIbExParser::ParsePredicate() {
    ParsePrimary();
    for (;;) {
        if (IsComparison(TokenType)) {
            NextToken();
            ParsePrimary();
        } else if (TokenType == kwNOT) {
            NextToken();
            if (AtSimilar())
                ParseSimilar();
            else if (IsKeywordPredicate(TokenType))
                ParseKeywordPredicate();
            else if (TokenType >= kwAT)
                Error("Must be: IS/IN/EXISTS/SINGULAR/LIKE/BETWEEN/STARTING/CONTAINING.");
            else
                ParsePrimary();
        } else if (IsKeywordPredicate(TokenType)) {
            ParseKeywordPredicate();
        } else if (AtSimilar()) {
            ParseSimilar();
        } else {
            break;
        }
    }
}

// keyword-predicate: BETWEEN primary AND primary | CONTAINING primary
//                  | IN "(" {SELECT select | value-list} ")"
//                  | IS [NOT] {NULL | DISTINCT FROM primary}
//                  | LIKE primary [ESCAPE primary]
//                  | {STARTING | STARTS} [WITH] primary
bool TIbExParser::ParseKeywordPredicate() {
    switch (TokenType) {
    case kwBETWEEN:
        NextToken();
        ParsePrimary();
        ExpectSkip(kwAND);
        ParsePrimary();
        return true;
    case kwCONTAINING:
        NextToken();
        ParsePrimary();
        return true;
    case kwIN:
        NextToken();
        ParseParenthesizedList();
        return true;
    case kwIS:
        NextToken();
        if (TokenType == kwNOT) NextToken();
        if (TokenType == kwNULL) {
            NextToken();
        } else if (TokenType == kwDISTINCT) {
            NextToken();
            ExpectSkip(kwFROM);
            ParsePrimary();
        } else if (Fb3() && (IsWord("TRUE") || IsWord("FALSE") || IsWord("UNKNOWN"))) {
            // IS [NOT] {TRUE | FALSE | UNKNOWN} of a BOOLEAN value
            NextToken();
        } else {
            Error("Must be: NULL/DISTINCT FROM.");
        }
        return true;
    case kwLIKE:
        NextToken();
        ParsePrimary();
        if (TokenType == kwESCAPE) {
            NextToken();
            ParsePrimary();
        }
        return true;
    case kwSTARTING:
    case kwSTARTS:
        NextToken();
        if (TokenType == kwWITH) NextToken();
        ParsePrimary();
        return true;
    default:
        Error("Must be: IS/IN/EXISTS/SINGULAR/LIKE/BETWEEN/STARTING/CONTAINING.");
        return false;
    }
}

bool TIbExParser::AtSimilar() const {
    return Level2x() && IsWord("SIMILAR") && PeekWord() == "TO";
}

// similar: SIMILAR TO primary [ESCAPE primary]
void TIbExParser::ParseSimilar() {
    NextToken();
    NextToken();
    ParsePrimary();
    if (TokenType == kwESCAPE) {
        NextToken();
        ParsePrimary();
    }
}

// "(" {[common-tables] SELECT select | value-list} ")"
void TIbExParser::ParseParenthesizedList() {
    ExpectSkip(tkLParen);
    if (TokenType == kwWITH && Level2x()) {
        ParseCommonTables();
        ExpectSkip(kwSELECT);
        ParseSelect();
    } else if (TokenType == kwSELECT) {
        NextToken();
        ParseSelect();
    } else {
        ParseValueList();
    }
    ExpectSkip(tkRParen);
}

// primary: INSERTING | UPDATING | DELETING | NOT expression
//        | {ALL | ANY | EXISTS | IN | SINGULAR | SOME} "(" {SELECT select | value-list} ")"
//        | sum
void TIbExParser::ParsePrimary() {
    switch (TokenType) {
    case kwNOT:
        NextToken();
        ParseExpression();
        return;
    case kwSINGULAR:
        // At st_FireBird_3x SINGULAR without "(" is a name.
        if (Fb3() && PeekNonBlank() != '(') break;
        [[fallthrough]];
    case kwALL:
    case kwANY:
    case kwEXISTS:
    case kwIN:
    case kwSOME:
        NextToken();
        ParseParenthesizedList();
        return;
    case tkIdent:
        if ((IsWord("INSERTING") || IsWord("UPDATING") || IsWord("DELETING")) &&
            PeekNonBlank() != '(' && PeekNonBlank() != '.') {
            NextToken();
            return;
        }
        break;
    default:
        break;
    }
    ParseSum();
}

// sum: [+ | -] term {{+ | - | "||"} term}
void TIbExParser::ParseSum() {
    if (TokenType == tkPlus || TokenType == tkMinus) NextToken();
    ParseTerm();
    while (TokenType == tkPlus || TokenType == tkMinus || TokenType == tkConcat) {
        NextToken();
        ParseTerm();
    }
}

// term: factor {{"*" | "/"} factor}
void TIbExParser::ParseTerm() {
    ParseFactor();
    while (TokenType == tkStar || TokenType == tkSlash) {
        NextToken();
        ParseFactor();
    }
}

// factor: literal | CURRENT_DATE | GDSCODE | NULL | RDB$DB_KEY | SQLCODE | USER
//       | "(" expression ")" | ":" variable [ "." field ] | ":" {NEW | OLD} "." column | "*"
//       | CAST "(" expression AS type ")"
//       | GEN_ID "(" generator ["," expression] ")"
//       | UPPER "(" expression ")"
//       | {AVG | COUNT | MAX | MIN | SUM} "(" [DISTINCT | ALL] expression ")" [window-tail]
//       | CASE [expression] WHEN expression THEN expression {WHEN ...} [ELSE expression] END
//       | SELECT select | {+ | -} sum
//       | EXTRACT "(" part FROM sum ")"
//       | {CURRENT_TIME | CURRENT_TIMESTAMP} ["(" expression ")"]
//       | {charset-introducer | DISTINCT} expression
//       | {DATE | TIME | TIMESTAMP} string (a typed literal)
//       | {LEFT | RIGHT} "(" expression "," expression ")" | POSITION "(" sum IN sum ")"
//       | function "(" ... ")" | {NEW | OLD} "." column | context value
//       | NEXT VALUE FOR expression [STEP expression]
//       | name ["." {name | "*" | RDB$DB_KEY}] ["[" value-list "]"]
//   followed by an optional COLLATE name
void TIbExParser::ParseFactor() {
    const TNesting nesting(*this);
    if (!nesting) return;
    switch (TokenType) {
    case tkInteger:
    case tkFloat:
    case tkString:
    case kwCURRENT_DATE:
    case kwGDSCODE:
    case kwNULL:
    case kwRDB_DB_KEY:
    case kwSQLCODE:
    case kwUSER:
        NextToken();
        break;
    case tkLParen:
        NextToken();
        ParseExpression();
        ExpectSkip(tkRParen);
        break;
    case tkColon:
        NextToken();
        // :NEW.x and :OLD.x are the context variables of a trigger.
        if ((IsWord("NEW") || IsWord("OLD")) && Ch == '.') {
            ParseNameFactor();
            break;
        }
        // A variable; names that are keywords of this parser are accepted.
        if (TokenType == tkIdent || TokenType >= kwAT)
            NextToken();
        else
            Expect(tkIdent);
        // :cursor.field (st_FireBird_3x): a field of a cursor's row.
        if (Fb3() && TokenType == tkDot) {
            NextToken();
            if (IsQualifiedName())
                NextToken();
            else
                Expect(tkIdent);
        }
        break;
    case tkStar:
        ResolveName(CurrentObject, "", "*");
        NextToken();
        break;
    case kwCAST:
        NextExpect(tkLParen);
        NextToken();
        ParseExpression();
        ExpectSkip(kwAS);
        ReadType(ScratchItem.get(), nullptr);
        ExpectSkip(tkRParen);
        break;
    case kwGEN_ID:
        // At st_FireBird_3x GEN_ID without "(" is a name.
        if (Fb3() && PeekNonBlank() != '(') {
            NonReservedAsName();
            ParseNameFactor();
            break;
        }
        NextExpect(tkLParen);
        NextExpect(tkIdent);
        if (TokenType == tkIdent) {
            LinkName(TokenText, {14});
            NextToken();
        }
        if (TokenType == tkComma) {
            NextToken();
            ParseExpression();
        }
        ExpectSkip(tkRParen);
        break;
    case kwUPPER:
        NextExpect(tkLParen);
        NextToken();
        ParseExpression();
        ExpectSkip(tkRParen);
        break;
    case kwAVG:
    case kwCOUNT:
    case kwMAX:
    case kwMIN:
    case kwSUM:
        NextExpect(tkLParen);
        NextToken();
        if (TokenType == kwDISTINCT || TokenType == kwALL) NextToken();
        ParseExpression();
        ExpectSkip(tkRParen);
        ParseWindowTail("");
        break;
    case kwCASE:
        ParseNameFactor();
        break;
    case kwSELECT:
        NextToken();
        ParseSelect();
        break;
    case tkPlus:
    case tkMinus:
        NextToken();
        ParseSum();
        break;
    case kwEXTRACT:
        ParseExtract();
        break;
    case kwCURRENT_TIME:
    case kwCURRENT_TIMESTAMP:
        NextToken();
        if (TokenType == tkLParen) {
            NextToken();
            ParseExpression();
            ExpectSkip(tkRParen);
        }
        break;
    case kwCharsetIntroducer:
    case kwDISTINCT:
        NextToken();
        ParseExpression();
        break;

    case kwLEFT:
    case kwRIGHT:
    case kwPOSITION:
        if (PeekNonBlank() == '(') {
            ParseFunctionFactor(TokenTypeName());
            break;
        }
        [[fallthrough]];
    case kwDATE:
    case kwTIME:
    case kwTIMESTAMP:
        // a typed literal: {DATE | TIME | TIMESTAMP} 'text' (st_FireBird_2x and later)
        if ((TokenType == kwDATE || TokenType == kwTIME || TokenType == kwTIMESTAMP) && Level2x() &&
            PeekNonBlank() == '\'') {
            NextToken();
            NextToken();
            break;
        }
        [[fallthrough]];
    default:
        if (AtName()) {
            ParseNameFactor();
            break;
        }
        Error("Invalid factor in expression (" + TokenTypeName() + ")");
        // One token is skipped, but never one that closes an enclosing
        // construct: skipping a ")" or a terminator would carry the parse
        // into the next column or statement.
        switch (TokenType) {
        case tkRParen:
        case tkRBracket:
        case tkComma:
        case tkSemicolon:
        case tkTerminator:
        case tkEOF:
        case kwEND:
            break;
        default:
            NextToken();
            break;
        }
        return;
    }
    if (TokenType == kwCOLLATE) {
        NextToken();
        if (TokenType == tkIdent) NextToken();
    }
}

// The factors that start with a word: CASE, functions, NEW./OLD., context
// values, NEXT VALUE FOR, and names.
void TIbExParser::ParseNameFactor() {
    const std::string word = TokenType == tkIdent ? TokenText : support::UpperAscii(TokenText);
    // Compared as a view: the lengths first, no strlen of each literal.
    const std::string_view name = word;
    if (TokenType == kwCASE || (name == "CASE" && PeekNonBlank() != '(')) {
        // case: CASE [expression] WHEN expression THEN expression {WHEN ...}
        //       [ELSE expression] END
        NextToken();
        ++FOpenEnds;
        if (TokenType != kwWHEN) ParseExpression();
        while (TokenType == kwWHEN) {
            NextToken();
            ParseExpression();
            ExpectSkip(kwTHEN);
            ParseExpression();
        }
        if (TokenType == kwELSE) {
            NextToken();
            ParseExpression();
        }
        --FOpenEnds;
        ExpectSkip(kwEND);
        return;
    }
    if (PeekNonBlank() == '(') {
        ParseFunctionFactor(word);
        return;
    }
    if ((name == "NEW" || name == "OLD") && Ch == '.') {
        if (HasContextRow()) {
            ParseContextVariable();
        } else {
            Error("NEW./OLD. context variable is not into trigger body.");
            NextToken();
            NextToken();
            if (TokenType == tkIdent || TokenType == kwRDB_DB_KEY) NextToken();
        }
        return;
    }
    static constexpr std::string_view kContextValues[] = {"CURRENT_USER",  "TRANSACTION_ID",
                                                          "CONNECTION_ID", "CURRENT_DATE",
                                                          "CURRENT_ROLE",  "ROWS_AFFECTED"};
    for (const std::string_view w : kContextValues) {
        if (name == w) {
            NextToken();
            return;
        }
    }
    if (name == "NEXT" && PeekWord() == "VALUE") {
        // next value: NEXT VALUE FOR generator [STEP expression]
        NextToken();
        NextExpect(kwFOR);
        NextToken();
        if (AtName() && PeekNonBlank() != '(') {
            LinkName(TokenText, {14});
            NextToken();
        } else {
            ParseExpression();
        }
        if (IsWord("STEP")) {
            NextToken();
            ParseExpression();
        }
        return;
    }
    // name: [qualifier "."] {name | "*" | RDB$DB_KEY} ["[" value-list "]"]
    // (a link is made while its name is the current token, so that the
    // record carries the place of the reference)
    if (PeekNonBlank() != '.') {
        ResolveName(CurrentObject, "", word);
        NextToken();
    } else {
        NextToken();
        NextToken();
        if (TokenType == tkStar) {
            ResolveName(CurrentObject, word, "*");
            NextToken();
        } else if (TokenType == kwRDB_DB_KEY) {
            NextToken();
        } else if (Fb3() && IsQualifiedName() && PeekNonBlank() == '(') {
            // package "." function "(" [value-list] ")"
            LinkName(word, {18});
            NextToken();
            ExpectSkip(tkLParen);
            if (TokenType != tkRParen) ParseValueList();
            ExpectSkip(tkRParen);
        } else if (IsQualifiedName()) {
            ResolveName(CurrentObject, word, NameText());
            NextToken();
        } else {
            Expect(tkIdent);
        }
    }
    if (TokenType == tkLBracket) {
        NextToken();
        ParseValueList();
        ExpectSkip(tkRBracket);
    }
}

// function: {COALESCE | NULLIF | IIF} "(" value-list ")"
//         | SUBSTRING "(" sum FROM sum [FOR sum] ")"
//         | SUBSTRING "(" sum SIMILAR sum ESCAPE sum ")" (st_FireBird_3x)
//         | EXTRACT "(" part FROM sum ")"
//         | TRIM "(" [LEADING | TRAILING | BOTH] [sum] [FROM sum] ")"
//         | POSITION "(" sum {IN | ","} sum ["," sum] ")"
//         | OVERLAY "(" sum PLACING sum FROM sum [FOR sum] ")" (st_FireBird_2x and later)
//         | {CURRENT_TIME | CURRENT_TIMESTAMP} "(" expression ")"
//         | {DATEADD | DATEDIFF} "(" ... ")" (dbcIbExParserDates.cpp)
//         | name "(" [value-list] ")" [window-tail]
void TIbExParser::ParseFunctionFactor(std::string Name) {
    if (Name == "EXTRACT") {
        ParseExtract();
        return;
    }
    if ((Name == "DATEADD" || Name == "DATEDIFF") && Level2x()) {
        ParseDateFunction(Name);
        return;
    }
    NextToken();
    ExpectSkip(tkLParen);
    if (Name == "SUBSTRING") {
        ParseSum();
        if (TokenType == kwFROM) {
            NextToken();
            ParseSum();
            if (TokenType == kwFOR) {
                NextToken();
                ParseSum();
            }
        } else if (Fb3() && IsWord("SIMILAR")) {
            NextToken();
            ParseSum();
            Expect(kwESCAPE);
            if (TokenType == kwESCAPE) {
                NextToken();
                ParseSum();
            }
        } else {
            while (TokenType == tkComma) {
                NextToken();
                ParseSum();
            }
        }
    } else if (Name == "TRIM") {
        if (IsWord("LEADING") || IsWord("TRAILING") || IsWord("BOTH")) NextToken();
        if (TokenType != kwFROM) ParseSum();
        if (TokenType == kwFROM) {
            NextToken();
            ParseSum();
        }
    } else if (Name == "POSITION") {
        ParseSum();
        while (TokenType == kwIN || TokenType == tkComma) {
            NextToken();
            ParseSum();
        }
    } else if (Name == "OVERLAY" && Level2x()) {
        ParseSum();
        ExpectWord("PLACING");
        NextToken();
        ParseSum();
        ExpectSkip(kwFROM);
        ParseSum();
        if (TokenType == kwFOR) {
            NextToken();
            ParseSum();
        }
    } else if (Name == "CURRENT_TIME" || Name == "CURRENT_TIMESTAMP") {
        ParseExpression();
    } else if (TokenType != tkRParen) {
        if (Name != "COALESCE" && Name != "NULLIF" && Name != "IIF") LinkName(Name, {15});
        ParseValueList();
    } else if (Name != "COALESCE" && Name != "NULLIF" && Name != "IIF") {
        LinkName(Name, {15});
    }
    ExpectSkip(tkRParen);
    ParseWindowTail(Name);
}

// extract: EXTRACT "(" part FROM sum ")"
// part: SECOND | MINUTE | HOUR | DAY | MONTH | YEAR | WEEKDAY | YEARDAY
//     | MILLISECOND | WEEK (st_FireBird_2x and later)
void TIbExParser::ParseExtract() {
    NextExpect(tkLParen);
    NextToken();
    static const char* const kParts[] = {"SECOND", "MINUTE", "HOUR",    "DAY",
                                         "MONTH",  "YEAR",   "WEEKDAY", "YEARDAY"};
    bool valid = TokenType == kwYEAR || TokenType == kwYEARDAY;
    for (const char* p : kParts)
        valid = valid || IsWord(p);
    if (Level2x()) valid = valid || IsWord("MILLISECOND") || IsWord("WEEK");
    if (!valid) Error("Invalid <part> in EXTRACT(part FROM value) function.");
    if (valid || TokenType == tkIdent) NextToken();
    ExpectSkip(kwFROM);
    ParseSum();
    ExpectSkip(tkRParen);
}

// context variable: {NEW | OLD} "." {column | RDB$DB_KEY}; the current
// token is NEW or OLD
void TIbExParser::ParseContextVariable() {
    NextToken(); // "."
    NextToken();
    if (TokenType == kwRDB_DB_KEY) {
        NextToken();
        return;
    }
    if (!IsQualifiedName()) {
        Expect(tkIdent);
        // A quoted name read as a string (SQL dialect 1) stands where the
        // column was expected: it is passed over after the message.
        if (TokenType == tkString) NextToken();
        return;
    }
    if (HasContextRow())
        LinkContextField(NameText());
    else
        Error("NEW./OLD. context variable is not into trigger body.");
    NextToken();
}

} // namespace engine
