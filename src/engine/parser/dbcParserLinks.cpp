// How the parser fills objects and files them and their dependency links
// into the structure.
#include "engine/model/dbcModel.h"
#include "engine/parser/dbcParser.h"

namespace engine {

namespace {

// The dependency type number of the server for an object kind; -1 for none.
int DependencyTypeOf(std::int32_t Kind) {
    switch (Kind) {
    case okTable:
        return 0;
    case okView:
        return 1;
    case okTrigger:
        return 2;
    case okProcedure:
        return 5;
    case okException:
        return 7;
    case okIndex:
        return 10;
    case okGenerator:
        return 14;
    case okFunction:
        return 15;
    default:
        return -1;
    }
}

} // namespace

void TCustomParser::SetServerType(std::uint8_t Code) {
    ServerType = Code;
    if (Objs) Objs->SetServerType(Code);
}

TDbObj* TCustomParser::AddObject(std::unique_ptr<TDbObj> Obj, bool FreeIfRejected) {
    if (!Obj) return nullptr;
    if (Objs) return Objs->AddObject(std::move(Obj), FreeIfRejected);
    if (!FreeIfRejected) FRejected.push_back(std::move(Obj));
    return nullptr;
}

// size: ["(" precision ["," scale] ")"]
void TCustomParser::ReadSizeSpec(TFldData* Item) {
    NextToken();
    if (TokenType != tkLParen) {
        Item->Precision = 9;
        Item->Scale = 0;
        return;
    }
    NextExpect(tkInteger);
    if (TokenType == tkInteger) Item->Precision = IntValue;
    NextToken();
    if (TokenType == tkComma) {
        NextExpect(tkInteger);
        if (TokenType == tkInteger) Item->Scale = IntValue;
        NextToken();
    }
    ExpectNext(tkRParen);
}

void TCustomParser::LinkDepend(TDbObj* Obj, TDbObj* Other, const std::string& FieldName) {
    if (!Obj || !Other) return;
    if (!Obj->DependsOn.Find(Other, FieldName))
        LinkDependency(Objs, Obj, Other, GetLine(), GetColumn(), FieldName);
    // A view that reads a table's column also depends on the domains of
    // that table's columns.
    if (Obj->Kind == okView && Other->Kind == okTable && !FieldName.empty() && Objs) {
        for (TFldData* column : static_cast<TTblData*>(Other)->Fields) {
            if (column->DomainName.empty()) continue;
            if (TDmnData* domain = Objs->FindDomain(column->DomainName))
                LinkDepend(Obj, domain, "");
        }
    }
}

void TCustomParser::LinkDepend(TDbObj* Obj, const std::string& Name, std::set<int> Codes) {
    if (!Objs || !Obj) return;
    if (ServerType == stIBServer && support::StartsWithText(Name, "RDB$")) return;
    // An object's reference to itself is no dependency, whichever code names
    // its kind.
    if (Obj->Name == Name) {
        Codes.erase(Obj->Kind);
        Codes.erase(DependencyTypeOf(Obj->Kind));
    }
    auto has = [&Codes](int a, int b = -1) { return Codes.count(a) || Codes.count(b); };
    TDbObj* found = nullptr;
    if (!found && has(0, okTable)) found = Objs->FindTable(Name);
    if (!found && has(1, okView)) found = Objs->FindView(Name);
    if (!found && has(5)) found = Objs->FindProcedure(Name);
    if (!found && has(2)) found = Objs->FindTrigger(Name);
    if (!found && has(14, okGenerator)) found = Objs->FindGenerator(Name);
    if (!found && has(10, okIndex)) found = Objs->FindIndex(Name);
    if (!found && has(7)) found = Objs->FindException(Name);
    if (!found && has(okDomain)) found = Objs->FindDomain(Name);
    if (!found && has(15, okFunction)) found = Objs->FindFunction(Name);
    // Rules and defaults (117, 118) belong to other server types.
    LinkDepend(Obj, found, "");
}

} // namespace engine
