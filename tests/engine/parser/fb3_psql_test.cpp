// PSQL forms the extended parser reads at the Firebird 3 level: a common
// table expression under INSERT, the parameters of EXECUTE STATEMENT and
// IN AUTONOMOUS TRANSACTION; what the older level reads of them.
#include "ExParseHelper.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::extest;

namespace {

const char* const kTable = "CREATE TABLE T (A INTEGER, B INTEGER);\n";

// A procedure whose block holds Body, after the table T.
std::string Procedure(const std::string& body) {
    return test::ProcedureAfter(kTable, body);
}

} // namespace

TEST(Fb3Psql, BodiesReadWithoutErrors) {
    const char* bodies[] = {
        "  INSERT INTO T (A, B)\n  WITH RECURSIVE R AS (SELECT 1 N FROM RDB$DATABASE\n"
        "    UNION ALL SELECT N + 1 FROM R WHERE N < 3), S (M) AS (SELECT 2 FROM RDB$DATABASE)\n"
        "  SELECT N, N FROM R;",
        "  EXECUTE STATEMENT ('INSERT INTO T (A) VALUES (?)') (:X);",
        "  EXECUTE STATEMENT 'SELECT A FROM T WHERE B = ?' (X + 1) INTO :Y;",
        "  EXECUTE STATEMENT 'DELETE FROM T';",
        "  IN AUTONOMOUS TRANSACTION DO\n    INSERT INTO T (A) VALUES (:X);",
        "  IN AUTONOMOUS TRANSACTION DO\n  BEGIN\n    -- a comment first\n"
        "    UPDATE T SET A = 1;\n  END",
    };
    for (const char* body : bodies) {
        ExParsed p(Procedure(body), st_FireBird_3x);
        EXPECT_TRUE(p.Errors().empty()) << body << "\n" << p.Errors()[0];
        EXPECT_EQ(p.Records().back(), (Rec{sqlDDL, "P", saCreate, sotProcedure, ""})) << body;
    }
}

TEST(Fb3Psql, BrokenFormsAreStillErrors) {
    const char* bodies[] = {
        "  IN AUTONOMOUS DO UPDATE T SET A = 1;",
        "  EXECUTE STATEMENT 'x' (1;",
        "  INSERT INTO T (A) WITH R AS (SELECT 1 N FROM RDB$DATABASE) UPDATE T SET A = 1;",
    };
    for (const char* body : bodies) {
        ExParsed p(Procedure(body), st_FireBird_3x);
        EXPECT_FALSE(p.Errors().empty()) << body;
    }
}

// The older level takes what Firebird 2.5 takes: IN AUTONOMOUS TRANSACTION,
// the parameters of EXECUTE STATEMENT and a common table expression under
// INSERT are read there too; Firebird 3's EXCEPTION ... USING is not.
TEST(Fb3Psql, OlderLevelKeepsItsMessages) {
    const struct {
        const char* Body;
        bool Errors;
    } cases[] = {
        {"  IN AUTONOMOUS TRANSACTION DO UPDATE T SET A = 1;", false},
        {"  EXECUTE STATEMENT ('x') (:X);", false},
        {"  INSERT INTO T (A) WITH R AS (SELECT 1 N FROM RDB$DATABASE) SELECT N FROM R;", false},
        {"  EXCEPTION E USING (1);", true},
    };
    for (const auto& c : cases) {
        ExParsed p(Procedure(c.Body));
        EXPECT_EQ(!p.Errors().empty(), c.Errors) << c.Body;
    }
}
