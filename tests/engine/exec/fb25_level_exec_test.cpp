// The older Firebird level (st_FireBird_2x) runs what a Firebird 2.5 server
// takes against a real embedded database: global temporary tables, RECREATE,
// CREATE OR ALTER, EXECUTE PROCEDURE and EXECUTE BLOCK of the script, the
// 2.5 forms of PSQL bodies, computed columns written GENERATED ALWAYS AS, ALTER
// VIEW, collations and a character set's default collation.
#include "ExecTestDb.h"

using namespace exectest;
using Lines = std::vector<std::string>;

TEST_F(ExecDb, OlderLevelRunsTheFormsOfFirebird25) {
    exec.IBServerOptions->SQLServerVersion = engine::st_FireBird_2x;
    const bool ok =
        Run("CREATE TABLE L (A INTEGER);\n"
            "CREATE GLOBAL TEMPORARY TABLE G (A INTEGER) ON COMMIT PRESERVE ROWS;\n"
            "RECREATE TABLE T (A INTEGER, B GENERATED ALWAYS AS (A + 1));\n"
            "ALTER TABLE T ADD C BIGINT GENERATED ALWAYS AS (A * 2);\n"
            "CREATE OR ALTER EXCEPTION E 'first';\n"
            "RECREATE EXCEPTION E 'second';\n"
            "SET TERM ^ ;\n"
            "CREATE OR ALTER PROCEDURE P (X INTEGER) AS BEGIN INSERT INTO T (A) VALUES (:X); END^\n"
            "RECREATE PROCEDURE Q AS BEGIN\n"
            "  IN AUTONOMOUS TRANSACTION DO INSERT INTO L VALUES (1);\n"
            "  EXECUTE STATEMENT ('INSERT INTO T (A) VALUES (?)') (5) WITH COMMON TRANSACTION;\n"
            "END^\n"
            "EXECUTE BLOCK AS BEGIN EXECUTE PROCEDURE P 10; END^\n"
            "SET TERM ; ^\n"
            "EXECUTE BLOCK AS DECLARE N INTEGER = 7; BEGIN INSERT INTO T (A) VALUES (:N); END;\n"
            "EXECUTE PROCEDURE P 2;\n"
            "EXECUTE PROCEDURE Q;\n");
    EXPECT_TRUE(ok);
    EXPECT_EQ(rec.errors, Lines{});
    EXPECT_TRUE(rec.Logged("< Exec SQL >: G: create"));
    // A global temporary table whose rows live as long as the connection (4;
    // 5 would keep them for a transaction).
    EXPECT_EQ(Select("SELECT RDB$RELATION_TYPE FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'G'"),
              Lines{"4"});
    EXPECT_EQ(Select("SELECT RDB$MESSAGE FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = 'E'"),
              Lines{"second"});
    // The block, the procedures and the statement they run, in script order.
    EXPECT_EQ(Select("SELECT A, B, C FROM T ORDER BY A"),
              (Lines{"2|3|4", "5|6|10", "7|8|14", "10|11|20"}));
    EXPECT_EQ(Select("SELECT COUNT(*) FROM L"), Lines{"1"});
}

// ALTER VIEW, a collation and a character set's default collation.
TEST_F(ExecDb, OlderLevelRunsViewsAndCollationsOfFirebird25) {
    exec.IBServerOptions->SQLServerVersion = engine::st_FireBird_2x;
    const bool ok = Run("CREATE TABLE T (A INTEGER, B INTEGER);\n"
                        "CREATE VIEW V AS SELECT A FROM T;\n"
                        "ALTER VIEW V (X, Y) AS SELECT A, B FROM T;\n"
                        "CREATE COLLATION UTF8_CI FOR UTF8 FROM UNICODE CASE INSENSITIVE;\n"
                        "ALTER CHARACTER SET UTF8 SET DEFAULT COLLATION UTF8_CI;\n");
    EXPECT_TRUE(ok);
    EXPECT_EQ(rec.errors, Lines{});
    EXPECT_EQ(Select("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                     "WHERE RDB$RELATION_NAME = 'V' ORDER BY RDB$FIELD_POSITION"),
              (Lines{"X", "Y"}));
    EXPECT_EQ(Select("SELECT TRIM(RDB$DEFAULT_COLLATE_NAME) FROM RDB$CHARACTER_SETS "
                     "WHERE RDB$CHARACTER_SET_NAME = 'UTF8'"),
              Lines{"UTF8_CI"});
}
