// Names at the Firebird 3 level: a word of the grammar that Firebird 3 does
// not reserve (ACTIVE, TYPE, KEY ...) may name a column.
#include "engine/model/IbKeywords.h"
#include "engine/parser/dbcIbParser.h"

#include <cctype>

namespace engine {

void TIbParser::NonReservedAsName() {
    if (!Fb3() || TokenType < kwAT || TokenType == kwCharsetIntroducer) return;
    std::string upper = TokenText;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    if (!IsFb3ReservedWord(upper)) TokenType = tkIdent;
}

} // namespace engine
