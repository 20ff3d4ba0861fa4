/*
 * Turns the engine's structure and message list into value trees that own copies of all their
 * text, so the result stays usable after the structure is gone. DescribeObjects walks the lists
 * kind by kind; for each object it starts with the common head, appends the members of that kind
 * and closes with the dependency records. Columns, parameters and function arguments go through
 * one shared item form with dependencies of their own. The kind words and member names made here
 * are what the text and DOT writers look up, so both sides must change together.
 */
#include "ModelDescribe.h"

#include "engine/model/dbcModel.h"

namespace vxsql {

using namespace engine;

namespace {

// Keeps the list's order, which matters for keys: the columns and refColumns of a foreign key
// correspond by position.
Value Names(const TFldList& List) {
    Array a;
    for (const TFldData* f : List)
        a.emplace_back(f->Name);
    return a;
}

// A record without a linked object gets the kind "object" and keeps the name that GetName reports.
// Owner and ownerKind are filled only for a reference to a field.
Value Dependencies(const TDbObj& Obj) {
    Array a;
    for (const TDependObj* d : Obj.DependsOn) {
        std::string owner;
        std::string ownerKind;
        if (d->Obj && d->Obj->Kind == okField) {
            // The cast relies on the Kind test above: okField marks a TFldData.
            const auto* f = static_cast<const TFldData*>(d->Obj);
            owner = f->TableName;
            // With no owner object the kind stays "" although the table name may be known; the DOT
            // writer then assumes a table.
            if (f->OwnerObject) ownerKind = KindName(*f->OwnerObject);
        }
        a.emplace_back(Object{{"kind", d->Obj ? KindName(*d->Obj) : std::string("object")},
                              {"name", d->GetName()},
                              {"owner", owner},
                              {"ownerKind", ownerKind},
                              // a record names no column: a reference
                              // through one links the column itself
                              {"field", std::string()},
                              {"line", int(d->Line)},
                              {"column", int(d->Column)}});
    }
    return a;
}

// The item's own dependencies are nested here and are not merged into those of the object that
// holds it.
Value Item(const TFldData& f) {
    return Object{{"name", f.Name},
                  {"type", TypeText(f)},
                  {"domain", f.DomainName},
                  {"nullable", f.Nullable},
                  {"default", f.DefaultValue.str()},
                  {"computed", f.Source.str()},
                  {"dependsOn", Dependencies(f)}};
}

Value Strings(const std::vector<std::string>& List) {
    Array a;
    for (const std::string& s : List)
        a.emplace_back(s);
    return a;
}

Value Items(const TFldList& List) {
    Array a;
    for (const TFldData* f : List)
        a.push_back(Item(*f));
    return a;
}

// The common head of an object: kind, name, description.
Object Head(const TDbObj& Obj) {
    // The grant branch of DescribeObjects replaces the name by position (o[1]), so "name" has to
    // stay the second member.
    return Object{
        {"kind", KindName(Obj)}, {"name", Obj.Name}, {"description", Obj.Description.str()}};
}

// Takes the object by value so that callers can move it in; "dependsOn" becomes its last member.
void Finish(Array& Out, Object O, const TDbObj& Obj) {
    O.emplace_back("dependsOn", Dependencies(Obj));
    Out.emplace_back(std::move(O));
}

const char* ConstraintTypeName(std::uint8_t t) {
    switch (t) {
    case ctPrimaryKey:
        return "PRIMARY KEY";
    case ctUnique:
        return "UNIQUE";
    case ctForeignKey:
        return "FOREIGN KEY";
    case ctCheck:
        return "CHECK";
    default:
        return "";
    }
}

} // namespace

// The writers choose their branches by these words, and DOT node ids are built from them, so a
// changed word also changes the text and graph output. The casts below rely on Kind matching the
// real class.
std::string KindName(const TDbObj& Obj) {
    switch (Obj.Kind) {
    case okDomain:
        return "domain";
    case okTable:
        return "table";
    // Only a field owned by a procedure is a parameter; one with any other owner, or with none, is
    // called a column.
    case okField: {
        const auto& f = static_cast<const TFldData&>(Obj);
        return f.OwnerObject && f.OwnerObject->Kind == okProcedure ? "parameter" : "column";
    }
    case okView:
        return "view";
    case okIndex:
        return "index";
    case okProcedure:
        return "procedure";
    case okTrigger:
        return "trigger";
    case okGenerator:
        return "generator";
    case okException:
        return "exception";
    case okFunction:
        return "function";
    case okRole:
        return static_cast<const TRolData&>(Obj).RoleKind == rkUser ? "user" : "role";
    case okGrant:
        return "grant";
    // These kinds share one word; "constraintType" tells primary key, unique, foreign key and
    // check apart.
    case okPrimaryKey:
    case okForeignKey:
    case okUnique:
    case okCheck:
    case okDefaultCtr:
    case okConstraint:
    case okReference:
        return "constraint";
    case okPackage:
        return "package";
    default:
        return "object";
    }
}

// Builds the text in three steps: base type, array bounds, character set. A DataType of 0 gives no
// base type, but bounds and character set are still appended when present. For example, dtNUMERIC
// with Precision 15 and Scale 2 adds "(15,2)" to the type name.
std::string TypeText(const TFldData& f) {
    std::string s;
    if (f.DataType == dtDomain) {
        s = (f.TypeOf ? "TYPE OF " : "") + f.DomainName;
    } else if (f.DataType == dtColumnType) {
        // In this case DomainName holds the column's name: relation EMP and DomainName ID give
        // "TYPE OF COLUMN EMP.ID".
        s = "TYPE OF COLUMN " + std::string(f.TypeOfRelation) + "." + f.DomainName;
    } else if (f.DataType != 0) {
        s = DataTypeName(f.DataType);
        switch (f.DataType) {
        case dtCHAR:
        case dtVARCHAR:
        case dtCSTRING:
            s += "(" + std::to_string(f.Size) + ")";
            break;
        case dtNUMERIC:
        case dtDECIMAL:
            s += "(" + std::to_string(f.Precision) + "," + std::to_string(f.Scale) + ")";
            break;
        case dtBLOB:
            s += " SUB_TYPE " + std::to_string(f.SubType) + " SEGMENT SIZE " +
                 std::to_string(f.SegmentSize);
            break;
        default:
            break;
        }
    }
    if (!f.Dimensions.empty()) {
        s += " [";
        for (std::size_t i = 0; i < f.Dimensions.size(); ++i) {
            if (i) s += ", ";
            s += std::to_string(f.Dimensions[i].Lower);
            // An upper bound of 0 is left out. Bounds 1 and 10 followed by 5 and 0 give " [1:10,
            // 5]".
            if (f.Dimensions[i].Upper != 0) s += ":" + std::to_string(f.Dimensions[i].Upper);
        }
        s += "]";
    }
    if (!f.CharSet.empty()) s += " CHARACTER SET " + f.CharSet;
    return s;
}

// The order of the loops is the documented order of kinds in the output. The pointers in the lists
// are used without a null check, so each entry must be set.
Value DescribeObjects(const TObjs& Objs) {
    Array out;
    for (const TDmnData* d : Objs.Domains) {
        Object o = Head(*d);
        // Type, default, check and collation of a domain live in its TypeItem, which must exist;
        // only the head and the dependencies come from the domain itself.
        const TFldData& t = *d->TypeItem;
        o.emplace_back("type", TypeText(t));
        o.emplace_back("default", t.DefaultValue.str());
        o.emplace_back("nullable", t.Nullable);
        o.emplace_back("check", t.CheckConstraint.str());
        o.emplace_back("collation", t.Collation.str());
        o.emplace_back("charSet", t.CharSet.str());
        Finish(out, std::move(o), *d);
    }
    for (const TUdfData* f : Objs.Functions) {
        Object o = Head(*f);
        o.emplace_back("entryPoint", f->EntryPoint);
        o.emplace_back("module", f->ModuleName);
        o.emplace_back("freeIt", f->FreeIt);
        o.emplace_back("arguments", Items(f->Arguments));
        // Result is read for every function, also for one that returns an argument, so it must be
        // set in both cases. A nonzero "returnsArgument" makes the text writer print that number
        // instead of the result type.
        o.emplace_back("result", Item(*f->Result));
        o.emplace_back("returnsArgument", int(f->Result->ReturnArgument));
        Finish(out, std::move(o), *f);
    }
    for (const TGnrData* g : Objs.Generators)
        Finish(out, Head(*g), *g);
    for (const TExcData* e : Objs.Exceptions) {
        Object o = Head(*e);
        o.emplace_back("message", e->Message);
        Finish(out, std::move(o), *e);
    }
    for (const TTblData* t : Objs.Tables) {
        Object o = Head(*t);
        o.emplace_back("columns", Items(t->Fields));
        o.emplace_back("externalFile", t->ExternalFile);
        o.emplace_back("temporary", t->Temporary);
        Finish(out, std::move(o), *t);
    }
    for (const TViwData* v : Objs.Views) {
        Object o = Head(*v);
        // View columns are plain names, while table columns are full items. The DOT writer meets
        // both under "columns" and skips entries that are not objects.
        o.emplace_back("columns", Names(v->Columns));
        o.emplace_back("source", v->Source);
        Finish(out, std::move(o), *v);
    }
    for (const TPrcData* p : Objs.Procedures) {
        Object o = Head(*p);
        o.emplace_back("inputs", Items(p->InParams));
        o.emplace_back("outputs", Items(p->OutParams));
        o.emplace_back("source", p->Source);
        Finish(out, std::move(o), *p);
    }
    for (const TPkgData* p : Objs.Packages) {
        Object o = Head(*p);
        o.emplace_back("functions", Strings(p->Functions));
        o.emplace_back("procedures", Strings(p->Procedures));
        o.emplace_back("header", p->HasHeader);
        o.emplace_back("body", p->HasBody);
        o.emplace_back("source", p->Source);
        o.emplace_back("bodySource", p->BodySource);
        Finish(out, std::move(o), *p);
    }
    for (const TTrgData* t : Objs.Triggers) {
        Object o = Head(*t);
        o.emplace_back("table", t->TableName);
        o.emplace_back("active", t->Active);
        o.emplace_back("phase", t->Phase == tpBefore  ? "BEFORE"
                                : t->Phase == tpAfter ? "AFTER"
                                                      : "");
        // Events is a set of bits, tested one by one, so the output order is fixed: with teDelete
        // and teInsert set the array is ["INSERT", "DELETE"]. With none set it is empty.
        Array events;
        if (t->Events & teInsert) events.emplace_back("INSERT");
        if (t->Events & teUpdate) events.emplace_back("UPDATE");
        if (t->Events & teDelete) events.emplace_back("DELETE");
        o.emplace_back("events", std::move(events));
        o.emplace_back("typeCode", int(t->TriggerType));
        o.emplace_back("position", int(t->Position));
        o.emplace_back("databaseEvent", t->DatabaseEvent.str());
        o.emplace_back("source", t->Source);
        Finish(out, std::move(o), *t);
    }
    for (const TCtrData* c : Objs.Constraints) {
        Object o = Head(*c);
        // A constraint type other than the four known ones gives "", and the constraint is still
        // listed.
        o.emplace_back("constraintType", ConstraintTypeName(c->ConstraintType));
        o.emplace_back("table", c->TableName);
        o.emplace_back("columns", Names(c->Columns));
        o.emplace_back("refTable", c->RefTableName);
        o.emplace_back("refColumns", Names(c->RefColumns));
        o.emplace_back("updateRule", int(c->UpdateRule));
        o.emplace_back("deleteRule", int(c->DeleteRule));
        o.emplace_back("index", c->IndexName);
        o.emplace_back("source", c->Source);
        Finish(out, std::move(o), *c);
    }
    for (const TIdxData* i : Objs.Indices) {
        Object o = Head(*i);
        o.emplace_back("table", i->TableName);
        o.emplace_back("columns", Names(i->Columns));
        o.emplace_back("unique", i->Unique);
        o.emplace_back("descending", i->Descending);
        o.emplace_back("active", i->Active);
        // Source holds the expression of a computed index; when it is not empty the text writer
        // prints it in place of the columns.
        o.emplace_back("computed", i->Source);
        Finish(out, std::move(o), *i);
    }
    for (const TRolData* r : Objs.Roles)
        Finish(out, Head(*r), *r);
    for (const TGntData* g : Objs.Grants) {
        Object o = Head(*g);
        // A grant has no name of its own: its key (the GRANT text) names it.
        if (g->Name.empty()) o[1].second = g->GetKeyName();
        o.emplace_back("text", g->GetCreateSQL());
        o.emplace_back("privileges", g->GetPrivilegesText());
        o.emplace_back("object", g->ObjectName);
        o.emplace_back("grantee", g->Grantee);
        // Any nonzero GrantOption counts as true; the number itself is not passed on.
        o.emplace_back("grantOption", g->GrantOption != 0);
        Finish(out, std::move(o), *g);
    }
    return out;
}

// Keeps the order of the message list. Every kind other than mkError is reported as "warning".
Value DescribeMessages(const TMsgManager& Messages) {
    Array a;
    for (const auto& m : Messages.Items)
        a.emplace_back(Object{{"kind", m->Kind == mkError ? "error" : "warning"},
                              {"line", int(m->Line)},
                              {"column", int(m->Column)},
                              {"text", m->Text}});
    return a;
}

} // namespace vxsql
