// The rest of the Firebird 3 language executed against a real embedded
// database: every statement is modelled (no record the parser could not
// read), runs, and the database holds what the script says.
#include "ExecTestDb.h"

using namespace exectest;

namespace {

// Pins the fixture to the Firebird 3 level. The level is set after ExecDb::SetUp and before a
// script is loaded, because the load hands it to the parser.
class Fb3LanguageDb : public ExecDb {
protected:
    void SetUp() override {
        ExecDb::SetUp();
        exec.IBServerOptions->SQLServerVersion = engine::st_FireBird_3x;
    }

    // Runs script; every record is one the parser read whole.
    void RunModelled(const std::string& script) {
        // The text after << is evaluated only when a check fails, so front() is not called on an
        // empty error list. The loop then reads the records Run leaves in exec.Statements.
        EXPECT_TRUE(Run(script));
        EXPECT_TRUE(rec.errors.empty()) << rec.errors.front();
        for (const auto& st : exec.Statements)
            EXPECT_NE(st->StatementType, engine::sqlUnparsed) << st->Text();
    }
};

} // namespace

TEST_F(Fb3LanguageDb, SubRoutinesLiteralsComputedColumnsAndDatesRun) {
    // The script puts semicolons where they must not end a statement: inside q'{...}' and q'!...!'
    // literals, and in routine bodies without any SET TERM. The comment after the last END comes
    // before the terminator, so it belongs to the procedure.
    RunModelled(
        "SET SQL DIALECT 3;\n"
        "CREATE TABLE T (ID INTEGER, D DATE, S VARCHAR(20) DEFAULT q'{it's; x}',\n"
        "  H CHAR(1) CHARACTER SET OCTETS DEFAULT x'3B',\n"
        "  NEXT_ID INTEGER COMPUTED BY (ID + 1),\n"
        "  DUE DATE COMPUTED BY (DATEADD(30 DAY TO D)),\n"
        "  CHECK (S <> q'!;!'));\n"
        "ALTER TABLE T ADD AGE INTEGER COMPUTED BY (DATEDIFF(DAY FROM D TO DATE '2021-01-31'));\n"
        "INSERT INTO T (ID, D) VALUES (1, DATE '2021-01-01');\n"
        "UPDATE OR INSERT INTO T (ID, D, S) VALUES (2, DATE '2021-01-02', q'<a'b>') MATCHING "
        "(ID);\n"
        "CREATE PROCEDURE P (X TYPE OF COLUMN T.ID) RETURNS (Y INTEGER) AS\n"
        "  DECLARE FUNCTION TWICE (N INTEGER) RETURNS INTEGER AS BEGIN RETURN 2 * N; END\n"
        "  DECLARE PROCEDURE HALVES (N INTEGER) RETURNS (H INTEGER) AS\n"
        "  BEGIN H = N / 2; SUSPEND; H = N - N / 2; SUSPEND; END\n"
        "BEGIN\n"
        "  FOR SELECT H FROM HALVES(TWICE(:X) + 1) INTO :Y DO SUSPEND;\n"
        "END -- two rows\n"
        ";\n"
        "CREATE VIEW V AS SELECT ID, ROW_NUMBER() OVER (ORDER BY ID DESC) AS RN FROM T\n"
        "WHERE S SIMILAR TO '[a-z]%' ESCAPE '\\';\n");
    // Row 1 takes both defaults; x'3B' is the single byte of a semicolon. DUE is D plus 30 days,
    // so 2021-01-01 gives 2021-01-31 and 2021-01-02 gives 2021-02-01. AGE counts the days to
    // 2021-01-31: 30 and 29.
    EXPECT_EQ(Select("SELECT ID, S, H, NEXT_ID, DUE, AGE FROM T ORDER BY ID"),
              (std::vector<std::string>{"1|it's; x|;|2|2021-01-31|30", "2|a'b|;|3|2021-02-01|29"}));
    // TWICE(3) + 1 is 7. HALVES(7) divides as integers, so it returns 3 first and then 7 - 3 = 4.
    EXPECT_EQ(Select("SELECT Y FROM P(3)"), (std::vector<std::string>{"3", "4"}));
    const auto source =
        Select("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'P'");
    ASSERT_EQ(source.size(), 1u);
    // The comment after the last END is kept, as isql keeps it.
    EXPECT_NE(source[0].find("END -- two rows"), std::string::npos) << source[0];
    // Both S values begin with a lower-case letter, so both rows pass the SIMILAR TO filter.
    // Numbering runs by descending ID, which gives ID 2 number 1.
    EXPECT_EQ(Select("SELECT ID, RN FROM V ORDER BY ID"), (std::vector<std::string>{"1|2", "2|1"}));
}

TEST_F(Fb3LanguageDb, DdlTriggersMappingsAndCharacterSetsRun) {
    // LOG_DDL is created after DDL_LOG, so the log's own CREATE TABLE is not recorded.
    RunModelled("SET SQL DIALECT 3;\n"
                "CREATE TABLE DDL_LOG (EVENT_TYPE VARCHAR(20), OBJECT_NAME VARCHAR(63));\n"
                "CREATE TRIGGER LOG_DDL AFTER CREATE TABLE OR DROP TABLE AS BEGIN\n"
                "  INSERT INTO DDL_LOG VALUES (RDB$GET_CONTEXT('DDL_TRIGGER', 'EVENT_TYPE'),\n"
                "    RDB$GET_CONTEXT('DDL_TRIGGER', 'OBJECT_NAME'));\n"
                "END;\n"
                "CREATE TRIGGER ANY_DDL BEFORE ANY DDL STATEMENT AS BEGIN END;\n"
                "CREATE TABLE U (A INTEGER);\n"
                "DROP TABLE U;\n"
                "CREATE MAPPING M1 USING PLUGIN SRP FROM ANY USER TO USER;\n"
                "CREATE MAPPING M2 USING PLUGIN SRP FROM USER A TO USER B;\n"
                "ALTER MAPPING M1 USING PLUGIN SRP FROM ANY USER TO USER C;\n"
                "DROP MAPPING M2;\n"
                "ALTER CHARACTER SET UTF8 SET DEFAULT COLLATION UNICODE_CI;\n");
    // The trigger names only CREATE TABLE and DROP TABLE, so the later mapping and character set
    // statements add no rows.
    EXPECT_EQ(Select("SELECT EVENT_TYPE, OBJECT_NAME FROM DDL_LOG"),
              (std::vector<std::string>{"CREATE|U", "DROP|U"}));
    // M2 was dropped, and M1 shows the target from ALTER MAPPING, not the one it was created with.
    EXPECT_EQ(Select("SELECT TRIM(RDB$MAP_NAME), TRIM(RDB$MAP_TO) FROM RDB$AUTH_MAPPING"),
              (std::vector<std::string>{"M1|C"}));
    EXPECT_EQ(Select("SELECT TRIM(RDB$DEFAULT_COLLATE_NAME) FROM RDB$CHARACTER_SETS "
                     "WHERE RDB$CHARACTER_SET_NAME = 'UTF8'"),
              (std::vector<std::string>{"UNICODE_CI"}));
    // A DDL trigger (its type has the DDL bit).
    EXPECT_EQ(Select("SELECT BIN_AND(RDB$TRIGGER_TYPE, 16384) FROM RDB$TRIGGERS "
                     "WHERE RDB$TRIGGER_NAME = 'ANY_DDL'"),
              (std::vector<std::string>{"16384"}));
}
