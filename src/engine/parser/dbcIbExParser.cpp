// The extended parser's frame: reading a body with the terminator swap,
// parenthesised DEFAULT values, the object prefix of error messages, name
// resolution and the dependency links made while bodies are read.
#include "engine/parser/dbcIbExParser.h"

#include "engine/model/dbcModel.h"

namespace engine {

namespace {

bool IsBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool StartsWithRdb(const std::string& Name) {
    return Name.size() >= 4 && SameText(std::string_view(Name).substr(0, 4), "RDB$");
}

} // namespace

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
    FInDeclaration = false;

    if (Obj) {
        ParseBody(Obj);
    } else {
        SkipUntil({tkTerminator, tkEOF});
    }

    CurrentObject = outerObject;
    FInDeclaration = outerDeclaration;

    SetTerminator(saved);
    if (TokenType == tkSemicolon) {
        TokenType = tkTerminator;
        TokenTypeName = TokenName(TokenType);
    }
    if (Obj) Obj->SetSource(TrimText(CopySource(Start, TokenStart - Start)));
}

// body: trigger:        [AS] declarations block
//       procedure:      declarations block
//       view:           SELECT select
//       column, index,
//       check:          "(" expression ")"
void TIbExParser::ParseBody(TDbObj* Obj) {
    ClearLocalNames();
    CurrentObject = Obj;
    switch (Obj->Kind) {
    case okTrigger:
        if (TokenType == kwAS) NextToken();
        ParseDeclarations();
        ParseBlock();
        break;
    case okProcedure:
        ParseDeclarations();
        ParseBlock();
        break;
    case okView:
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
}

// default: "(" expression ")" | the literal forms of the statement parser;
// in a DECLARE: expression
std::string TIbExParser::ReadDefault(TFldData* Item) {
    if (FInDeclaration) {
        const std::int32_t start = TokenStart;
        ParseExpression();
        return TrimText(CopySource(start, TokenStart - start));
    }
    if (TokenType != tkLParen) return TIbParser::ReadDefault(Item);
    const std::int32_t start = TokenStart;
    NextToken();
    ParseExpression();
    Expect(tkRParen);
    const std::int32_t end = TokenType == tkRParen ? CharPos() : TokenStart;
    std::string value = TrimText(CopySource(start, end - start));
    ExpectSkip(tkRParen);
    return value;
}

// ---------------------------------------------------------------------------
// Errors

std::string TIbExParser::ErrorPrefix(const TDbObj* Obj) {
    if (!Obj) return {};
    switch (Obj->Kind) {
    case okProcedure:
        return "Procedure " + Obj->Name + ": ";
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
    ++FErrorCount;
    TIbParser::Error(CurrentObject ? ErrorPrefix(CurrentObject) + Msg : Msg);
}

std::unique_ptr<TFldData> TIbExParser::ReadColumn(TTblData* Table, const std::string& TableName) {
    if (Table) FPendingTable = Table;
    return TIbParser::ReadColumn(Table, TableName);
}

void TIbExParser::EmitStatement(std::uint8_t StatementType, const std::string& ObjName,
                                std::uint8_t ObjType, std::uint8_t Action,
                                const std::string& SubName, TStatement*& Statement) {
    FPendingTable = nullptr;
    TIbParser::EmitStatement(StatementType, ObjName, ObjType, Action, SubName, Statement);
}

void TIbExParser::GetTerminatorText(std::string& S) const {
    S.assign(1, ';');
}

// ---------------------------------------------------------------------------
// Reading state and contexts

TIbExParser::TReadState TIbExParser::SaveState() const {
    return TReadState{Ch,         Line,      Col,      Pos,      TokenType, TokenTypeName,
                      TokenStart, TokenText, IntValue, StrValue, QuoteChar, FloatValue};
}

void TIbExParser::RestoreState(const TReadState& S) {
    Ch = S.Ch;
    Line = S.Line;
    Col = S.Col;
    Pos = S.Pos;
    TokenType = S.TokenType;
    TokenTypeName = S.TokenTypeName;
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

// ---------------------------------------------------------------------------
// Helpers

void TIbExParser::ExpectSkip(std::uint8_t Code) {
    Expect(Code);
    if (TokenType == Code || (TokenType != tkTerminator && TokenType != tkEOF)) NextToken();
}

char TIbExParser::PeekNonBlank() const {
    std::size_t i = std::size_t(CharPos() - 1);
    if (AtEnd()) return '\0';
    while (i < FSource.size() && IsBlankChar(FSource[i]))
        ++i;
    return i < FSource.size() ? FSource[i] : '\0';
}

std::string TIbExParser::PeekWord() const {
    if (AtEnd()) return {};
    std::size_t i = std::size_t(CharPos() - 1);
    while (i < FSource.size() && IsBlankChar(FSource[i]))
        ++i;
    std::string w;
    if (i >= FSource.size()) return w;
    const char first = FSource[i];
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) return w;
    while (i < FSource.size() && IsIdentChar(FSource[i]))
        w += FSource[i++];
    return UpperCase(w);
}

bool TIbExParser::AtStatementEnd() const {
    return TokenType == tkSemicolon || TokenType == tkTerminator || TokenType == tkEOF ||
           TokenType == kwEND;
}

bool TIbExParser::IsAliasToken() const {
    if (TokenType != tkIdent) return false;
    static const char* const kNotAliases[] = {"RETURNING", "MATCHING", "CROSS",
                                              "ROWS",      "NULLS",    "USING"};
    for (const char* w : kNotAliases)
        if (TokenText == w) return false;
    return true;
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

// ---------------------------------------------------------------------------
// Dependencies

void TIbExParser::Link(TDbObj* Other, const std::string& FieldName) {
    if (!CurrentObject || !Other || Other == CurrentObject) return;
    LinkDepend(CurrentObject, Other, FieldName);
}

TDbObj* TIbExParser::LinkName(const std::string& Name, std::initializer_list<int> Kinds) {
    if (!Objs || !CurrentObject || Name.empty()) return nullptr;
    if (StartsWithRdb(Name)) return nullptr;
    TDbObj* found = nullptr;
    for (int k : Kinds) {
        switch (k) {
        case 0:
            found = Objs->FindTable(Name);
            break;
        case 1:
            found = Objs->FindView(Name);
            break;
        case 5:
            found = Objs->FindProcedure(Name);
            break;
        case 7:
            found = Objs->FindException(Name);
            break;
        case 10:
            found = Objs->FindIndex(Name);
            break;
        case 14:
            found = Objs->FindGenerator(Name);
            break;
        case 15:
            found = Objs->FindFunction(Name);
            break;
        default:
            break;
        }
        if (found) break;
    }
    Link(found);
    return found;
}

TDbObj* TIbExParser::FindRelation(const std::string& Name) const {
    if (!Objs || Name.empty()) return nullptr;
    if (TDbObj* t = Objs->FindTable(Name)) return t;
    if (TDbObj* v = Objs->FindView(Name)) return v;
    if (TDbObj* p = Objs->FindProcedure(Name)) return p;
    if (FPendingTable && FPendingTable->Name == Name) return FPendingTable;
    return nullptr;
}

bool TIbExParser::HasColumn(const TDbObj* Relation, const std::string& Name) {
    switch (Relation->Kind) {
    case okTable:
        return static_cast<const TTblData*>(Relation)->FindField(Name) != nullptr;
    case okView:
        return static_cast<const TViwData*>(Relation)->FindField(Name) != nullptr;
    case okProcedure: {
        const auto* p = static_cast<const TPrcData*>(Relation);
        return p->InParams.Find(Name) || p->OutParams.Find(Name);
    }
    default:
        return false;
    }
}

void TIbExParser::LinkContextField(const std::string& Field) {
    if (!CurrentObject || Field.empty()) return;
    if (CurrentObject->Kind == okTrigger) {
        auto* trigger = static_cast<TTrgData*>(CurrentObject);
        TDbObj* table = trigger->TableObj;
        if (!table && Objs) {
            table = Objs->FindTable(trigger->TableName);
            if (!table) table = Objs->FindView(trigger->TableName);
        }
        Link(table, Field);
    } else if (auto* c = dynamic_cast<TCtrData*>(CurrentObject)) {
        Link(FindRelation(c->TableName), Field);
    }
}

// Name resolution:
// - no context, or a resolving one without tables: a name that is not a
//   local variable may be a generator;
// - a resolving context with tables: "*" links the tables as a whole, a
//   qualified name the qualified table through the column, a plain name the
//   first table (innermost level first) that has such a column.
void TIbExParser::ResolveName(TDbObj* Object, const std::string& Prefix, const std::string& Name) {
    if (!Objs || !Object || Name.empty()) return;
    TDbObj* const saved = CurrentObject;
    CurrentObject = Object;
    const TSelectContext* top = Contexts.empty() ? nullptr : Contexts.back().get();
    if (!top || (top->Resolving && top->Empty())) {
        if (Prefix.empty() && Name != "*" && !IsLocalName(Name)) LinkName(Name, {14});
    } else if (top->Resolving) {
        auto prefixTable = [this, &Prefix]() -> const std::string* {
            for (auto it = Contexts.rbegin(); it != Contexts.rend(); ++it)
                if (const std::string* t = (*it)->FindPrefix(Prefix)) return t;
            return nullptr;
        };
        if (Name == "*") {
            if (!Prefix.empty()) {
                if (const std::string* t = prefixTable()) Link(FindRelation(*t));
            } else {
                for (const std::string& t : top->TableNames)
                    Link(FindRelation(t));
            }
        } else if (!Prefix.empty()) {
            if (const std::string* t = prefixTable()) Link(FindRelation(*t), Name);
        } else {
            bool done = false;
            for (auto it = Contexts.rbegin(); it != Contexts.rend() && !done; ++it) {
                for (const std::string& t : (*it)->TableNames) {
                    TDbObj* rel = FindRelation(t);
                    if (rel && HasColumn(rel, Name)) {
                        Link(rel, Name);
                        done = true;
                        break;
                    }
                }
            }
        }
    }
    CurrentObject = saved;
}

} // namespace engine
