/*
 * Turns a grant into its GRANT statement and decides which object kinds may share one grant.
 * GetCreateSQL joins the privilege words, the optional column list, the object and the grantee.
 * GetKeyName runs the same code under SQL dialect 1, so a change to the text also changes the keys
 * under which grants are filed.
 */
#include "engine/model/dbcGrant.h"

#include "engine/model/dbcObjs.h"

namespace engine {

namespace {

bool IsFb3GrantKind(std::int32_t Type) {
    switch (Type) {
    case gtException:
    case gtDomain:
    case gtCharset:
    case gtGenerator:
    case gtFunction:
    case gtCollation:
    case gtPackage:
        return true;
    default:
        return false;
    }
}

} // namespace

bool GrantKindsMerge(std::int32_t Type, std::int32_t Other) {
    // One of the listed kinds on either side is enough to demand equal types: procedure (5) with
    // package (18) gives false, while table (0) with view (1) falls through to true.
    if (IsFb3GrantKind(Type) || IsFb3GrantKind(Other)) return Type == Other;
    return true;
}

std::string TGntData::GetColumnsText() const {
    if (Columns.empty()) return {};
    std::string out = " (";
    for (std::size_t i = 0; i < Columns.size(); ++i) {
        if (i > 0) out += ", ";
        out += QuoteName(Columns[i]);
    }
    return out + ")";
}

std::string TGntData::GetPrivilegesText() const {
    std::string out;
    auto add = [&out](const char* word) {
        if (!out.empty()) out += ", ";
        out += word;
    };
    if (HasPrivilege(gpAll)) {
        add("ALL");
    } else if (ObjectType == gtTable || ObjectType == gtView || ObjectType == gtUnknown) {
        // The mask must match exactly: the five bits make 94, while a set that also holds EXECUTE
        // makes 126 and is spelled out word by word.
        if (Privileges == kTablePrivileges) {
            add("ALL");
        } else {
            // The words follow this fixed order, not the order in which the bits were added, so
            // equal sets give equal text and equal keys.
            if (HasPrivilege(gpDelete)) add("DELETE");
            if (HasPrivilege(gpInsert)) add("INSERT");
            if (HasPrivilege(gpSelect)) add("SELECT");
            if (HasPrivilege(gpUpdate)) add("UPDATE");
            if (HasPrivilege(gpReferences)) add("REFERENCES");
        }
    }
    if (HasPrivilege(gpExecute)) add("EXECUTE");
    if (HasPrivilege(gpUsage)) add("USAGE");
    return out;
}

std::string TGntData::GetCreateSQL() const {
    if (ObjectType == gtRole) {
        std::string out = "GRANT " + QuoteName(ObjectName) + " TO " + QuoteName(Grantee);
        if (GrantOption == 1) out += " WITH ADMIN OPTION";
        return out;
    }
    if (ObjectType == gtUnknown && !RawText.empty()) return RawText;

    std::string out = "GRANT " + GetPrivilegesText() + GetColumnsText();
    if (!ObjectName.empty()) {
        out += " ON ";
        if (ObjectType == gtProcedure) out += "PROCEDURE ";
        if (ObjectType == gtFunction) out += "FUNCTION ";
        if (ObjectType == gtPackage) out += "PACKAGE ";
        if (ObjectType == gtException) out += "EXCEPTION ";
        if (ObjectType == gtGenerator) out += "SEQUENCE ";
        if (ObjectType == gtDomain) out += "DOMAIN ";
        if (ObjectType == gtCharset) out += "CHARACTER SET ";
        if (ObjectType == gtCollation) out += "COLLATION ";
        out += QuoteName(ObjectName);
    }
    out += " TO ";
    switch (GranteeType) {
    case gtView:
        out += "VIEW ";
        break;
    case gtTrigger:
        out += "TRIGGER ";
        break;
    case gtProcedure:
        out += "PROCEDURE ";
        break;
    case gtFunction:
        out += "FUNCTION ";
        break;
    case gtPackage:
        out += "PACKAGE ";
        break;
    default:
        break;
    }
    out += QuoteName(Grantee);
    if (GrantOption == 1) out += " WITH GRANT OPTION";
    return out;
}

std::string TGntData::GetKeyName() const {
    // The scope changes the dialect in the shared structure, so it must outlive the GetCreateSQL
    // call; its destructor puts the old value back once the text is built.
    TDialectScope unquoted(Objs, 1);
    return GetCreateSQL();
}

} // namespace engine
