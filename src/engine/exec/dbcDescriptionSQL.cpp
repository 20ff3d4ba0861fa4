/*
 * Builds the SQL that stores an object's description, in two alternative forms.
 * SysTableDescription picks a system table by object type and returns an update with named
 * parameters, leaving the values to be bound by the caller. CommentOnDescription returns one
 * finished COMMENT ON statement, with names passed through QuoteDescribedName and the text
 * embedded as a literal. Neither touches a database; an unsupported object type shows as empty
 * Lines in the first form and as false with Problem in the second.
 */
#include "engine/exec/dbcDescriptionSQL.h"

#include "engine/model/IbKeywords.h"
#include "engine/model/dbcClasses.h"
#include "support/StringFuncs.h"

namespace engine {

namespace {

// Shared by all the updates below. The :DESCRIPTION value is not put into Keys here, so the caller
// has to add it before binding.
constexpr const char* kSetDescription = "set rdb$description = :DESCRIPTION";

struct TCommentKind {
    TStmtObjType ObjType;
    const char* Kind;
};

// Object types of description records and the COMMENT ON word for each;
// columns and parameters are written owner.name.
constexpr TCommentKind kCommentKinds[] = {
    {sotTable, "TABLE"},
    {sotView, "VIEW"},
    {sotProcedure, "PROCEDURE"},
    {sotTrigger, "TRIGGER"},
    {sotFunction, "EXTERNAL FUNCTION"},
    {sotException, "EXCEPTION"},
    {sotIndex, "INDEX"},
    {sotDomain, "DOMAIN"},
    {sotGenerator, "GENERATOR"},
    {sotColumn, "COLUMN"},
    {sotProcParam, "PARAMETER"},
    {sotRole, "ROLE"},
};

} // namespace

TSysTableDescription SysTableDescription(const TStatement& St) {
    TSysTableDescription d;
    // Covers the tables whose rows are found by a single name column; relations, columns and
    // parameters fill Lines and Keys themselves.
    auto byName = [&](const char* table, const char* keyColumn) {
        d.Lines = {std::string("update ") + table, kSetDescription,
                   std::string("where ") + keyColumn + " = :OBJNAME"};
        d.Keys = {{"OBJNAME", St.ObjName}};
    };
    switch (St.ObjType) {
    case sotTable:
    case sotView:
        d.Lines = {"update rdb$relations", kSetDescription, "where Rdb$relation_name = :TBLNAME"};
        d.Keys = {{"TBLNAME", St.ObjName}};
        break;
    case sotProcedure:
        byName("rdb$procedures", "Rdb$procedure_name");
        break;
    case sotTrigger:
        byName("rdb$triggers", "Rdb$trigger_name");
        break;
    case sotFunction:
        byName("rdb$functions", "Rdb$function_name");
        break;
    case sotException:
        byName("rdb$exceptions", "Rdb$exception_name");
        break;
    case sotIndex:
        byName("rdb$indices", "Rdb$index_name");
        break;
    case sotDomain:
        byName("rdb$fields", "Rdb$field_name");
        break;
    case sotGenerator:
        byName("Rdb$Generators", "Rdb$Generator_name");
        break;
    case sotColumn:
        d.Lines = {"update rdb$relation_fields", kSetDescription,
                   "where Rdb$relation_name = :TBLNAME", "and Rdb$field_name = :FLDNAME"};
        // For a column, SubName holds the table and ObjName the column. Both keys are needed,
        // since a column name is unique only within its relation.
        d.Keys = {{"TBLNAME", St.SubName}, {"FLDNAME", St.ObjName}};
        break;
    case sotProcParam:
        d.Lines = {"update rdb$procedure_parameters", kSetDescription,
                   "where Rdb$procedure_name = :OBJNAME", "and Rdb$parameter_name = :FLDNAME"};
        d.Keys = {{"OBJNAME", St.SubName}, {"FLDNAME", St.ObjName}};
        break;
    case sotRole:
        byName("rdb$Roles", "Rdb$Role_name");
        break;
    default:
        break;
    }
    return d;
}

bool QuoteDescribedName(const std::string& Name, int Dialect, TIBSQLServerVersionType Version,
                        std::string& Quoted) {
    // An empty name goes on to the quoting branch: it becomes a pair of quotes in dialect 3 and is
    // refused in the others.
    if (!Name.empty() && !NeedsQuoting(Name, Version)) {
        Quoted = Name;
        return true;
    }
    if (Dialect != 3) return false;
    Quoted = "\"";
    // Inner quotes are doubled so that they do not end the identifier: a"b becomes "a""b".
    for (char c : Name) {
        Quoted += c;
        if (c == '"') Quoted += '"';
    }
    Quoted += '"';
    return true;
}

bool CommentOnDescription(const TStatement& St, int Dialect, TIBSQLServerVersionType Version,
                          std::string& SQL, std::string& Problem) {
    const char* kind = nullptr;
    for (const TCommentKind& k : kCommentKinds) {
        if (k.ObjType == St.ObjType) kind = k.Kind;
    }
    if (!kind) {
        Problem = "No description can be written for object type " + std::to_string(St.ObjType) +
                  " (" + St.ObjName + ").";
        return false;
    }
    // Sets Problem on failure, so the callers below only have to return false.
    auto quote = [&](const std::string& name, std::string& out) {
        if (QuoteDescribedName(name, Dialect, Version, out)) return true;
        Problem = "The name \"" + name + "\" cannot be written in SQL dialect " +
                  std::to_string(Dialect) + ".";
        return false;
    };
    std::string target;
    if (!quote(St.ObjName, target)) return false;
    // Owner and name are quoted separately, which keeps the dot outside the quotes: table T with
    // column my col gives T."my col" in dialect 3.
    if (St.ObjType == sotColumn || St.ObjType == sotProcParam) {
        std::string owner;
        if (!quote(St.SubName, owner)) return false;
        target = owner + "." + target;
    }
    SQL = std::string("COMMENT ON ") + kind + " " + target + " IS " +
          support::QuotedLiteral(St.Description);
    return true;
}

} // namespace engine
