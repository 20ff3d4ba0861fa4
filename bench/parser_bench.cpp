// Loading speed of the Firebird script parser through the executor, on a
// generated schema script of thousands of tables with constraints and
// indices, domains, procedures, triggers, views and grants. The argument is
// the number of table blocks; each block is about 1.8 KB, so 12000 blocks
// are over 20 MB. Loading twice the blocks should take about twice the time.
#include "engine/exec/dbcIBSQLExec.h"
#include "engine/parser/dbcIbParser.h"

#include "BenchScripts.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace {

using benchscript::Script;
using benchscript::ScriptWithBodies;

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
