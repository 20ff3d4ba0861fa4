// Scripts that name objects with words Firebird 3 does not reserve, and its
// USAGE grants, executed against a real embedded database at the Firebird 3
// level.
#include "ExecTestDb.h"

using namespace exectest;

namespace {

class Fb3WordsExecDb : public ExecDb {
protected:
    void SetUp() override {
        ExecDb::SetUp();
        exec.IBServerOptions->SQLServerVersion = engine::st_FireBird_3x;
    }
};

} // namespace

TEST_F(Fb3WordsExecDb, NonReservedNamesAndUsageGrantsRun) {
    const bool ok = Run("SET SQL DIALECT 3;\n"
                        "CREATE DOMAIN ACTIVE AS INTEGER;\n"
                        "CREATE TABLE KEY (ID INTEGER, SOURCE ACTIVE, DESC INTEGER);\n"
                        "CREATE VIEW SORT AS SELECT k.source, desc FROM key k WHERE k.source = 1;\n"
                        "CREATE SEQUENCE STATISTICS; CREATE EXCEPTION OPTION 'x';\n"
                        "CREATE PROCEDURE SIZE (ACTIVE INTEGER) RETURNS (KEY INTEGER) AS\n"
                        "DECLARE VARIABLE EXCEPTION INTEGER;\n"
                        "BEGIN\n"
                        "  EXCEPTION = :ACTIVE;\n"
                        "  KEY = EXCEPTION + GEN_ID(STATISTICS, 1);\n"
                        "  IF (KEY > 100) THEN EXCEPTION OPTION;\n"
                        "  SUSPEND;\n"
                        "END;\n"
                        "INSERT INTO KEY (ID, SOURCE, DESC) VALUES (1, 1, 2);\n"
                        "GRANT USAGE ON SEQUENCE STATISTICS TO PUBLIC;\n"
                        "GRANT USAGE ON EXCEPTION OPTION TO PUBLIC;\n");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(rec.errors.empty()) << rec.errors.front();
    EXPECT_EQ(exec.Statements.size(), 10u);
    EXPECT_EQ(Select("SELECT KEY FROM SIZE(5)"), (std::vector<std::string>{"6"}));
    EXPECT_EQ(Select("SELECT SOURCE, DESC FROM SORT"), (std::vector<std::string>{"1|2"}));
    EXPECT_EQ(Select("SELECT TRIM(RDB$RELATION_NAME), RDB$OBJECT_TYPE FROM RDB$USER_PRIVILEGES "
                     "WHERE RDB$USER = 'PUBLIC' AND RDB$PRIVILEGE = 'G' ORDER BY 1"),
              (std::vector<std::string>{"OPTION|7", "STATISTICS|14"}));
}

// Firebird 3 grants USAGE on no domain, character set or collation: the
// statement is sent as written and the server's error is the run's, as in
// isql.
TEST_F(Fb3WordsExecDb, UsageOnDomainIsRefusedByTheServer) {
    const bool ok = Run("SET SQL DIALECT 3;\n"
                        "CREATE DOMAIN D AS INTEGER;\n"
                        "GRANT USAGE ON DOMAIN D TO PUBLIC;\n");
    EXPECT_FALSE(ok);
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_NE(rec.errors[0].find("Token unknown"), std::string::npos) << rec.errors[0];
    EXPECT_EQ(exec.Statements.size(), 3u);
}
