// The database structure: every object of one script, filed by family under
// its key, with the structure's options. The script executor creates a fresh
// structure for every load and hands it to the parser, which files what it
// reads and looks earlier objects up by name.
#pragma once

#include "engine/frame/dbcDBOptions.h"
#include "engine/model/dbcClasses.h"
#include "engine/model/dbcConstraint.h"
#include "engine/model/dbcDomain.h"
#include "engine/model/dbcException.h"
#include "engine/model/dbcField.h"
#include "engine/model/dbcFunction.h"
#include "engine/model/dbcGenerator.h"
#include "engine/model/dbcGrant.h"
#include "engine/model/dbcIndex.h"
#include "engine/model/dbcObjList.h"
#include "engine/model/dbcPackage.h"
#include "engine/model/dbcProcedure.h"
#include "engine/model/dbcRole.h"
#include "engine/model/dbcTable.h"
#include "engine/model/dbcTrigger.h"
#include "engine/model/dbcView.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace engine {

// Sets the SQL dialect of a structure's server options for the lifetime of
// the scope and restores it afterwards; does nothing without a structure.
class TDialectScope {
public:
    TDialectScope(TObjs* Objs, TIBSQLDialectType Dialect);
    ~TDialectScope();
    TDialectScope(const TDialectScope&) = delete;
    TDialectScope& operator=(const TDialectScope&) = delete;

private:
    TObjs* FObjs;
    TIBSQLDialectType FSaved = 0;
};

class TCustomObjs {
public:
    TCustomObjs();
    // Clears the user name and password of the connection options and
    // destroys every object.
    virtual ~TCustomObjs();
    TCustomObjs(const TCustomObjs&) = delete;
    TCustomObjs& operator=(const TCustomObjs&) = delete;

    // Destroys every object (filed ones and rejected ones kept alive) and
    // resets the database options to their defaults.
    virtual void Clear();

    std::uint8_t ServerType() const { return FServerType; }
    // Stores the code and sets the name comparison of the collections: ignoring
    // case for 2, 5 and 8, exact for every other code.
    void SetServerType(std::uint8_t Code);
    bool IgnoreCase() const { return CaseInsensitiveNames(FServerType); }

    // Files Obj under its GetKeyName in the collection of its class and
    // returns it. nullptr when Obj is nil or not filed: its class has no
    // collection, or its key is already filed (the first object stays). A
    // rejected object is destroyed at once when FreeIfRejected, otherwise the
    // structure keeps it alive, unfiled, until Clear, so that plain pointers
    // the caller still holds stay valid for the load. Either way its
    // dependency records are removed from the objects it was linked with
    // when it is destroyed.
    TDbObj* AddObject(std::unique_ptr<TDbObj> Obj, bool FreeIfRejected = true);
    template <class T>
    requires(std::is_base_of_v<TDbObj, T> &&
             !std::is_same_v<T, TDbObj>) T* AddObject(std::unique_ptr<T> Obj,
                                                      bool FreeIfRejected = true) {
        return static_cast<T*>(AddObject(std::unique_ptr<TDbObj>(std::move(Obj)), FreeIfRejected));
    }

    // Files a grant, or merges it into a filed grant of the same grantee,
    // object and grant option: neither with columns -> the privileges are
    // united; both with columns and equal privileges -> the missing columns
    // are appended. The first filed grant in key order that matches takes it.
    // Returns the filed grant; nullptr when it was merged (or its key was
    // already filed), and the new grant is then destroyed.
    TGntData* AddGrant(std::unique_ptr<TGntData> Grant);
    // Recomputes every grant's key (merging changes a grant's text) and
    // re-sorts the grants.
    void RekeyGrants();
    // Gives a filed domain the name NewName (dbcRename.cpp): its key, the
    // dependency records that name it, and the domain name of the columns of
    // its type follow. False, and nothing changes, where the server refuses
    // the rename: the domain is not filed, another domain has that name, or
    // procedure parameters are of its type.
    bool RenameDomain(TDmnData* Domain, const std::string& NewName);

    TConnectionOptions ConnectionOptions;
    TIBServerOptions IBServerOptions;

    // Collections, each sorted by key, in declaration order.
    TObjList<TDmnData> Domains;
    TObjList<TUdfData> Functions;
    TObjList<TTrgData> Triggers;
    TObjList<TPrcData> Procedures;
    TObjList<TTblData> Tables;
    TObjList<TExcData> Exceptions;
    TObjList<TGnrData> Generators;
    TObjList<TIdxData> Indices;
    TObjList<TViwData> Views;
    TObjList<TRolData> Roles;
    TObjList<TGntData> Grants;
    TObjList<TCtrData> Constraints;
    TObjList<TPkgData> Packages;

private:
    using TGrantPos = TObjList<TGntData>::Map::iterator;
    using TGrantTriple = std::tuple<std::string, std::string, std::int32_t>;

    template <class T>
    bool TryFile(TObjList<T>& List, std::unique_ptr<TDbObj>& Obj, TDbObj*& Filed);
    TGntData* FileGrant(std::unique_ptr<TGntData>& Grant);
    TGntData* FindMergeTarget(const TGntData& Grant) const;
    void RebuildGrantIndex();

    std::uint8_t FServerType = stIBServer;
    // Filed grants by (grantee, object, grant option), each group in filing order.
    std::map<TGrantTriple, std::vector<TGrantPos>> FGrantIndex;
    // Objects AddObject rejected without freeing them.
    std::vector<std::unique_ptr<TDbObj>> FRejected;
};

class TObjs : public TCustomObjs {
public:
    TObjs() = default;

    // Exact lookups by key; nullptr for an absent name.
    TDmnData* FindDomain(const std::string& Name) const { return Domains.Find(Name); }
    TUdfData* FindFunction(const std::string& Name) const { return Functions.Find(Name); }
    TTrgData* FindTrigger(const std::string& Name) const { return Triggers.Find(Name); }
    TPrcData* FindProcedure(const std::string& Name) const { return Procedures.Find(Name); }
    TTblData* FindTable(const std::string& Name) const { return Tables.Find(Name); }
    TExcData* FindException(const std::string& Name) const { return Exceptions.Find(Name); }
    TGnrData* FindGenerator(const std::string& Name) const { return Generators.Find(Name); }
    TIdxData* FindIndex(const std::string& Name) const { return Indices.Find(Name); }
    TViwData* FindView(const std::string& Name) const { return Views.Find(Name); }
    TPkgData* FindPackage(const std::string& Name) const { return Packages.Find(Name); }
    // A constraint by its key: its name, or the dialect 1 text of an unnamed one.
    TCtrData* FindConstraint(const std::string& Key) const { return Constraints.Find(Key); }
    // The role of that name (role kind 0).
    TRolData* FindRole(const std::string& Name) const { return Roles.Find("Role: " + Name); }
    // The user of that name (a TRolData of role kind rkUser, filed with the roles).
    TRolData* FindUser(const std::string& Name) const { return Roles.Find("User: " + Name); }

    // A parameter of the procedure: the inputs first, then the outputs.
    TFldData* FindProcParam(const TPrcData* Procedure, const std::string& Name) const;
    TFldData* FindProcParam(const std::string& Procedure, const std::string& Name) const {
        return FindProcParam(FindProcedure(Procedure), Name);
    }
    // A column of the table.
    TFldData* FindTableField(const TTblData* Table, const std::string& Column) const;
    TFldData* FindTableField(const std::string& Table, const std::string& Column) const {
        return FindTableField(FindTable(Table), Column);
    }
    // A column of the view's column list.
    TFldData* FindViewField(const TViwData* View, const std::string& Column) const;
    TFldData* FindViewField(const std::string& View, const std::string& Column) const {
        return FindViewField(FindView(View), Column);
    }
};

} // namespace engine
