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
        "  FOR SELECT A FROM T ORDER BY A OFFSET 1 ROWS FETCH NEXT 2 ROWS ONLY INTO :Y DO EXIT;",
        "  FOR SELECT A FROM T FETCH FIRST ROW ONLY INTO :Y DO EXIT;",
        "  Y = (SELECT A FROM T ORDER BY B OFFSET :X ROW);",
        "  Y = EXTRACT(MILLISECOND FROM CURRENT_TIMESTAMP) + EXTRACT(WEEK FROM CURRENT_DATE);",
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
        "  FOR SELECT A FROM T FETCH 2 ROWS ONLY INTO :Y DO EXIT;",
        "  FOR SELECT A FROM T OFFSET 1 INTO :Y DO EXIT;",
        "  FETCH BACKWARD FROM C INTO :Y;",
    };
    for (const char* body : bodies) {
        ExParsed p(Procedure(body), st_FireBird_3x);
        EXPECT_FALSE(p.Errors().empty()) << body;
    }
}

// Scrollable cursors: SCROLL and NO SCROLL in the declaration, and every
// direction of FETCH.
TEST(Fb3Psql, ScrollableCursors) {
    const std::string script =
        std::string(kTable) +
        "SET TERM ^ ;\nCREATE PROCEDURE P RETURNS (Y INTEGER) AS\n"
        "DECLARE C SCROLL CURSOR FOR (SELECT A FROM T);\n"
        "DECLARE D NO SCROLL CURSOR FOR (SELECT B FROM T);\n"
        "BEGIN\n  OPEN C;\n"
        "  FETCH NEXT FROM C INTO :Y; FETCH PRIOR FROM C INTO :Y;\n"
        "  FETCH FIRST FROM C INTO :Y; FETCH LAST FROM C INTO :Y;\n"
        "  FETCH ABSOLUTE 2 FROM C INTO :Y; FETCH RELATIVE -1 FROM C INTO :Y;\n"
        "  FETCH C INTO :Y;\n  CLOSE C;\nEND^\nSET TERM ; ^\n";
    ExParsed fb3(script, st_FireBird_3x);
    EXPECT_EQ(fb3.Errors(), std::vector<std::string>{});
    EXPECT_EQ(fb3.Records().back(), (Rec{sqlDDL, "P", saCreate, sotProcedure, ""}));
    // Firebird 2.5 has no scrollable cursors.
    ExParsed fb25(script, st_FireBird_2x);
    EXPECT_FALSE(fb25.Errors().empty());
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
