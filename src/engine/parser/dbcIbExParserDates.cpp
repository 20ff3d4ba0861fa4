// The extended parser's date arithmetic of Firebird 2.1 and later: DATEADD
// and DATEDIFF in their keyword forms (amount unit TO value, unit FROM value
// TO value) and in their argument-list forms.
#include "engine/model/dbcModel.h"
#include "engine/parser/dbcIbExParser.h"

namespace engine {

// The current token names a unit of DATEADD or DATEDIFF.
bool TIbExParser::AtDateUnit() const {
    if (TokenType == kwYEAR) return true;
    static const char* const kUnits[] = {"MONTH",  "WEEK",   "DAY",        "HOUR",
                                         "MINUTE", "SECOND", "MILLISECOND"};
    for (const char* u : kUnits)
        if (IsWord(u)) return true;
    return false;
}

// dateadd:  DATEADD "(" {sum unit TO sum | unit "," sum "," sum} ")"
// datediff: DATEDIFF "(" unit {FROM sum TO sum | "," sum "," sum} ")"
// unit: YEAR | MONTH | WEEK | DAY | HOUR | MINUTE | SECOND | MILLISECOND
// (the function's name is the current token)
void TIbExParser::ParseDateFunction(const std::string& Name) {
    NextToken();
    ExpectSkip(tkLParen);
    auto unit = [this] {
        if (AtDateUnit())
            NextToken();
        else
            Error("Must be: YEAR/MONTH/WEEK/DAY/HOUR/MINUTE/SECOND/MILLISECOND");
    };
    if (AtDateUnit() && PeekNonBlank() == ',') {
        NextToken();
        for (int i = 0; i < 2; ++i) {
            ExpectSkip(tkComma);
            ParseSum();
        }
    } else if (Name == "DATEADD") {
        ParseSum();
        unit();
        ExpectSkip(kwTO);
        ParseSum();
    } else {
        unit();
        ExpectSkip(kwFROM);
        ParseSum();
        ExpectSkip(kwTO);
        ParseSum();
    }
    ExpectSkip(tkRParen);
}

} // namespace engine
