// Loading speed of the Firebird script parser through the executor, on a
// generated schema script of thousands of tables with constraints and
// indices, domains, procedures, triggers, views and grants. The argument is
// the number of table blocks; each block is about 1.8 KB, so 12000 blocks
// are over 20 MB. Loading twice the blocks should take about twice the time.
#include "engine/exec/dbcIBSQLExec.h"
#include "engine/parser/dbcIbParser.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

// One block of the script; {n} is the block number, {p} the previous one and
// {u} a user number.
constexpr const char* kBlock = R"(/* block {n} */
CREATE DOMAIN D_AMOUNT_{n} AS NUMERIC(15,2) DEFAULT 0 NOT NULL CHECK (VALUE >= 0);
CREATE DOMAIN D_NAME_{n} AS VARCHAR(60) CHARACTER SET WIN1251;
CREATE GENERATOR G_T_{n};
CREATE TABLE T_{n} (
  ID INTEGER NOT NULL,
  PARENT_ID INTEGER,
  NAME D_NAME_{n} NOT NULL,
  AMOUNT D_AMOUNT_{n} DEFAULT 0,
  PRICE NUMERIC(15,4) DEFAULT 0,
  QTY DOUBLE PRECISION DEFAULT 1 NOT NULL,
  NOTE BLOB SUB_TYPE TEXT SEGMENT SIZE 4096,
  CREATED TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CODE CHAR(10) NOT NULL UNIQUE,
  TOTAL COMPUTED BY (PRICE * QTY),
  CONSTRAINT PK_T_{n} PRIMARY KEY (ID),
  CONSTRAINT FK_T_{n} FOREIGN KEY (PARENT_ID) REFERENCES T_{p} (ID) ON DELETE CASCADE,
  CHECK (AMOUNT <= 1000000)
);
CREATE INDEX IX_T_{n}_NAME ON T_{n} (NAME);
CREATE DESCENDING INDEX IX_T_{n}_CREATED ON T_{n} (CREATED, ID);
ALTER TABLE T_{n} ADD CONSTRAINT UQ_T_{n} UNIQUE (NAME, PARENT_ID);
CREATE VIEW V_T_{n} (ID, NAME, TOTAL) AS
  SELECT ID, NAME, PRICE * QTY FROM T_{n} WHERE AMOUNT > 0;
SET TERM ^ ;
CREATE TRIGGER TR_T_{n}_BI FOR T_{n} ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G_T_{n}, 1);
  NEW.CREATED = CURRENT_TIMESTAMP;
END^
SET TERM ; ^
CREATE PROCEDURE P_T_{n} (A_ID INTEGER, A_FACTOR NUMERIC(15,2) = 1)
RETURNS (R_NAME VARCHAR(60), R_TOTAL NUMERIC(18,4)) AS
  DECLARE VARIABLE V_QTY DOUBLE PRECISION;
BEGIN
  FOR SELECT NAME, PRICE * QTY FROM T_{n} WHERE PARENT_ID = :A_ID INTO :R_NAME, :R_TOTAL DO
  BEGIN
    R_TOTAL = R_TOTAL * :A_FACTOR;
    SUSPEND;
  END
END;
GRANT SELECT ON T_{n} TO PUBLIC;
GRANT INSERT, UPDATE ON T_{n} TO PUBLIC;
GRANT SELECT ON V_T_{n} TO USER U_{u};
GRANT EXECUTE ON PROCEDURE P_T_{n} TO PUBLIC;
COMMENT ON TABLE T_{n} IS 'Table {n}';
INSERT INTO T_{n} (ID, NAME, CODE) VALUES (1, 'first; row', 'C{n}');
)";

void AppendBlock(std::string& out, int i) {
    for (const char* c = kBlock; *c; ++c) {
        if (c[0] == '{' && c[1] && c[2] == '}') {
            const int v = c[1] == 'n' ? i : c[1] == 'p' ? (i > 0 ? i - 1 : 0) : i % 50;
            out += std::to_string(v);
            c += 2;
        } else {
            out += *c;
        }
    }
}

const std::string& Script(int blocks) {
    static std::string cached;
    static int cachedBlocks = -1;
    if (cachedBlocks != blocks) {
        cached.clear();
        cached += "SET SQL DIALECT 3;\nSET NAMES WIN1251;\n";
        for (int i = 0; i < blocks; ++i)
            AppendBlock(cached, i);
        cachedBlocks = blocks;
    }
    return cached;
}

void BM_LoadScript(benchmark::State& state) {
    const std::string& text = Script(int(state.range(0)));
    std::size_t records = 0;
    for (auto _ : state) {
        engine::TIBSQLExec exec;
        exec.OnErrorMessage = [](engine::TEngineComponent*, const std::string&) {};
        std::istringstream in(text);
        exec.LoadFromStream(in);
        records = exec.Statements.size();
        if (exec.Messages.HasErrors()) state.SkipWithError(exec.Messages[0].Text.c_str());
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.counters["MB"] = double(text.size()) / 1e6;
    state.counters["records"] = double(records);
}

// The token reader alone over the same text, for comparison.
class TokenOnlyParser : public engine::TIbParser {
public:
    TokenOnlyParser() : TIbParser(nullptr) {}
    void ParseStatements() override {
        for (NextToken(); TokenType != engine::tkEOF; NextToken())
            ++Tokens;
    }
    std::size_t Tokens = 0;
};

void BM_Tokenize(benchmark::State& state) {
    const std::string& text = Script(int(state.range(0)));
    const std::vector<std::string> lines = engine::SplitScriptLines(text);
    for (auto _ : state) {
        TokenOnlyParser p;
        p.SetTerminator("^"); // no SET TERM handling here: ";" and "^" both read
        p.Parse(lines, nullptr);
        benchmark::DoNotOptimize(p.Tokens);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

// ---------------------------------------------------------------------------
// Bodies: procedures, triggers and views of realistic size, read by the
// extended parser (joins, subqueries, CASE, nested blocks). One body block
// follows each table block; it refers to the block's table, its view,
// procedure and generator, and to the previous block's table.

constexpr const char* kBodyBlock =
    R"(CREATE PROCEDURE P_REPORT_{n} (A_FROM TIMESTAMP, A_TO TIMESTAMP, A_MODE INTEGER)
RETURNS (R_ID INTEGER, R_NAME VARCHAR(60), R_PARENT VARCHAR(60), R_SUM NUMERIC(18,4),
  R_CNT INTEGER, R_KIND VARCHAR(10))
AS
  DECLARE VARIABLE V_TOTAL NUMERIC(18,4);
  DECLARE VARIABLE V_LIMIT INTEGER = 100;
  DECLARE VARIABLE V_I INTEGER;
BEGIN
  V_TOTAL = 0;
  FOR SELECT T.ID, T.NAME, P.NAME, SUM(T.PRICE * T.QTY), COUNT(DISTINCT T.CODE),
        CASE WHEN T.AMOUNT > 1000 THEN 'big'
             WHEN T.AMOUNT BETWEEN 100 AND 1000 THEN 'medium'
             ELSE 'small' END
      FROM T_{n} T
      LEFT OUTER JOIN T_{p} P ON P.ID = T.PARENT_ID
      INNER JOIN V_T_{n} V ON V.ID = T.ID
      WHERE T.CREATED BETWEEN :A_FROM AND :A_TO
        AND T.ID IN (SELECT X.PARENT_ID FROM T_{n} X WHERE X.AMOUNT > 0)
        AND NOT EXISTS (SELECT 1 FROM T_{p} Y WHERE Y.ID = T.ID AND Y.CODE STARTING WITH 'Z')
        AND COALESCE(T.NOTE, '') <> ''
      GROUP BY T.ID, T.NAME, P.NAME, T.AMOUNT
      HAVING SUM(T.PRICE * T.QTY) > 0
      ORDER BY 4 DESC
      INTO :R_ID, :R_NAME, :R_PARENT, :R_SUM, :R_CNT, :R_KIND
  DO
  BEGIN
    IF (A_MODE = 1) THEN
    BEGIN
      V_I = 0;
      WHILE (V_I < V_LIMIT AND R_SUM > 0) DO
      BEGIN
        R_SUM = R_SUM - (SELECT MAX(PRICE) FROM T_{n} WHERE PARENT_ID = :R_ID);
        V_I = V_I + 1;
        IF (V_I > 10) THEN LEAVE;
      END
    END
    ELSE IF (A_MODE = 2) THEN
      SELECT FIRST 1 R_TOTAL FROM P_T_{n}(:R_ID, 2) INTO :R_SUM;
    ELSE
    BEGIN
      UPDATE T_{n} SET AMOUNT = AMOUNT + 1, CREATED = CURRENT_TIMESTAMP
        WHERE ID = :R_ID AND EXTRACT(YEAR FROM CREATED) >= 2000;
      IF (ROW_COUNT = 0) THEN
        INSERT INTO T_{n} (ID, PARENT_ID, NAME, CODE)
          VALUES (GEN_ID(G_T_{n}, 1), :R_ID, SUBSTRING(:R_NAME FROM 1 FOR 20),
                  'N' || CAST(:R_ID AS VARCHAR(9)));
    END
    V_TOTAL = V_TOTAL + R_SUM;
    SUSPEND;
    WHEN SQLCODE -803 DO
      R_KIND = 'duplicate';
  END
  R_ID = NULL;
  R_SUM = V_TOTAL;
  SUSPEND;
END;
SET TERM ^ ;
CREATE TRIGGER TR_T_{n}_AU FOR T_{n} ACTIVE AFTER UPDATE OR DELETE POSITION 1 AS
  DECLARE VARIABLE V_DIFF NUMERIC(18,4);
  DECLARE VARIABLE V_NAME VARCHAR(60);
BEGIN
  IF (DELETING) THEN
  BEGIN
    DELETE FROM T_{n} WHERE PARENT_ID = OLD.ID;
    EXIT;
  END
  V_DIFF = COALESCE(NEW.AMOUNT, 0) - COALESCE(OLD.AMOUNT, 0);
  IF (V_DIFF <> 0) THEN
  BEGIN
    UPDATE T_{p} SET AMOUNT = AMOUNT + :V_DIFF
      WHERE ID = NEW.PARENT_ID
        AND EXISTS (SELECT 1 FROM T_{p} Z WHERE Z.ID = NEW.PARENT_ID AND Z.AMOUNT + :V_DIFF >= 0);
    IF (NEW.NAME IS DISTINCT FROM OLD.NAME) THEN
      EXECUTE PROCEDURE P_T_{n} NEW.ID, 1 RETURNING_VALUES :V_NAME, :V_DIFF;
  END
  POST_EVENT 'T_{n}_CHANGED';
END^
SET TERM ; ^
CREATE VIEW V_REPORT_{n} (ID, NAME, PARENT_NAME, KIND, CHILDREN) AS
  SELECT T.ID, T.NAME, P.NAME, CASE WHEN T.QTY > 10 THEN 'many' ELSE 'few' END,
    (SELECT COUNT(*) FROM T_{n} C WHERE C.PARENT_ID = T.ID)
  FROM T_{n} T LEFT JOIN T_{p} P ON P.ID = T.PARENT_ID
  WHERE T.AMOUNT > 0;
)";

void AppendTemplate(std::string& out, const char* text, int i) {
    for (const char* c = text; *c; ++c) {
        if (c[0] == '{' && c[1] && c[2] == '}') {
            const int v = c[1] == 'n' ? i : c[1] == 'p' ? (i > 0 ? i - 1 : 0) : i % 50;
            out += std::to_string(v);
            c += 2;
        } else {
            out += *c;
        }
    }
}

// The table blocks, each followed by its body block.
const std::string& ScriptWithBodies(int blocks) {
    static std::string cached;
    static int cachedBlocks = -1;
    if (cachedBlocks != blocks) {
        cached.clear();
        cached += "SET SQL DIALECT 3;\nSET NAMES WIN1251;\n";
        for (int i = 0; i < blocks; ++i) {
            AppendBlock(cached, i);
            AppendTemplate(cached, kBodyBlock, i);
        }
        cachedBlocks = blocks;
    }
    return cached;
}

// An executor that loads with the statement parser alone (bodies scanned,
// not parsed): the figure the extended parser is compared with.
class BaseParserExec : public engine::TIBSQLExec {
protected:
    std::unique_ptr<engine::TIbParser> CreateParser(engine::TObjs* Structure) override {
        return std::make_unique<engine::TIbParser>(Structure);
    }
};

template <class Exec> void LoadText(benchmark::State& state, const std::string& text) {
    std::size_t records = 0;
    for (auto _ : state) {
        Exec exec;
        exec.OnErrorMessage = [](engine::TEngineComponent*, const std::string&) {};
        std::istringstream in(text);
        exec.LoadFromStream(in);
        records = exec.Statements.size();
        if (exec.Messages.HasErrors()) state.SkipWithError(exec.Messages[0].Text.c_str());
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.counters["MB"] = double(text.size()) / 1e6;
    state.counters["records"] = double(records);
}

void BM_LoadScriptBaseParser(benchmark::State& state) {
    LoadText<BaseParserExec>(state, Script(int(state.range(0))));
}

void BM_LoadScriptWithBodies(benchmark::State& state) {
    LoadText<engine::TIBSQLExec>(state, ScriptWithBodies(int(state.range(0))));
}

void BM_LoadScriptWithBodiesBaseParser(benchmark::State& state) {
    LoadText<BaseParserExec>(state, ScriptWithBodies(int(state.range(0))));
}

// One procedure of N statements: the time grows with N, not with N squared.
void BM_LongBody(benchmark::State& state) {
    std::string text = "CREATE TABLE T (ID INTEGER, A INTEGER, B VARCHAR(20));\n"
                       "CREATE TABLE U (ID INTEGER, T_ID INTEGER, C INTEGER);\n"
                       "CREATE PROCEDURE P (X INTEGER) RETURNS (R INTEGER) AS\n"
                       "DECLARE VARIABLE V INTEGER;\nBEGIN\n";
    for (int i = 0; i < state.range(0); ++i) {
        const std::string n = std::to_string(i);
        text += "  SELECT MAX(T.A) FROM T JOIN U ON U.T_ID = T.ID WHERE T.B = 'x" + n +
                "' AND U.C IN (SELECT C FROM U WHERE ID > " + n +
                ") INTO :V;\n"
                "  IF (V > " +
                n +
                ") THEN BEGIN R = CASE WHEN V > 1 THEN V ELSE -V END; "
                "SUSPEND; END\n";
    }
    text += "END;\n";
    LoadText<engine::TIBSQLExec>(state, text);
}

} // namespace

BENCHMARK(BM_LoadScriptBaseParser)->Arg(3000)->Arg(12000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScriptWithBodies)->Arg(1500)->Arg(3000)->Arg(6000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScriptWithBodiesBaseParser)
    ->Arg(1500)
    ->Arg(3000)
    ->Arg(6000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongBody)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tokenize)->Arg(12000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScript)->Arg(3000)->Arg(6000)->Arg(12000)->Unit(benchmark::kMillisecond);
