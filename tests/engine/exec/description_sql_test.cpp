// The texts that write descriptions: system-table updates and COMMENT ON.
#include "engine/exec/dbcBlobFile.h"
#include "engine/exec/dbcDescriptionSQL.h"

#include <gtest/gtest.h>

#include <memory>

using namespace engine;

namespace {

// Builds a description record by hand, without the parser. The owner is the table of a column or
// the procedure of a parameter, and is empty for objects that stand alone.
std::unique_ptr<TStatement> Describe(TStmtObjType type, const std::string& name,
                                     const std::string& owner, const std::string& text) {
    auto st = std::make_unique<TStatement>();
    TStatement& s = *st;
    s.StatementType = sqlDescription;
    s.ObjType = type;
    s.ObjName = name;
    s.SubName = owner;
    s.Description = text;
    return st;
}

} // namespace

TEST(DescriptionSQL, SystemTableUpdateOfAColumn) {
    // The record lives only to the end of this statement, so the result has to own its strings.
    const TSysTableDescription d = SysTableDescription(*Describe(sotColumn, "C", "T", "X"));
    EXPECT_EQ(d.Lines, (std::vector<std::string>{
                           "update rdb$relation_fields", "set rdb$description = :DESCRIPTION",
                           "where Rdb$relation_name = :TBLNAME", "and Rdb$field_name = :FLDNAME"}));
    // Keys holds the values for the where clause's parameters, in their order. The description is
    // not among them; its text has the parameter :DESCRIPTION.
    EXPECT_EQ(d.Keys, (std::vector<std::pair<std::string, std::string>>{{"TBLNAME", "T"},
                                                                        {"FLDNAME", "C"}}));
    // A kind without such an update gives empty Lines, which a caller has to check for.
    EXPECT_TRUE(SysTableDescription(*Describe(sotGrant, "G", "", "X")).Lines.empty());
}

// EMP can stand bare, but low, SELECT and Odd"Name need double quotes, with a quote inside
// doubled. Dialect 1 has no quoted names, so there the last of these is refused; a primary key is
// refused in dialect 3 too.
TEST(DescriptionSQL, CommentOnQuotesNamesAndText) {
    const struct {
        TStmtObjType type;
        const char* name;
        const char* owner;
        int dialect;
        const char* sql; // null: refused
    } cases[] = {
        {sotTable, "EMP", "", 3, "COMMENT ON TABLE EMP IS 'it''s'"},
        {sotTable, "Odd\"Name", "", 3, "COMMENT ON TABLE \"Odd\"\"Name\" IS 'it''s'"},
        {sotTable, "Odd\"Name", "", 1, nullptr},
        {sotColumn, "low", "T", 3, "COMMENT ON COLUMN T.\"low\" IS 'it''s'"},
        {sotProcParam, "A", "P", 1, "COMMENT ON PARAMETER P.A IS 'it''s'"},
        {sotFunction, "F", "", 1, "COMMENT ON EXTERNAL FUNCTION F IS 'it''s'"},
        {sotGenerator, "SELECT", "", 3, "COMMENT ON GENERATOR \"SELECT\" IS 'it''s'"},
        {sotRole, "R", "", 3, "COMMENT ON ROLE R IS 'it''s'"},
        {sotPrimaryKey, "PK", "", 3, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string sql, problem;
        const bool ok = CommentOnDescription(*Describe(c.type, c.name, c.owner, "it's"), c.dialect,
                                             st_FireBird_2x, sql, problem);
        // A refusal is a false result together with a reason in problem; what sql then holds is
        // not checked.
        EXPECT_EQ(ok, c.sql != nullptr) << problem;
        if (c.sql) {
            EXPECT_EQ(sql, c.sql);
        } else {
            EXPECT_FALSE(problem.empty());
        }
    }
}

// A reference is H or h, eight hex digits, an underscore and eight more: H0000000A_00000004 gives
// offset 10 and size 4. The refused names each break one part of this, among them a plus sign,
// which the usual number readers would accept.
TEST(BlobReference, NamesOfBlobReferences) {
    const struct {
        const char* name;
        bool ok;
        std::uint64_t offset, size;
    } cases[] = {
        {"H0000000A_00000004", true, 10, 4}, {"hffffffff_FFFFFFFF", true, 0xffffffffu, 0xffffffffu},
        {"H0000000A_0000004", false, 0, 0},  {"X0000000A_00000004", false, 0, 0},
        {"H0000000A-00000004", false, 0, 0}, {"H0000000G_00000004", false, 0, 0},
        {"H+000000A_00000004", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint64_t offset = 0, size = 0;
        EXPECT_EQ(ParseBlobReference(c.name, offset, size), c.ok);
        // The two numbers count only on success.
        if (c.ok) {
            EXPECT_EQ(offset, c.offset);
            EXPECT_EQ(size, c.size);
        }
    }
}
