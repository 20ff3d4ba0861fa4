// ALTER DATABASE of the Firebird 3 level: the clauses a script may carry
// for the database it runs on.
#include "engine/model/IbKeywords.h"
#include "engine/parser/dbcIbParser.h"

namespace engine {

// alter database (st_FireBird_3x): ALTER DATABASE clause {clause} terminator
// clause: SET LINGER TO n | DROP LINGER | SET DEFAULT CHARACTER SET name
// The record (named DATABASE) is executed as written; other clauses are
// refused.
void TIbParser::ParseAlterDatabase() {
    NextToken();
    bool any = false;
    while (TokenType != tkTerminator && TokenType != tkEOF) {
        if (TokenType == kwSET) {
            NextToken();
            if (IsWord("LINGER")) {
                NextExpect(kwTO);
                NextToken();
                Expect(tkInteger);
                if (TokenType == tkInteger) NextToken();
            } else if (TokenType == kwDEFAULT) {
                NextExpect(kwCHAR);
                NextExpect(kwSET);
                NextExpect(tkIdent);
                if (TokenType == tkIdent) NextToken();
            } else {
                RefuseStatement("Must be: SET LINGER / SET DEFAULT CHARACTER SET");
                return;
            }
        } else if (TokenType == kwDROP) {
            NextToken();
            if (!IsWord("LINGER")) {
                RefuseStatement("Must be: DROP LINGER");
                return;
            }
            NextToken();
        } else {
            RefuseStatement("Unknown ALTER DATABASE clause");
            return;
        }
        any = true;
    }
    if (!any) {
        RefuseStatement("Missing: ALTER DATABASE clause");
        return;
    }
    EndStatement(sqlDDL, "DATABASE", sotDatabase, saAlter);
}

} // namespace engine
