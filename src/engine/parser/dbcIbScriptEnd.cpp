// isql's EXIT command at the Firebird 3 level.
#include "engine/model/IbKeywords.h"
#include "engine/parser/dbcIbParser.h"

namespace engine {

// exit: EXIT terminator
// isql stops reading the script at EXIT and commits what went before; the
// rest of the text is neither loaded nor executed. The executor commits at
// the end of the records as it always does.
bool TIbParser::EndsScript() {
    if (TokenType != kwEXIT) return false;
    NextToken();
    if (TokenType != tkTerminator && TokenType != tkEOF) {
        Error("Must be: <Terminator>");
        return true;
    }
    LogLine("isql command ends the script: EXIT");
    while (TokenType != tkEOF)
        NextToken();
    return true;
}

} // namespace engine
