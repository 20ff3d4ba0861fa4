// Names at the Firebird 3 level: a word of the grammar that Firebird 3 does
// not reserve (ACTIVE, KEY, DESC, EXCEPTION, IF ...) keeps its keyword code
// from the lexer, so that the grammar reads it where it has a meaning; where
// a name stands the parser takes it as that name.
#include "engine/model/IbKeywords.h"
#include "engine/parser/dbcIbParser.h"

#include <bitset>

namespace engine {

namespace {

// The keyword codes of st_FireBird_3x whose words Firebird 3 does not
// reserve. Synonyms share a code and agree (ASC and ASCENDING are both free,
// INT and INTEGER both reserved).
const std::bitset<256>& Fb3NonReservedCodes() {
    static const std::bitset<256> codes = [] {
        std::bitset<256> b;
        for (const TIbKeywordEntry& e : IbKeywordTable())
            if (e.Code != kwCharsetIntroducer && IsKeywordFor(e, st_FireBird_3x) &&
                !IsFb3ReservedWord(e.Word))
                b.set(std::size_t(e.Code));
        return b;
    }();
    return codes;
}

} // namespace

bool TIbParser::AtNonReserved() const {
    return Fb3() && TokenType >= kwAT && Fb3NonReservedCodes().test(TokenType);
}

void TIbParser::NonReservedAsName() {
    if (!AtNonReserved()) return;
    // The lexer keeps a keyword as written; a name is stored upper-cased.
    TokenType = tkIdent;
    TokenText = support::UpperAscii(TokenText);
}

void TIbParser::Expect(std::uint8_t Code) {
    if (Code == tkIdent) NonReservedAsName();
    // "END;" or ");" before the script's own terminator: the ";" is the
    // statement's (AtClosingSemicolon).
    if (Code == tkTerminator && AtClosingSemicolon()) NextToken();
    TCustomSQLParser::Expect(Code);
}

} // namespace engine
