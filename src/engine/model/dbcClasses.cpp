/*
 * Keeps the dependency graph between database objects and maps those objects to statement type
 * codes and quoted names. Each object holds two owning linked lists, DependsOn and UsedBy, and a
 * record in one may point through FMirror to its partner in the list of the object at the other
 * end. Destroying an object therefore also edits the lists of its neighbours. Quoting takes its
 * server type, version and dialect from the TObjs an object belongs to.
 */
#include "engine/model/dbcClasses.h"

#include "engine/model/IbKeywords.h"
#include "engine/model/dbcConstraint.h"
#include "engine/model/dbcObjs.h"

namespace engine {

// ---- dependency lists -------------------------------------------------------

TDependList::TDependList() = default;

TDependList::~TDependList() {
    Clear();
}

// Matches by object identity; any non-empty FieldName yields null without a search.
TDependObj* TDependList::Find(const TDbObj* Obj, std::string_view FieldName) const {
    if (!FieldName.empty()) return nullptr;
    for (TDependObj* rec : *this) {
        if (rec->Obj == Obj) return rec;
    }
    return nullptr;
}

TDependObj* TDependList::FindName(std::string_view Name) const {
    for (TDependObj* rec : *this) {
        if (rec->GetName() == Name) return rec;
    }
    return nullptr;
}

// The list takes ownership, and the returned raw pointer stays valid until Erase or Clear. The
// head's FPrev holds the tail, so appending needs no walk; the tail's FNext stays null. rec must
// not be null.
TDependObj* TDependList::Append(std::unique_ptr<TDependObj> rec) {
    TDependObj* raw = rec.get();
    if (FHead) {
        TDependObj* last = FHead->FPrev;
        raw->FPrev = last;
        FHead->FPrev = raw;
        last->FNext = std::move(rec);
    } else {
        raw->FPrev = raw;
        FHead = std::move(rec);
    }
    ++FCount;
    return raw;
}

// rec must belong to this list, and it is destroyed on return.
void TDependList::Erase(TDependObj* rec) {
    TDependObj* first = FHead.get();
    if (rec == first) {
        TDependObj* last = rec->FPrev;
        std::unique_ptr<TDependObj> victim = std::move(FHead);
        FHead = std::move(victim->FNext);
        // The new head inherits the tail pointer. With records A and B, erasing A leaves B with
        // FPrev pointing to itself, as Append sets up a single record.
        if (FHead) FHead->FPrev = last;
    } else {
        TDependObj* prev = rec->FPrev;
        TDependObj* next = rec->FNext.get();
        std::unique_ptr<TDependObj> victim = std::move(prev->FNext);
        prev->FNext = std::move(victim->FNext);
        if (next != nullptr) {
            next->FPrev = prev;
        } else {
            // The tail was removed, so the head must now name prev as the tail.
            first->FPrev = prev;
        }
    }
    --FCount;
}

// Frees records one at a time; dropping the head alone would destroy the chain recursively, one
// nested call per record.
void TDependList::Clear() {
    while (FHead) {
        std::unique_ptr<TDependObj> next = std::move(FHead->FNext);
        FHead = std::move(next);
    }
    FCount = 0;
}

// ---- objects ----------------------------------------------------------------

TDbObj::TDbObj(TObjs* Objs) : Objs(Objs) {}

TDbObj::~TDbObj() {
    // Take the partner record of every own record out of the object at the
    // other end, so that no record is left pointing at this object. A link of
    // the object to itself has both records here; the first loop removes the
    // partner from UsedBy before the second loop sees it.
    for (TDependObj* rec : DependsOn) {
        if (rec->FMirror != nullptr) rec->Obj->UsedBy.Erase(rec->FMirror);
    }
    DependsOn.Clear();
    for (TDependObj* rec : UsedBy) {
        if (rec->FMirror != nullptr) rec->Obj->DependsOn.Erase(rec->FMirror);
    }
    UsedBy.Clear();
    Name.clear();
}

std::string TDbObj::GetCreateSQL() const {
    return {};
}

std::string TDbObj::QuoteName(const std::string& S) const {
    if (Objs == nullptr) return S;
    const TIBServerOptions& opts = Objs->IBServerOptions;
    return QuoteIdentifier(S, Objs->ServerType(), opts.SQLServerVersion, opts.SQLDialect);
}

std::string TDbObj::GetKeyName() const {
    return Name;
}

std::uint8_t TDbObj::GetServerType() const {
    return Objs == nullptr ? 0 : Objs->ServerType();
}

TDependObj::TDependObj(TObjs*) {}

const std::string& TDependObj::GetName() const {
    // The function returns a reference, so the empty name needs static storage to outlive the
    // call.
    static const std::string kNone;
    return Obj != nullptr ? Obj->Name : kNone;
}

// ---- codes and quoting ------------------------------------------------------

TStmtObjType ObjectTypeOf(const TDbObj* obj) {
    if (obj == nullptr) return sotNone;
    // Constraints are decided by ConstraintType alone; an unlisted one gives sotNone and never
    // reaches the Kind switch.
    if (const auto* ctr = dynamic_cast<const TCtrData*>(obj)) {
        switch (ctr->ConstraintType) {
        case ctPrimaryKey:
            return sotPrimaryKey;
        case ctUnique:
            return sotUnique;
        case ctForeignKey:
            return sotForeignKey;
        case ctCheck:
            return sotCheck;
        default:
            return sotNone;
        }
    }
    switch (obj->Kind) {
    case okDomain:
        return sotDomain;
    case okTable:
        return sotTable;
    case okField:
        return sotColumn;
    case okView:
        return sotView;
    case okIndex:
        return sotIndex;
    case okProcedure:
        return sotProcedure;
    case okTrigger:
        return sotTrigger;
    case okGenerator:
        return sotGenerator;
    case okException:
        return sotException;
    case okFunction:
        return sotFunction;
    case okRole:
        // Users and roles share okRole, and RoleKind separates them. The unchecked cast relies on
        // every okRole object being a TRolData.
        return static_cast<const TRolData*>(obj)->RoleKind == rkUser ? sotUser : sotRole;
    case okGrant:
        return sotGrant;
    case okRule:
        return sotRule;
    case okDefault:
        return sotDefault;
    case okPackage:
        return sotPackage;
    default:
        return sotNone;
    }
}

std::string QuoteIdentifier(const std::string& S, std::uint8_t ServerType,
                            TIBSQLServerVersionType ServerVersion, int Dialect) {
    // All three conditions must hold, so in dialect 1 even a name that NeedsQuoting would accept
    // comes back unchanged.
    if (ServerType == stIBServer && Dialect == 3 && NeedsQuoting(S, ServerVersion)) {
        return "\"" + S + "\"";
    }
    return S;
}

} // namespace engine
