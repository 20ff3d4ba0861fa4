/*
 * Files schema objects into sorted collections, one per family, and passes ownership between the
 * caller, a collection and the list of rejected objects. Grants take a path of their own: AddGrant
 * first looks for a filed grant to merge into, and FGrantIndex keeps map iterators to make that
 * search short. Whatever re-sorts or empties Grants therefore has to refresh that index too.
 * Merging leaves the filed key as it was until RekeyGrants runs.
 */
#include "engine/model/dbcObjs.h"

namespace engine {

// ---- dialect scope ------------------------------------------------------------

TDialectScope::TDialectScope(TObjs* Objs, TIBSQLDialectType Dialect) : FObjs(Objs) {
    if (FObjs == nullptr) return;
    FSaved = FObjs->IBServerOptions.SQLDialect;
    FObjs->IBServerOptions.SQLDialect = Dialect;
}

TDialectScope::~TDialectScope() {
    // Nested scopes end in reverse order, so each one restores the value it found.
    if (FObjs != nullptr) FObjs->IBServerOptions.SQLDialect = FSaved;
}

// ---- structure ----------------------------------------------------------------

TCustomObjs::TCustomObjs() {
    SetServerType(stIBServer);
}

TCustomObjs::~TCustomObjs() {
    ConnectionOptions.UserName.clear();
    ConnectionOptions.Password.clear();
    // During destruction this call runs the Clear of this class, even if a derived class overrides
    // it.
    Clear();
}

void TCustomObjs::Clear() {
    // The index holds iterators into Grants, so it goes before the nodes they point to are
    // destroyed.
    FGrantIndex.clear();
    Functions.Clear();
    Triggers.Clear();
    Procedures.Clear();
    Tables.Clear();
    Exceptions.Clear();
    Constraints.Clear();
    Indices.Clear();
    Domains.Clear();
    Views.Clear();
    Roles.Clear();
    Grants.Clear();
    Generators.Clear();
    Packages.Clear();
    FRejected.clear();
    TIBDatabaseOptions defaults;
    IBServerOptions.DatabaseOptions().Assign(defaults);
}

void TCustomObjs::SetServerType(std::uint8_t Code) {
    FServerType = Code;
    const bool ignoreCase = CaseInsensitiveNames(Code);
    Domains.SetIgnoreCase(ignoreCase);
    Functions.SetIgnoreCase(ignoreCase);
    Triggers.SetIgnoreCase(ignoreCase);
    Procedures.SetIgnoreCase(ignoreCase);
    Tables.SetIgnoreCase(ignoreCase);
    Exceptions.SetIgnoreCase(ignoreCase);
    Generators.SetIgnoreCase(ignoreCase);
    Indices.SetIgnoreCase(ignoreCase);
    Views.SetIgnoreCase(ignoreCase);
    Roles.SetIgnoreCase(ignoreCase);
    Grants.SetIgnoreCase(ignoreCase);
    Constraints.SetIgnoreCase(ignoreCase);
    Packages.SetIgnoreCase(ignoreCase);
    // Re-sorting takes the nodes out of the old map, which ends the validity of the stored
    // iterators, so they are collected again.
    RebuildGrantIndex();
}

template <class T>
bool TCustomObjs::TryFile(TObjList<T>& List, std::unique_ptr<TDbObj>& Obj, TDbObj*& Filed) {
    // The result says whether the class fits this collection, not whether the object was filed. On
    // a misfit Obj is untouched and the caller can try the next collection; on a taken key the
    // result is still true and Filed is null.
    T* typed = dynamic_cast<T*>(Obj.get());
    if (typed == nullptr) return false;
    // The key is built while Obj is still the sole owner, so an exception here leaves ownership as
    // it was.
    const std::string key = typed->GetKeyName();
    std::unique_ptr<T> owned(typed);
    Obj.release();
    auto pos = List.Add(key, owned);
    if (pos == List.FItems.end()) {
        Obj.reset(owned.release()); // key taken: not filed, back to the caller
        Filed = nullptr;
    } else {
        Filed = typed;
    }
    return true;
}

TDbObj* TCustomObjs::AddObject(std::unique_ptr<TDbObj> Obj, bool FreeIfRejected) {
    if (!Obj) return nullptr;
    TDbObj* filed = nullptr;
    // Every family derives straight from TDbObj, so at most one collection
    // takes an object: its kind names the one to try first.
    auto tryByKind = [this, &Obj, &filed]() -> bool {
        // A kind that does not fit the object's class makes the cast in TryFile fail, and the walk
        // over the collections below then finds the place by class alone.
        switch (Obj->Kind) {
        case okDomain:
            return TryFile(Domains, Obj, filed);
        case okTable:
            return TryFile(Tables, Obj, filed);
        case okView:
            return TryFile(Views, Obj, filed);
        case okIndex:
            return TryFile(Indices, Obj, filed);
        case okProcedure:
            return TryFile(Procedures, Obj, filed);
        case okTrigger:
            return TryFile(Triggers, Obj, filed);
        case okGenerator:
            return TryFile(Generators, Obj, filed);
        case okException:
            return TryFile(Exceptions, Obj, filed);
        case okFunction:
            return TryFile(Functions, Obj, filed);
        case okRole:
            return TryFile(Roles, Obj, filed);
        case okPackage:
            return TryFile(Packages, Obj, filed);
        case okPrimaryKey:
        case okForeignKey:
        case okUnique:
        case okCheck:
        case okDefaultCtr:
        case okConstraint:
        case okReference:
            return TryFile(Constraints, Obj, filed);
        default:
            return false;
        }
    };
    // Grants go through FileGrant because they also need an entry in FGrantIndex. No merging
    // happens on this path; a grant with a taken key comes back in owned and is handed to Obj like
    // any other rejected object.
    if (auto* grant = dynamic_cast<TGntData*>(Obj.get())) {
        std::unique_ptr<TGntData> owned(grant);
        Obj.release();
        filed = FileGrant(owned);
        if (owned) Obj.reset(owned.release());
    } else if (!tryByKind()) {
        (void)(TryFile(Functions, Obj, filed) || TryFile(Domains, Obj, filed) ||
               TryFile(Tables, Obj, filed) || TryFile(Views, Obj, filed) ||
               TryFile(Procedures, Obj, filed) || TryFile(Triggers, Obj, filed) ||
               TryFile(Indices, Obj, filed) || TryFile(Generators, Obj, filed) ||
               TryFile(Constraints, Obj, filed) || TryFile(Exceptions, Obj, filed) ||
               TryFile(Roles, Obj, filed) || TryFile(Packages, Obj, filed));
    }
    if (filed != nullptr) return filed;
    // Not filed. Destroying the object also removes its dependency records
    // from the objects it was linked with.
    if (!FreeIfRejected) FRejected.push_back(std::move(Obj));
    return nullptr;
}

// ---- grants -------------------------------------------------------------------

TGntData* TCustomObjs::FileGrant(std::unique_ptr<TGntData>& Grant) {
    // Add empties Grant when it files the object, so the plain pointer is taken first.
    TGntData* raw = Grant.get();
    auto pos = Grants.Add(raw->GetKeyName(), Grant);
    if (pos == Grants.FItems.end()) return nullptr;
    // Inserting or erasing other entries of the multimap leaves this iterator valid. Merging
    // changes only privileges or columns, so the triple stays right as well.
    FGrantIndex[TGrantTriple(raw->Grantee, raw->ObjectName, raw->GrantOption)].push_back(pos);
    return raw;
}

TGntData* TCustomObjs::FindMergeTarget(const TGntData& Grant) const {
    auto group = FGrantIndex.find(TGrantTriple(Grant.Grantee, Grant.ObjectName, Grant.GrantOption));
    if (group == FGrantIndex.end()) return nullptr;
    // Every filed grant is visited in key order and the first that takes the
    // new one wins; only grants of the same triple can, so look at those and
    // keep the one that comes first in key order (ties: filing order).
    const TNameLess less = Grants.FItems.key_comp();
    const TGrantPos* best = nullptr;
    for (const TGrantPos& pos : group->second) {
        const TGntData& filed = *pos->second;
        if (!GrantKindsMerge(filed.ObjectType, Grant.ObjectType)) continue;
        // Two grants merge only if neither has columns, or both have them with the same
        // privileges. UPDATE (A) and SELECT (B) stay apart because a grant has one column list for
        // its whole privilege set.
        const bool noColumns = filed.Columns.empty() && Grant.Columns.empty();
        const bool sameColumnGrant = !filed.Columns.empty() && !Grant.Columns.empty() &&
                                     filed.Privileges == Grant.Privileges;
        if (!noColumns && !sameColumnGrant) continue;
        // The comparison uses the filed keys, which may be older than the grants' present text.
        // Being strict, it keeps the earlier entry of the group when keys are equal.
        if (best == nullptr || less(pos->first, (*best)->first)) best = &pos;
    }
    return best == nullptr ? nullptr : (*best)->second.get();
}

TGntData* TCustomObjs::AddGrant(std::unique_ptr<TGntData> Grant) {
    if (!Grant) return nullptr;
    if (TGntData* target = FindMergeTarget(*Grant)) {
        // FindMergeTarget lets through only pairs that both have columns or both have none, so
        // testing the target is enough.
        if (target->Columns.empty()) {
            // INSERT (2) united with SELECT (16) gives 18, which reads "INSERT, SELECT"; the filed
            // key still names INSERT alone until RekeyGrants.
            target->Privileges |= Grant->Privileges;
        } else {
            // UPDATE (A, B) taking in UPDATE (B, C) becomes UPDATE (A, B, C): the present order
            // stays and new columns go to the end.
            for (const std::string& column : Grant->Columns) {
                bool present = false;
                for (const std::string& have : target->Columns) {
                    if (SameName(have, column, IgnoreCase())) {
                        present = true;
                        break;
                    }
                }
                if (!present) target->Columns.push_back(column);
            }
        }
        return nullptr;
    }
    return FileGrant(Grant);
}

void TCustomObjs::RekeyGrants() {
    using Map = TObjList<TGntData>::Map;
    Map rekeyed(Grants.FItems.key_comp());
    while (!Grants.FItems.empty()) {
        // A key inside the map is constant, so the node is taken out to change it. The grant
        // itself does not move, and plain pointers to it stay valid.
        auto node = Grants.FItems.extract(Grants.FItems.begin());
        node.key() = node.mapped()->GetKeyName();
        rekeyed.insert(std::move(node));
    }
    Grants.FItems.swap(rekeyed);
    // The hash index views the key strings that were just replaced, so it has to be rebuilt before
    // the next lookup by key.
    Grants.Reindex();
    RebuildGrantIndex();
}

void TCustomObjs::RebuildGrantIndex() {
    FGrantIndex.clear();
    // The walk is in key order, so after a rebuild each group starts in key order and later grants
    // are appended behind.
    for (auto pos = Grants.FItems.begin(); pos != Grants.FItems.end(); ++pos) {
        const TGntData& g = *pos->second;
        FGrantIndex[TGrantTriple(g.Grantee, g.ObjectName, g.GrantOption)].push_back(pos);
    }
}

// ---- lookups --------------------------------------------------------------------

TFldData* TObjs::FindProcParam(const TPrcData* Procedure, const std::string& Name) const {
    // The overload that takes a procedure name passes on the result of FindProcedure, so an
    // unknown procedure ends here as nullptr.
    if (Procedure == nullptr) return nullptr;
    // A name that is both an input and an output parameter gives the input.
    if (TFldData* p = Procedure->InParams.Find(Name, IgnoreCase())) return p;
    return Procedure->OutParams.Find(Name, IgnoreCase());
}

TFldData* TObjs::FindTableField(const TTblData* Table, const std::string& Column) const {
    // The null test lets the overload by table name pass on a failed FindTable directly.
    return Table == nullptr ? nullptr : Table->FindField(Column);
}

TFldData* TObjs::FindViewField(const TViwData* View, const std::string& Column) const {
    return View == nullptr ? nullptr : View->FindField(Column);
}

} // namespace engine
