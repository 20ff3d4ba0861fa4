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

} // namespace

BENCHMARK(BM_Tokenize)->Arg(12000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScript)->Arg(3000)->Arg(6000)->Arg(12000)->Unit(benchmark::kMillisecond);
