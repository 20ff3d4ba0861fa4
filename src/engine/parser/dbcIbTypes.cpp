// The Firebird parser's column grammar: column definitions, data types,
// attributes, DEFAULT values, and how bodies and expressions are skipped.
#include "engine/parser/dbcIbParser.h"

#include "engine/model/dbcModel.h"

namespace engine {

namespace {

// Type words that st_Yaffil_1x accepts although the lexer reads them as
// identifiers.
int YaffilTypeWord(const std::string& w) {
    static const std::pair<const char*, int> kWords[] = {
        {"BIGINT", kwBIGINT},     {"REAL", kwREAL},           {"FLOAT", kwFLOAT},
        {"NUMERIC", kwNUMERIC},   {"NUM", kwNUMERIC},         {"DECIMAL", kwDECIMAL},
        {"DEC", kwDECIMAL},       {"BLOB", kwBLOB},           {"CHAR", kwCHAR},
        {"CHARACTER", kwCHAR},    {"INT", kwINTEGER},         {"INTEGER", kwINTEGER},
        {"SMALLINT", kwSMALLINT}, {"CSTRING", kwCSTRING},     {"TIME", kwTIME},
        {"DATE", kwDATE},         {"TIMESTAMP", kwTIMESTAMP}, {"NCHAR", kwNCHAR},
    };
    for (const auto& [word, code] : kWords)
        if (w == word) return code;
    return 0;
}

} // namespace

// column: name type
//       | name [simple-type] GENERATED ALWAYS AS "(" expression ")" (of a table;
//         st_FireBird_2x and later)
std::unique_ptr<TFldData> TIbParser::ReadColumn(TTblData* Table, const std::string& TableName) {
    NonReservedAsName();
    Expect(tkIdent);
    auto item = std::make_unique<TFldData>(Objs);
    if (TokenType == tkIdent) item->SetName(TokenText);
    item->TableName = TableName;
    if (Table) {
        item->TableName = Table->Name;
        item->OwnerObject = Table;
    }
    NextToken();
    const bool tableColumn = Table != nullptr || !TableName.empty();
    if (tableColumn && ReadGeneratedAlways(item.get())) return item;
    // An identity column may leave out its type (st_FireBird_3x).
    if (Fb3() && ReadIdentity(item.get())) {
        ReadAttributes(item.get(), false);
        return item;
    }
    ReadType(item.get(), nullptr);
    // As with COMPUTED BY, a data type may come first, a domain may not.
    if (tableColumn && item->DataType != dtDomain && item->DataType != dtColumnType &&
        ReadGeneratedAlways(item.get()))
        return item;
    if (Fb3() && ReadIdentity(item.get())) ReadAttributes(item.get(), false);
    return item;
}

// generated always: GENERATED ALWAYS AS "(" expression ")", the computed
// column's other spelling; the expression is read as that of COMPUTED BY.
bool TIbParser::ReadGeneratedAlways(TFldData* Item) {
    if (!Level2x() || !IsWord("GENERATED") || PeekWord() != "ALWAYS") return false;
    NextToken();
    NextExpect(kwAS);
    NextToken();
    Expect(tkLParen);
    ReadBody(Item, TokenStart);
    return true;
}

// type: {domain | TYPE OF domain | TYPE OF COLUMN relation "." column | SMALLINT | INTEGER | BIGINT
// | FLOAT | REAL
//        | DOUBLE PRECISION | DATE | TIME | TIMESTAMP | BOOLEAN
//        | {NUMERIC | DECIMAL} ["(" p ["," s] ")"]
//        | {CHAR | NCHAR} [VARYING] ["(" n ")"] | {VARCHAR | CSTRING} ["(" n ")"]
//        | BLOB [SUB_TYPE s] [SEGMENT SIZE n] ["(" n ["," s] ")"]
//        | COMPUTED [BY] "(" expression ")"} [COMPUTED [BY] "(" expression ")"]
//       ["[" bound [, bound ...] "]"] [CHARACTER SET name] attributes
// bound: n [":" n]
void TIbParser::ReadType(TFldData* Item, TDmnData* Domain) {
    auto lengthPart = [this, Item] {
        Item->Size = 1;
        if (TokenType != tkLParen) return;
        NextExpect(tkInteger);
        if (TokenType == tkInteger) Item->Size = IntValue;
        NextExpect(tkRParen);
        NextToken();
    };
    for (bool again = true; again;) {
        again = false;
        if (IBServerOptions->SQLServerVersion == st_Yaffil_1x && TokenType == tkIdent)
            if (const int code = YaffilTypeWord(TokenText)) TokenType = std::uint8_t(code);
        if (IsWord("TYPE")) TokenType = kwTYPE;
        // A domain may be named by a word Firebird 3 does not reserve;
        // COMPUTED and CSTRING keep their meaning here.
        if (TokenType != kwCOMPUTED && TokenType != kwCSTRING) NonReservedAsName();
        switch (TokenType) {
        case tkIdent:
        case tkString:
            Item->DataType = dtDomain;
            Item->DomainName = TokenType == tkIdent ? TokenText : StrValue;
            NextToken();
            break;
        case kwTYPE:
            NextExpect(kwOF);
            NextToken();
            Item->TypeOf = true;
            if (Level2x() && IsKeyOrWord(kwCOLUMN, "COLUMN")) {
                ReadTypeOfColumn(Item);
                break;
            }
            again = true;
            break;
        case kwSMALLINT:
            Item->DataType = dtSMALLINT;
            NextToken();
            break;
        case kwINTEGER:
            Item->DataType = dtINTEGER;
            NextToken();
            break;
        case kwBIGINT:
            Item->DataType = dtBIGINT;
            NextToken();
            break;
        case kwFLOAT:
            Item->DataType = dtFLOAT;
            NextToken();
            break;
        case kwREAL:
            Item->DataType = dtREAL;
            NextToken();
            break;
        case kwDOUBLE:
            Item->DataType = dtDOUBLE_PRECISION;
            NextExpect(kwPRECISION);
            NextToken();
            break;
        case kwDATE:
            Item->DataType = dtDATE;
            NextToken();
            break;
        case kwTIME:
            Item->DataType = dtTIME;
            NextToken();
            break;
        case kwTIMESTAMP:
            Item->DataType = dtTIMESTAMP;
            NextToken();
            break;
        case kwBOOLEAN:
            Item->DataType = dtBOOLEAN;
            NextToken();
            break;
        case kwNUMERIC:
        case kwDECIMAL:
            Item->DataType = TokenType == kwNUMERIC ? dtNUMERIC : dtDECIMAL;
            ReadSizeSpec(Item);
            break;
        case kwCHAR:
        case kwNCHAR:
            Item->DataType = dtCHAR;
            if (TokenType == kwNCHAR) Item->CharSet = "ISO8859_1";
            NextToken();
            if (TokenType == kwVARYING) {
                Item->DataType = dtVARCHAR;
                NextToken();
            }
            lengthPart();
            break;
        case kwVARCHAR:
        case kwCSTRING:
            Item->DataType = TokenType == kwVARCHAR ? dtVARCHAR : dtCSTRING;
            NextToken();
            lengthPart();
            break;
        case kwBLOB:
            Item->DataType = dtBLOB;
            Item->SegmentSize = 80;
            NextToken();
            if (TokenType == kwSUB_TYPE) {
                NextToken();
                if (IsWord("BINARY")) {
                    Item->SubType = 0;
                } else if (IsWord("TEXT")) {
                    Item->SubType = 1;
                } else if (IsWord("BLR")) {
                    Item->SubType = 2;
                } else if (TokenType == tkMinus || TokenType == tkPlus) {
                    const bool negative = TokenType == tkMinus;
                    NextExpect(tkInteger);
                    Item->SubType = negative ? -IntValue : IntValue;
                } else if (TokenType == tkInteger) {
                    Item->SubType = IntValue;
                } else {
                    Error("Unknown blob-subtype.");
                }
                NextToken();
            }
            if (TokenType == kwSEGMENT) {
                NextExpect(kwSIZE);
                NextExpect(tkInteger);
                if (TokenType == tkInteger) Item->SegmentSize = IntValue;
                NextToken();
            }
            if (TokenType == tkLParen) {
                NextExpect(tkInteger);
                if (TokenType == tkInteger) Item->SegmentSize = IntValue;
                NextToken();
                if (TokenType == tkComma) {
                    NextExpect(tkInteger);
                    if (TokenType == tkInteger) Item->SubType = IntValue;
                    NextToken();
                }
                Expect(tkRParen);
                NextToken();
            }
            break;
        case kwCOMPUTED:
            NextToken();
            if (TokenType == kwBY) NextToken();
            Expect(tkLParen);
            ReadBody(Item, TokenStart);
            break;
        default:
            break;
        }
        // A column of a data type may be computed: B INTEGER COMPUTED BY (A + 1).
        if (TokenType == kwCOMPUTED && Item->DataType != 0 && Item->DataType != dtDomain &&
            Item->DataType != dtColumnType)
            again = true;
    }
    if (TokenType == tkLBracket) {
        Item->Dimensions.clear();
        NextToken();
        for (;;) {
            Expect(tkInteger);
            TFldDimension d;
            d.Lower = IntValue;
            NextToken();
            if (TokenType == tkColon) {
                NextExpect(tkInteger);
                d.Upper = IntValue;
                NextToken();
            }
            Item->Dimensions.push_back(d);
            if (TokenType != tkComma) break;
            NextToken();
        }
        Expect(tkRBracket);
        NextToken();
    }
    if (TokenType == kwCHAR) {
        NextExpect(kwSET);
        NextExpect(tkIdent);
        if (TokenType == tkIdent) {
            Item->CharSet =
                support::SameText(TokenText, IBServerOptions->DBCharSet()) ? "" : TokenText;
            NextToken();
        }
    }
    ReadAttributes(Item, Domain != nullptr);
}

// type of column: TYPE OF COLUMN relation "." column (st_FireBird_2x and
// later; COLUMN is the current token)
void TIbParser::ReadTypeOfColumn(TFldData* Item) {
    NextToken();
    NonReservedAsName();
    Expect(tkIdent);
    Item->DataType = dtColumnType;
    if (TokenType == tkIdent) {
        Item->TypeOfRelation = TokenText;
        NextToken();
    }
    ExpectNext(tkDot);
    // The column may carry a word this parser keeps as a keyword.
    if (TokenType == tkIdent || TokenType >= kwAT) {
        Item->DomainName = TokenType == tkIdent ? TokenText : support::UpperAscii(TokenText);
        NextToken();
    } else {
        Expect(tkIdent);
    }
}

// attributes: { {DEFAULT | "="} value | NOT NULL | NULL | COLLATE name
//             | BY {DESCRIPTOR | VALUE} | [CONSTRAINT name] column-constraint
//             | CHECK "(" condition ")" (domains) }
void TIbParser::ReadAttributes(TFldData* Item, bool IsDomain) {
    auto isAttribute = [this] {
        switch (TokenType) {
        case tkEqual:
        case kwBY:
        case kwCHECK:
        case kwCOLLATE:
        case kwCONSTRAINT:
        case kwDEFAULT:
        case kwFOREIGN:
        case kwNOT:
        case kwNULL:
        case kwPRIMARY:
        case kwUNIQUE:
        case kwREFERENCES:
            return true;
        default:
            return false;
        }
    };
    while (isAttribute()) {
        if (TokenType == kwDEFAULT || TokenType == tkEqual) {
            NextToken();
            Item->DefaultValue = ReadDefault(Item);
            // A default that repeats the domain's own is left to the domain.
            if (!Item->DomainName.empty() && Objs) {
                if (TDmnData* d = Objs->FindDomain(Item->DomainName)) {
                    const std::string own = Item->GetDefaultText();
                    if (!own.empty() && own == d->TypeItem->GetDefaultText())
                        Item->DefaultValue.clear();
                }
            }
        }
        if (TokenType == kwNOT) {
            NextExpect(kwNULL);
            Item->Nullable = false;
            NextToken();
        }
        if (TokenType == kwNULL) NextToken();
        if (TokenType == kwCOLLATE) {
            NextExpect(tkIdent);
            if (TokenType == tkIdent) Item->Collation = TokenText;
            NextToken();
        }
        if (TokenType == kwBY) {
            NextToken();
            if (IsKeyOrWord(kwDESCRIPTOR, "DESCRIPTOR")) {
                Item->ByDescriptor = true;
                NextToken();
            } else if (TokenType == kwVALUE) {
                Item->ByValue = true;
                NextToken();
            } else {
                Error("Must be: BY DESCRIPTOR / BY VALUE");
            }
        }
        if (TokenType == kwCHECK) {
            if (IsDomain) {
                std::string check;
                ReadParenthesized(check);
                Item->CheckConstraint = std::move(check);
                NextToken();
            } else {
                ReadConstraint(nullptr, Item, "", nullptr);
            }
        }
        if (TokenType == kwCONSTRAINT) {
            if (IsDomain) {
                // CONSTRAINT name CHECK: the check follows in the next pass.
                NextToken();
                if (TokenType == tkIdent) NextToken();
                Expect(kwCHECK);
            } else
                ReadNamedConstraint(Item, nullptr, "");
        }
        if (TokenType == kwFOREIGN || TokenType == kwPRIMARY || TokenType == kwUNIQUE ||
            TokenType == kwREFERENCES)
            ReadConstraint(nullptr, Item, "", nullptr);
    }
}

// default: literal | identifier | [+ | -] number | _charset 'literal' | NULL | USER
//        | CURRENT_DATE | {CURRENT_TIME | CURRENT_TIMESTAMP} ["(" precision ")"]
std::string TIbParser::ReadDefault(TFldData* /*Item*/) {
    std::string value;
    switch (TokenType) {
    case tkIdent:
    case tkInteger:
    case tkFloat:
    case tkString:
    case kwCURRENT_DATE:
    case kwNULL:
    case kwUSER:
        value = TokenSourceText();
        break;
    case tkMinus:
    case tkPlus: {
        const std::int32_t start = TokenStart;
        NextToken();
        // The sign and the number, without what stands between them.
        value = CopySource(start, 1) + TokenSourceText();
        break;
    }
    case kwCharsetIntroducer: {
        const std::int32_t start = TokenStart;
        NextExpect(tkString);
        value = CopySource(start, CharPos() - start);
        break;
    }
    case kwCURRENT_TIME:
    case kwCURRENT_TIMESTAMP: {
        const std::int32_t start = TokenStart;
        std::int32_t end = CharPos();
        while (!AtEnd() && (Ch == ' ' || Ch == '\t' || Ch == '\r' || Ch == '\n'))
            NextChar();
        if (Ch == '(') {
            std::string precision;
            ReadParenthesized(precision);
            end = CharPos();
        }
        value = CopySource(start, end - start);
        break;
    }
    default:
        Error("DEFAUT <value> error...");
        // The statement's end stays in place for the statement loop.
        if (TokenType == tkTerminator || TokenType == tkEOF) return value;
        break;
    }
    NextToken();
    return value;
}

// body: the text of a procedure or trigger body, a view select, or a
// parenthesised expression. Without the extended grammar the end is found by
// scanning tokens: a parenthesised expression ends at its closing ")", a
// view at the terminator, a procedure or trigger body at the terminator when
// the script has set one of its own, else after the END that closes its
// outermost BEGIN.
void TIbParser::ReadBody(TDbObj* Obj, std::int32_t Start) {
    if (Start == -1) Start = CharPos();
    const bool column = Obj && Obj->Kind == okField;
    if (!column) NextToken();
    const std::int32_t kind = Obj ? Obj->Kind : okObject;
    if (kind == okProcedure || kind == okTrigger || kind == okFunction || kind == okPackage)
        ScanPsqlBody();
    else if (column || kind == okIndex || dynamic_cast<TCtrData*>(Obj))
        ScanParenthesizedBody();
    else
        SkipToTerminator();
    if (Obj) Obj->SetSource(TrimmedSource(Start, TokenStart - Start));
}

void TIbParser::ScanParenthesizedBody() {
    Expect(tkLParen);
    int depth = 0;
    while (TokenType != tkEOF && TokenType != tkTerminator) {
        if (TokenType == tkLParen)
            ++depth;
        else if (TokenType == tkRParen)
            --depth;
        NextToken();
        if (depth <= 0) break;
    }
}

void TIbParser::ScanPsqlBody() {
    if (Terminator != ";") {
        SkipToTerminator();
        return;
    }
    // With ";" as terminator the body's own statements end with ";" as well:
    // ";" becomes an ordinary token while the body is scanned.
    SetTerminator("");
    int depth = 0;
    bool declaration = false;
    while (TokenType != tkEOF) {
        if (TokenType == kwBEGIN || TokenType == kwCASE || IsWord("CASE")) {
            ++depth;
        } else if (TokenType == kwEND) {
            if (--depth <= 0) {
                NextToken();
                break;
            }
        } else if (depth == 0 && TokenType == kwDECLARE) {
            declaration = true;
        } else if (depth == 0 && TokenType == tkSemicolon) {
            // Outside the block only declarations end with ";".
            if (!declaration) break;
            declaration = false;
        }
        NextToken();
    }
    SetTerminator(";");
    if (TokenType == tkSemicolon) {
        TokenType = tkTerminator;
    }
}

} // namespace engine
