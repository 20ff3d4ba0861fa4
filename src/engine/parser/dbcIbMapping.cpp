// Firebird 3's mappings of names from authentication plugins and other
// databases to users and roles, and ALTER CHARACTER SET (st_FireBird_2x and
// later). Both are read as far
// as their names and go to the server as written.
#include "engine/parser/dbcIbParser.h"

#include "engine/model/dbcModel.h"

namespace engine {

bool TIbParser::AtMapping() {
    if (!Fb3()) return false;
    if (IsWord("MAPPING")) return true;
    return TokenType == kwGLOBAL && PeekWord() == "MAPPING";
}

// mapping (st_FireBird_3x): {CREATE | ALTER | CREATE OR ALTER | DROP} [GLOBAL] MAPPING name
//   [USING {PLUGIN name [IN database] | ANY PLUGIN [IN database] | MAPPING [IN database] | "*"}
//    FROM {ANY type | type name} TO {USER | ROLE} [name]] terminator
// A global mapping's record carries the sub-name GLOBAL.
void TIbParser::ParseMapping(TStatementAction Action) {
    const bool global = TokenType == kwGLOBAL;
    if (global) NextToken();
    const std::string name = TakeName();
    SkipToTerminator();
    EndStatement(sqlDDL, name, sotMapping, Action, global ? "GLOBAL" : "");
}

// alter character set (st_FireBird_2x and later): ALTER CHARACTER SET name
//   SET DEFAULT COLLATION name terminator (CHARACTER is current)
void TIbParser::ParseAlterCharacterSet() {
    NextExpect(kwSET);
    const std::string name = TakeName();
    ExpectNext(kwSET);
    ExpectNext(kwDEFAULT);
    ExpectWord("COLLATION");
    SkipToTerminator();
    EndStatement(sqlDDL, name, sotCharacterSet, saAlter);
}

} // namespace engine
