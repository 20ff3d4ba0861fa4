// The events of Firebird 3's DDL triggers: BEFORE or AFTER the creation,
// change or removal of objects of the named kinds, or of any definition.
// The trigger is a database trigger; its events are kept as written, upper
// case, in its DatabaseEvent.
#include "engine/parser/dbcIbParser.h"

#include "engine/model/dbcModel.h"

namespace engine {

bool TIbParser::AtDdlEvent() const {
    return TokenType == kwCREATE || TokenType == kwALTER || TokenType == kwDROP ||
           (TokenType == kwANY && PeekWord() == "DDL");
}

// ddl events: ANY DDL STATEMENT | ddl-event {OR ddl-event}
// ddl-event: {CREATE | ALTER | DROP} {TABLE | PROCEDURE | FUNCTION | TRIGGER | EXCEPTION
//            | VIEW | DOMAIN | ROLE | SEQUENCE | USER | INDEX | COLLATION | PACKAGE [BODY]
//            | MAPPING | CHARACTER SET}
void TIbParser::ReadDdlEvents(TTrgData* Trigger) {
    Trigger->SetTableName("DATABASE");
    std::string events;
    if (TokenType == kwANY) {
        NextToken();
        ExpectWord("DDL");
        NextToken();
        ExpectWord("STATEMENT");
        if (TokenType == tkIdent) NextToken();
        Trigger->DatabaseEvent = "ANY DDL STATEMENT";
        return;
    }
    for (;;) {
        if (TokenType != kwCREATE && TokenType != kwALTER && TokenType != kwDROP) {
            Error("Must be: CREATE / ALTER / DROP");
            break;
        }
        events += (events.empty() ? "" : " OR ") + support::UpperAscii(TokenText);
        NextToken();
        if (TokenType == tkTerminator || TokenType == tkEOF) {
            Expect(kwTABLE);
            break;
        }
        events += " " + support::UpperAscii(TokenText);
        const bool package = IsWord("PACKAGE");
        const bool charset = TokenType == kwCHAR;
        NextToken();
        if ((package && IsWord("BODY")) || (charset && TokenType == kwSET)) {
            events += " " + support::UpperAscii(TokenText);
            NextToken();
        }
        if (TokenType != kwOR) break;
        NextToken();
    }
    Trigger->DatabaseEvent = events;
}

} // namespace engine
