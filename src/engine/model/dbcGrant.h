// A grant: a set of privileges on one object (or one granted role) to one
// grantee. Builds the GRANT text; the same text written without identifier
// quoting is its key, so that equal grants are recognised.
#pragma once

#include "engine/model/dbcClasses.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Bits of TGntData::Privileges (bits 7 to 47 serve other server types).
enum TGntPrivilege : int {
    gpAll = 0,
    gpInsert = 1,
    gpUpdate = 2,
    gpDelete = 3,
    gpSelect = 4,
    gpExecute = 5,
    gpReferences = 6,
    gpUsage = 48, // USAGE of a sequence or exception (st_FireBird_3x)
};

constexpr std::uint64_t PrivilegeBit(TGntPrivilege p) {
    return std::uint64_t{1} << p;
}

// What GRANT ALL sets on a table or view: the five table privileges.
constexpr std::uint64_t kTablePrivileges = PrivilegeBit(gpInsert) | PrivilegeBit(gpUpdate) |
                                           PrivilegeBit(gpDelete) | PrivilegeBit(gpSelect) |
                                           PrivilegeBit(gpReferences);

// Subject and object type codes of the server's privilege table.
enum TGntObjectType : std::int32_t {
    gtUnknown = -1,
    gtTable = 0,
    gtView = 1,
    gtTrigger = 2,
    gtProcedure = 5,
    gtException = 7, // (st_FireBird_3x)
    gtUser = 8,
    gtDomain = 9,   // (st_FireBird_3x)
    gtCharset = 11, // a character set (st_FireBird_3x)
    gtRole = 13,
    gtGenerator = 14, // (st_FireBird_3x)
    gtFunction = 15,  // a PSQL or external function (st_FireBird_3x)
    gtCollation = 17, // (st_FireBird_3x)
    gtPackage = 18,   // (st_FireBird_3x)
};

// Whether a grant on an object of Type may take in a grant on an object of
// the same name of type Other. Objects of the kinds Firebird 3 added to
// grants may share a name with each other and with a procedure: their grants
// stay apart. The other kinds keep merging as they always have.
bool GrantKindsMerge(std::int32_t Type, std::int32_t Other);

class TGntData : public TDbObj {
public:
    explicit TGntData(TObjs* Objs) : TDbObj(Objs) { Kind = okGrant; }
    const char* ClassName() const override { return "TGntData"; }

    // GRANT text: a granted role, the raw text, or privileges ON object TO grantee.
    std::string GetCreateSQL() const override;
    // The GRANT text built with SQL dialect 1 (nothing quoted).
    std::string GetKeyName() const override;

    // The privilege words separated by ", " ("ALL" for the five table privileges).
    std::string GetPrivilegesText() const;
    // " (" + columns + ")"; empty without columns.
    std::string GetColumnsText() const;

    bool HasPrivilege(TGntPrivilege p) const { return (Privileges & PrivilegeBit(p)) != 0; }
    void AddPrivilege(TGntPrivilege p) { Privileges |= PrivilegeBit(p); }

    std::string RawText;          // a grant held as text; used when ObjectType is -1
    std::uint64_t Privileges = 0; // 48 bits, TGntPrivilege
    std::string Grantee;
    std::int32_t GranteeType = gtUnknown; // 1 view, 2 trigger, 5 procedure, 8 user, 13 role
    std::string ObjectName;               // the object, or the granted role
    std::int32_t ObjectType = gtUnknown;  // 0 table, 1 view, 2 trigger, 5 procedure, 13 role
    std::int32_t GrantOption = 0;         // 1: WITH GRANT OPTION / WITH ADMIN OPTION
    std::vector<std::string> Columns;     // column list of the privilege
};

} // namespace engine
