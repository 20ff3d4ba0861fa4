// The extended parser's window functions (st_FireBird_3x): the OVER clause
// after an aggregate or a window function (ROW_NUMBER, RANK, DENSE_RANK,
// LAG, LEAD, FIRST_VALUE, LAST_VALUE, NTH_VALUE), and NTH_VALUE's FROM
// FIRST / FROM LAST.
#include "engine/model/dbcModel.h"
#include "engine/parser/dbcIbExParser.h"

namespace engine {

// window tail: [FROM {FIRST | LAST}] (NTH_VALUE only) [OVER window]
// Function is the upper-case name of the function just read.
void TIbExParser::ParseWindowTail(const std::string& Function) {
    if (!Fb3()) return;
    if (Function == "NTH_VALUE" && TokenType == kwFROM) {
        const std::string from = PeekWord();
        if (from == "FIRST" || from == "LAST") {
            NextToken();
            NextToken();
        }
    }
    if (IsWord("OVER") && PeekNonBlank() == '(') {
        NextToken();
        ParseWindow();
    }
}

// window: "(" [PARTITION BY value-list] [ORDER BY value-list] ")"
// (Firebird 3 has no frames and no named windows)
void TIbExParser::ParseWindow() {
    ExpectSkip(tkLParen);
    if (IsWord("PARTITION")) {
        NextToken();
        ExpectSkip(kwBY);
        ParseValueList();
    }
    if (TokenType == kwORDER) {
        NextToken();
        ExpectSkip(kwBY);
        ParseValueList();
    }
    ExpectSkip(tkRParen);
}

} // namespace engine
