// The extended parser's sub-routines (st_FireBird_3x): functions and
// procedures declared inside a routine, trigger or EXECUTE BLOCK before its
// block, with their own parameters, result, declarations and block, or as
// forward declarations that a later full declaration completes.
#include "engine/model/dbcModel.h"
#include "engine/parser/dbcIbExParser.h"

namespace engine {

// sub-routine: DECLARE {FUNCTION name [params] RETURNS type [DETERMINISTIC]
//                      | PROCEDURE name [params] [RETURNS params]}
//              {";" | AS declarations block [";"]}
// params: "(" [column [, column ...]] ")"
// The DECLARE token has been skipped; FUNCTION or PROCEDURE is current. The
// parameters are names of the body from here on; a call of the sub-routine
// links nothing (it is no object of the schema).
void TIbExParser::ParseSubRoutine() {
    const bool function = TokenType == kwFUNCTION;
    NextToken();
    NonReservedAsName();
    Expect(tkIdent);
    if (TokenType == tkIdent) {
        AddLocalName(TokenText);
        NextToken();
    }
    auto readParams = [this] {
        NextToken();
        while (TokenType != tkRParen && !AtBodyStop()) {
            const std::unique_ptr<TFldData> p = ReadColumn(nullptr, {});
            if (p && !p->Name.empty()) AddLocalName(p->Name);
            if (TokenType != tkComma) break;
            NextToken();
        }
        ExpectSkip(tkRParen);
    };
    if (TokenType == tkLParen) readParams();
    if (function) {
        ExpectSkip(kwRETURNS);
        ScratchItem = std::make_unique<TFldData>(Objs);
        ReadType(ScratchItem.get(), nullptr);
        if (IsWord("DETERMINISTIC")) NextToken();
    } else if (TokenType == kwRETURNS) {
        NextToken();
        if (TokenType == tkLParen)
            readParams();
        else
            Expect(tkLParen);
    }
    if (TokenType == tkSemicolon) {
        // A forward declaration: the full one follows later.
        NextToken();
        return;
    }
    ExpectSkip(kwAS);
    ParseDeclarations();
    ParseBlock();
    if (TokenType == tkSemicolon) NextToken();
}

} // namespace engine
