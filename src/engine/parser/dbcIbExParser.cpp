// The extended parser's frame: reading a body with the terminator swap,
// parenthesised DEFAULT values, the object prefix of error messages, the
// reading state and contexts (name resolution and links are in
// dbcIbExParserNames.cpp).
#include "engine/parser/dbcIbExParser.h"

#include "engine/model/dbcModel.h"

namespace engine {

TIbExParser::TIbExParser(TObjs* Structure)
    : TIbParser(Structure), ScratchItem(std::make_unique<TFldData>(Structure)) {}

TIbExParser::~TIbExParser() = default;

void TIbExParser::Parse(const std::vector<std::string>& Strings, TObjs* Structure) {
    Contexts.clear();
    ClearLocalNames();
    CurrentObject = nullptr;
    FPendingTable = nullptr;
    FInDeclaration = false;
    TIbParser::Parse(Strings, Structure);
    FPendingTable = nullptr;
}

// ---------------------------------------------------------------------------
// Bodies

void TIbExParser::ReadBody(TDbObj* Obj, std::int32_t Start) {
    if (Start == -1) Start = CharPos();
    const bool column = Obj && Obj->Kind == okField;
    if (!column) NextToken();

    // A body's own statements end with ";": while it is read the terminator
    // of a script that uses ";" becomes "^".
    const std::string saved = Terminator;
    if (saved == ";") SetTerminator("^");

    TDbObj* const outerObject = CurrentObject;
    const bool outerDeclaration = FInDeclaration;
    const bool outerSwapped = FSwappedTerminator;
    FInDeclaration = false;
    FSwappedTerminator = saved == ";";

    if (Obj) {
        ParseBody(Obj);
    } else {
        SkipUntil({tkTerminator, tkEOF});
    }

    CurrentObject = outerObject;
    FInDeclaration = outerDeclaration;
    FSwappedTerminator = outerSwapped;
    if (FNesting == 0) FGivenUp = false;

    SetTerminator(saved);
    // Under ";" the ";" after the body is the script's terminator; under a
    // terminator of its own it is a ";" before that terminator.
    if (TokenType == tkSemicolon && saved == ";") TokenType = tkTerminator;
    if (Obj) Obj->SetSource(TrimmedSource(Start, TokenStart - Start));
}

// body: trigger:        [AS] declarations block
//       procedure:      declarations block
//       view:           SELECT select
//       column, index,
//       check:          "(" expression ")"
void TIbExParser::ParseBody(TDbObj* Obj) {
    ClearLocalNames();
    FLinked.Clear();
    FOpenEnds = 0;
    CurrentObject = Obj;
    switch (Obj->Kind) {
    case okTrigger:
        if (TokenType == kwAS) NextToken();
        ParseDeclarations();
        ParseBlock();
        break;
    case okProcedure:
    case okFunction:
        ParseDeclarations();
        ParseBlock();
        break;
    case okPackage:
        ParsePackageBody();
        break;
    case okView:
        // [common-tables] SELECT select (common tables: st_FireBird_2x and later)
        if (TokenType == kwWITH && Level2x()) ParseCommonTables();
        ExpectSkip(kwSELECT);
        ParseSelect();
        break;
    default: {
        std::string table;
        if (Obj->Kind == okField)
            table = static_cast<TFldData*>(Obj)->TableName;
        else if (Obj->Kind == okIndex)
            table = static_cast<TIdxData*>(Obj)->TableName;
        else if (auto* c = dynamic_cast<TCtrData*>(Obj))
            table = c->TableName;
        TContextScope context(*this, true);
        context->Add(table, "");
        ExpectSkip(tkLParen);
        ParseExpression();
        ExpectSkip(tkRParen);
        break;
    }
    }
    CurrentObject = nullptr;
    ClearLocalNames();
    FLinked.Clear();
}

// default: "(" expression ")" | the literal forms of the statement parser;
// in a DECLARE: expression
std::string TIbExParser::ReadDefault(TFldData* Item) {
    if (FInDeclaration) {
        const std::int32_t start = TokenStart;
        ParseExpression();
        return TrimmedSource(start, TokenStart - start);
    }
    if (TokenType != tkLParen) return TIbParser::ReadDefault(Item);
    const std::int32_t start = TokenStart;
    NextToken();
    ParseExpression();
    Expect(tkRParen);
    const std::int32_t end = TokenType == tkRParen ? CharPos() : TokenStart;
    std::string value = TrimmedSource(start, end - start);
    ExpectSkip(tkRParen);
    // A default outside a body ends here; one given up for its nesting must
    // not leave the statement parser stalled on the terminator.
    if (FNesting == 0) FGivenUp = false;
    return value;
}

// ---------------------------------------------------------------------------
// Errors

std::string TIbExParser::ErrorPrefix(const TDbObj* Obj) {
    if (!Obj) return {};
    switch (Obj->Kind) {
    case okProcedure:
        return "Procedure " + Obj->Name + ": ";
    case okFunction:
        return "Function " + Obj->Name + ": ";
    case okPackage:
        return "Package " + Obj->Name + ": ";
    case okTrigger:
        return "Trigger " + Obj->Name + ": ";
    case okView:
        return "View " + Obj->Name + ": ";
    case okIndex:
        return "Index " + Obj->Name + ": ";
    case okField:
        return "Field " + static_cast<const TFldData*>(Obj)->TableName + "/" + Obj->Name + ": ";
    default:
        break;
    }
    if (dynamic_cast<const TCtrData*>(Obj)) return "Check-constraint " + Obj->Name + ": ";
    return Obj->Name + ": ";
}

void TIbExParser::Error(const std::string& Msg) {
    // A body given up has reported why; what its unwinding finds missing
    // is no news.
    if (FGivenUp) return;
    ++FErrorCount;
    TIbParser::Error(CurrentObject ? ErrorPrefix(CurrentObject) + Msg : Msg);
}

std::unique_ptr<TFldData> TIbExParser::ReadColumn(TTblData* Table, const std::string& TableName) {
    if (Table) FPendingTable = Table;
    return TIbParser::ReadColumn(Table, TableName);
}

void TIbExParser::EmitStatement(TStatementType StatementType, const std::string& ObjName,
                                TStmtObjType ObjType, TStatementAction Action,
                                const std::string& SubName, TStatement*& Statement) {
    FPendingTable = nullptr;
    TIbParser::EmitStatement(StatementType, ObjName, ObjType, Action, SubName, Statement);
}

void TIbExParser::ResetStatementState() {
    FGivenUp = false;
    FInDeclaration = false;
    FSwappedTerminator = false;
    FPendingTable = nullptr;
    FReturningTable.clear();
    CurrentObject = nullptr;
    ClearLocalNames();
}

void TIbExParser::GetTerminatorText(std::string& S) const {
    S.assign(1, ';');
}

// ---------------------------------------------------------------------------
// Reading state and contexts

TIbExParser::TReadState TIbExParser::SaveState() const {
    return TReadState{Ch,       Pos,      TokenType, TokenStart, TokenText,
                      IntValue, StrValue, QuoteChar, FloatValue};
}

void TIbExParser::RestoreState(const TReadState& S) {
    Ch = S.Ch;
    Pos = S.Pos;
    TokenType = S.TokenType;
    TokenStart = S.TokenStart;
    TokenText = S.TokenText;
    IntValue = S.IntValue;
    StrValue = S.StrValue;
    QuoteChar = S.QuoteChar;
    FloatValue = S.FloatValue;
}

TIbExParser::TContextScope::TContextScope(TIbExParser& Parser, bool Resolving) : FParser(Parser) {
    Parser.Contexts.push_back(std::make_unique<TSelectContext>());
    FContext = Parser.Contexts.back().get();
    FContext->Resolving = Resolving;
}

TIbExParser::TContextScope::~TContextScope() {
    FParser.Contexts.pop_back();
}

bool TIbExParser::EnclosingInFirstPass() const {
    for (std::size_t i = 0; i + 1 < Contexts.size(); ++i)
        if (!Contexts[i]->Resolving) return true;
    return false;
}

TIbExParser::TNesting::TNesting(TIbExParser& Parser) : FParser(Parser) {
    if (++Parser.FNesting <= kMaxNesting || Parser.FGivenUp) return;
    Parser.Error("Body nested too deeply.");
    Parser.FGivenUp = true;
    // The rest of the body: in a script that uses ";", up to the ";" after
    // the END that closes the outermost BEGIN, else up to the terminator.
    int open = Parser.FOpenEnds;
    while (!(Parser.TokenType == tkTerminator || Parser.TokenType == tkEOF ||
             (Parser.FSwappedTerminator && Parser.TokenType == tkSemicolon && open <= 0))) {
        if (Parser.TokenType == kwBEGIN || Parser.TokenType == kwCASE || Parser.IsWord("CASE"))
            ++open;
        else if (Parser.TokenType == kwEND)
            --open;
        Parser.TIbParser::NextToken();
    }
}

void TIbExParser::NextToken() {
    if (FGivenUp && AtBodyStop()) return;
    TIbParser::NextToken();
}

// ---------------------------------------------------------------------------
// Helpers

void TIbExParser::ExpectSkip(std::uint8_t Code) {
    Expect(Code);
    if (TokenType == Code || (TokenType != tkTerminator && TokenType != tkEOF)) NextToken();
}

bool TIbExParser::AtStatementEnd() const {
    return TokenType == tkSemicolon || TokenType == tkTerminator || TokenType == tkEOF ||
           TokenType == kwEND;
}

bool TIbExParser::IsAliasToken() {
    // Every word Firebird 3 does not reserve may be an alias there (the words
    // that follow a table reference are reserved).
    NonReservedAsName();
    if (TokenType != tkIdent) return false;
    static const char* const kNotAliases[] = {"RETURNING", "MATCHING", "CROSS",
                                              "ROWS",      "NULLS",    "USING"};
    for (const char* w : kNotAliases)
        if (TokenText == w) return false;
    // Firebird 3 reserves the words that start its OFFSET and FETCH clauses.
    if (AtOffsetOrFetch()) return false;
    return true;
}

bool TIbExParser::AtOffsetOrFetch() const {
    return Fb3() && (IsWord("OFFSET") || IsKeyOrIdent(kwFETCH, "FETCH"));
}

bool TIbExParser::IsQualifiedName() const {
    return TokenType == tkIdent ||
           (TokenType >= kwAT && TokenType != kwCharsetIntroducer && TokenType != kwRDB_DB_KEY);
}

std::string TIbExParser::NameText() const {
    return TokenType == tkIdent ? TokenText : support::UpperAscii(TokenText);
}

bool TIbExParser::InTrigger() const {
    return CurrentObject && CurrentObject->Kind == okTrigger;
}

void TIbExParser::AddLocalName(const std::string& Name) {
    LocalNames.push_back(Name);
    FLocalSet.insert(Name);
}

void TIbExParser::ClearLocalNames() {
    LocalNames.clear();
    FLocalSet.clear();
}

} // namespace engine
