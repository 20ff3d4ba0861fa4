// Object model core: what every schema object of a script has in common
// (TDbObj), the dependency records that link two objects (TDependObj), the
// kind and statement object-type codes, identifier quoting and dependency
// linking.
//
// Ownership: a structure (TObjs) owns every filed object; an object owns its
// dependency records and what it contains (a table its columns, a procedure
// its parameters). Dependency records never own the object they point to.
// Links are kept in pairs (A.DependsOn -> B, B.UsedBy -> A); when an object is
// destroyed it removes the partner record of each of its own records from the
// object at the other end, so no record ever points at a destroyed object.
#pragma once

#include "engine/frame/dbcDBOptions.h"
#include "engine/model/dbcObjPool.h"
#include "engine/model/dbcRareText.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class TObjs;
class TDbObj;
class TDependObj;

// Kind codes of the object classes (TDbObj::Kind).
enum TDbObjKind : std::int32_t {
    okDomain = 100,     // TDmnData
    okTable = 101,      // TTblData
    okField = 102,      // TFldData: column, parameter, argument, domain type
    okView = 103,       // TViwData
    okIndex = 104,      // TIdxData
    okProcedure = 105,  // TPrcData
    okTrigger = 106,    // TTrgData
    okGenerator = 107,  // TGnrData
    okException = 108,  // TExcData
    okFunction = 109,   // TUdfData
    okRole = 110,       // TRolData
    okGrant = 111,      // TGntData
    okDependency = 112, // TDependObj
    okPrimaryKey = 113, // TCtrData of type 0
    okForeignKey = 114, // TCtrData of type 2
    okUnique = 115,     // TCtrData of type 1
    okCheck = 116,      // TCtrData of type 3
    okRule = 117,       // other server types
    okDefault = 118,    // other server types
    okDefaultCtr = 119, // TCtrData of type 5 (other server types)
    okPackage = 120,
    okConstraint = 121, // TCtrData before its type is set
    okReference = 122,  // TCtrData of type 7 (other server types)
    okObject = 150,     // plain TDbObj
};

// Statement object-type codes: the value statement records about an object
// carry (shared by parser and executor).
enum TStmtObjType : std::uint8_t {
    sotNone = 0,
    sotTable = 1,
    sotProcedure = 2,
    sotTrigger = 3,
    sotFunction = 4,
    sotException = 5,
    sotIndex = 6,
    sotDomain = 7,
    sotView = 8,
    sotGenerator = 9,
    sotColumn = 11,
    sotProcParam = 12,
    sotDatabase = 13,
    sotConstraintByName = 14,
    sotPrimaryKey = 15,
    sotForeignKey = 16,
    sotUnique = 17,
    sotCheck = 18,
    sotRole = 21,
    sotGrant = 22,
    sotRule = 23,
    sotDefault = 24,
    sotPackage = 25,
    sotUser = 26,         // a user of the security database (st_FireBird_3x)
    sotPackageBody = 27,  // the body of a package (st_FireBird_3x)
    sotCollation = 28,    // (st_FireBird_3x)
    sotMapping = 29,      // a mapping of names to users or roles (st_FireBird_3x)
    sotCharacterSet = 30, // ALTER CHARACTER SET (st_FireBird_3x)
};

// Statement object-type code of an object: by its kind, a constraint by its
// constraint type; sotNone for nil and kinds without a code.
TStmtObjType ObjectTypeOf(const TDbObj* obj);

// The dependency records of one side of an object, in linking order. Owns
// its records (an intrusive list: a record is removed in constant time when
// the object at the other end goes away); read-only for everyone but the
// linking code.
class TDependList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TDependObj*;
        using difference_type = std::ptrdiff_t;
        using pointer = TDependObj* const*;
        using reference = TDependObj*;

        const_iterator() = default;
        explicit const_iterator(TDependObj* rec) : FRec(rec) {}
        TDependObj* operator*() const { return FRec; }
        TDependObj* operator->() const { return FRec; }
        inline const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& o) const { return FRec == o.FRec; }
        bool operator!=(const const_iterator& o) const { return FRec != o.FRec; }

    private:
        TDependObj* FRec = nullptr;
    };

    TDependList();
    TDependList(const TDependList&) = delete;
    TDependList& operator=(const TDependList&) = delete;
    ~TDependList();

    std::size_t Count() const { return FCount; }
    bool Empty() const { return FCount == 0; }
    const_iterator begin() const { return const_iterator(FHead.get()); }
    const_iterator end() const { return const_iterator(); }
    TDependObj* First() const { return FHead.get(); }
    TDependObj* Last() const;

    // The first record whose object is Obj, when FieldName is empty (a
    // record names no column: a reference through a column links the column
    // itself); nullptr otherwise.
    TDependObj* Find(const TDbObj* Obj, std::string_view FieldName) const;
    // The first record filed under Name (the name of the object at the other end).
    TDependObj* FindName(std::string_view Name) const;

private:
    friend class TDbObj;
    friend struct TDependLinker;

    TDependObj* Append(std::unique_ptr<TDependObj> rec);
    void Erase(TDependObj* rec);
    // Destroys every record, front to back, without recursion.
    void Clear();

    // Every object has two lists: they hold no pointer to the last record,
    // the first record's back link points at it instead.
    std::unique_ptr<TDependObj> FHead;
    std::uint32_t FCount = 0;
};

// Base of every schema object.
class TDbObj {
public:
    explicit TDbObj(TObjs* Objs);
    virtual ~TDbObj();
    TDbObj(const TDbObj&) = delete;
    TDbObj& operator=(const TDbObj&) = delete;

    // Every schema object and dependency record lives in the object pool.
    static void* operator new(std::size_t Size) { return PoolAllocate(Size); }
    static void operator delete(void* P, std::size_t Size) noexcept { PoolRelease(P, Size); }

    // Class name for messages ("TTblData").
    virtual const char* ClassName() const { return "TDbObj"; }
    // The object's CREATE statement text; empty in the base.
    virtual std::string GetCreateSQL() const;
    // Identifier quoting by the structure's server type, version and dialect;
    // an object without a structure returns S unquoted.
    virtual std::string QuoteName(const std::string& S) const;
    // The key under which the structure files the object: the name.
    virtual std::string GetKeyName() const;
    // Releases what the object holds besides its own fields; called by an owner
    // right before it destroys the object. May throw; the owner reports it.
    virtual void BeforeDestruction() {}

    void SetName(const std::string& S) { Name = S; }
    const std::string& GetName() const { return Name; }
    void SetDescription(const std::string& S) { Description = S; }
    void SetSource(const std::string& S) { Source = S; }
    // The structure's server type; 0 without a structure.
    std::uint8_t GetServerType() const;
    // QuoteName of the object's name.
    std::string QuotedName() const { return QuoteName(Name); }

    TObjs* Objs;           // the structure the object belongs to; may be nil
    TRareText Description; // COMMENT ON / DESCRIBE text
    TDependList UsedBy;    // objects that reference this one, each under its name
    TDependList DependsOn; // objects this one references, each under its name
    TRareText Source;      // body, select, computed or check text as read
    std::string Name;      // stored unquoted
    std::int32_t Kind = okObject;
};

// One direction of a dependency: the object at the other end (not owned) and
// where the reference was found. Kind is a copy of Obj's; a record made on its
// own (not through a link) has the kind okDependency and no object. A record
// is not a schema object: a load makes two of them for every link, so it
// holds only what a link needs (48 bytes); its name is its object's, which
// outlives it (an object takes its partners' records with it when it goes).
class TDependObj {
public:
    explicit TDependObj(TObjs* Objs = nullptr);
    TDependObj(const TDependObj&) = delete;
    TDependObj& operator=(const TDependObj&) = delete;

    // Records live in the object pool, next to the objects they link.
    static void* operator new(std::size_t Size) { return PoolAllocate(Size); }
    static void operator delete(void* P, std::size_t Size) noexcept { PoolRelease(P, Size); }

    const char* ClassName() const { return "TDependObj"; }
    // Obj's name (unquoted); empty without an object.
    const std::string& GetName() const;

    TDbObj* Obj = nullptr;
    std::int32_t Kind = okDependency; // Obj's kind
    std::int32_t Column = 0;
    std::int32_t Line = 0;

private:
    friend class TDependList;
    friend class TDbObj;
    friend struct TDependLinker;

    TDependObj* FMirror = nullptr;     // the paired record in Obj's opposite list
    std::unique_ptr<TDependObj> FNext; // the owning list's chain
    TDependObj* FPrev = nullptr;       // the record before; the first one's: the last
};

inline TDependList::const_iterator& TDependList::const_iterator::operator++() {
    FRec = FRec->FNext.get();
    return *this;
}

inline TDependObj* TDependList::Last() const {
    return FHead ? FHead->FPrev : nullptr;
}

// S in double quotes when ServerType is 1, Dialect is 3 and the name needs
// quoting for the version; S unchanged otherwise (other server types quote by
// their own rules, which this system does not use).
std::string QuoteIdentifier(const std::string& S, std::uint8_t ServerType,
                            TIBSQLServerVersionType ServerVersion, int Dialect);

// Records that A references B (through the column FieldName when given).
// Returns the new record in A.DependsOn, or nullptr when nothing was recorded
// (a side missing, the link already present, or an unresolved column).
TDependObj* LinkDependency(TObjs* Objs, TDbObj* A, TDbObj* B, std::int32_t Line,
                           std::int32_t Column, std::string FieldName = {});

} // namespace engine
