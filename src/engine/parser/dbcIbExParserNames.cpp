// The extended parser's name resolution and the dependency links made while
// bodies are read.
#include "engine/model/dbcModel.h"
#include "engine/parser/dbcIbExParser.h"

namespace engine {

// Turns names met in parsed bodies into dependency links from CurrentObject to the model objects
// they refer to. LinkName and FindRelation look names up in Objs, while ResolveName and
// LinkContextField work out which relation a column name belongs to. The links they find go
// through Link, which drops null targets and self-references and uses FLinked so that an object,
// target and field already recorded do not reach LinkDepend again. CurrentObject must therefore be
// set to the dependent object first, or nothing is linked.
void TIbExParser::Link(TDbObj* Other, const std::string& FieldName) {
    if (!CurrentObject || !Other || Other == CurrentObject) return;
    if (!FLinked.Insert(CurrentObject, Other, FieldName)) return;
    LinkDepend(CurrentObject, Other, FieldName);
}

// Tries the kinds in the order given and stops at the first hit, so with {0, 1} a table wins over
// a view of the same name. The result is the object found even when Link adds nothing, and null
// when no listed kind matches.
TDbObj* TIbExParser::LinkName(const std::string& Name, std::initializer_list<int> Kinds) {
    if (!Objs || !CurrentObject || Name.empty()) return nullptr;
    // RDB$ is the prefix of Firebird's system objects, which get no dependency link.
    if (support::StartsWithText(Name, "RDB$")) return nullptr;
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
        case 18:
            found = Objs->FindPackage(Name);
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
    // The pending table is compared last, so an object already in Objs under that name takes
    // precedence.
    if (FPendingTable && FPendingTable->Name == Name) return FPendingTable;
    return nullptr;
}

// Relation must not be null, since its Kind is read at once and selects the static_cast.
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

bool TIbExParser::HasContextRow() const {
    return InTrigger() || dynamic_cast<TCtrData*>(CurrentObject) || !FReturningTable.empty();
}

void TIbExParser::LinkContextField(const std::string& Field) {
    if (!CurrentObject || Field.empty()) return;
    if (CurrentObject->Kind == okTrigger) {
        auto* trigger = static_cast<TTrgData*>(CurrentObject);
        TDbObj* table = trigger->TableObj;
        // Without a resolved TableObj the trigger's relation is looked up by name, as a table and
        // then as a view; if both fail, Link ignores the null.
        if (!table && Objs) {
            table = Objs->FindTable(trigger->TableName);
            if (!table) table = Objs->FindView(trigger->TableName);
        }
        Link(table, Field);
    } else if (auto* c = dynamic_cast<TCtrData*>(CurrentObject)) {
        Link(FindRelation(c->TableName), Field);
    } else if (!FReturningTable.empty()) {
        Link(FindRelation(FReturningTable), Field);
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
    // Link and LinkName read CurrentObject, so Object stands in for it until the restore at the
    // end; a return added in between would leave later links on the wrong object.
    CurrentObject = Object;
    const TSelectContext* top = Contexts.empty() ? nullptr : Contexts.back().get();
    // Only the innermost context is tested here. If it resolves but has no tables, outer levels
    // are not searched, and if it is not resolving, neither branch links anything.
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
            // The qualifier alone decides the relation; HasColumn is not consulted, so the link is
            // made even for a column the relation does not list.
            if (const std::string* t = prefixTable()) Link(FindRelation(*t), Name);
        } else {
            bool done = false;
            // With B in the inner level, A in the outer one and X a column of A only, B fails
            // HasColumn and the link goes to A through X.
            for (auto it = Contexts.rbegin(); it != Contexts.rend() && !done; ++it) {
                for (const std::string& t : (*it)->TableNames) {
                    TDbObj* rel = FindRelation(t);
                    if (rel && HasColumn(rel, Name)) {
                        Link(rel, Name);
                        // The break leaves only the inner loop; done stops the walk to outer
                        // levels, so one name gives at most one link.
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
