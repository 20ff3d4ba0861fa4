// Filing and lookup in the object model: 50,000 tables with columns linked
// to their domains, and 5,000 grants merged into a structure. The counter
// "per_object" is the time per filed table or grant, structure teardown
// included.
#include "engine/model/dbcModel.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Times three operations on TObjs: filing tables, finding a column by table and column name, and
// adding grants. FillTables builds the structure for the first two; filing rebuilds and destroys
// it inside the timed loop, while lookup builds it once beforehand, so only the searches are
// measured. Each benchmark reports through the same inverted counter, which makes runs of
// different sizes comparable.
constexpr int kColumnsPerTable = 5;
constexpr int kDomains = 20;

void FillTables(TObjs& objs, int tables) {
    std::vector<TDmnData*> domains;
    for (int d = 0; d < kDomains; ++d) {
        auto dmn = std::make_unique<TDmnData>(&objs);
        dmn->SetName("D_" + std::to_string(d));
        domains.push_back(objs.AddObject(std::move(dmn)));
    }
    for (int t = 0; t < tables; ++t) {
        auto table = std::make_unique<TTblData>(&objs);
        // The multiplier scatters the filing order but keeps names distinct, since 7919 is prime
        // and does not divide the table count: with 5000 tables, t = 1 gives TABLE_2919 and t = 2
        // gives TABLE_838. BM_FindTable relies on TABLE_0 to TABLE_(tables - 1) all existing.
        table->SetName("TABLE_" + std::to_string(t * 7919 % tables));
        for (int c = 0; c < kColumnsPerTable; ++c) {
            TFldData* col = table->Fields.AddName("COL_" + std::to_string(c), &objs);
            col->TableName = table->Name;
            // The raw pointer stays valid after the move into AddObject, because only ownership
            // changes and not the table's address.
            col->OwnerObject = table.get();
            col->Position = c;
            col->DataType = dtDomain;
            // Neighbouring columns get different domains, wrapping at the end: t = 18 uses domains
            // 18, 19, 0, 1 and 2.
            TDmnData* dmn = domains[(t + c) % kDomains];
            col->DomainName = dmn->Name;
            LinkDependency(&objs, col, dmn, t, c);
        }
        objs.AddObject(std::move(table));
    }
}

void BM_FileTables(benchmark::State& state) {
    const int tables = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TObjs objs;
        FillTables(objs, tables);
        benchmark::DoNotOptimize(objs.Tables.Count());
    }
    // The inverted rate is time per table: 5000 tables in a 10 ms iteration give 2 microseconds.
    state.counters["per_object"] = benchmark::Counter(
        tables, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FileTables)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_FindTable(benchmark::State& state) {
    const int tables = static_cast<int>(state.range(0));
    TObjs objs;
    FillTables(objs, tables);
    std::vector<std::string> names;
    for (int t = 0; t < tables; ++t)
        names.push_back("TABLE_" + std::to_string(t));
    for (auto _ : state) {
        for (const auto& n : names)
            benchmark::DoNotOptimize(objs.FindTableField(n, "COL_3"));
    }
    state.counters["per_object"] = benchmark::Counter(
        tables, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FindTable)->Arg(50000)->Unit(benchmark::kMillisecond);

// Grants of a typical script: privileges on many tables to many users and
// procedures; every fourth grant repeats a subject and is merged.
void BM_AddGrants(benchmark::State& state) {
    const int grants = static_cast<int>(state.range(0));
    for (auto _ : state) {
        TObjs objs;
        for (int i = 0; i < grants; ++i) {
            auto g = std::make_unique<TGntData>(&objs);
            // Grant 3 repeats subject 0 and grant 7 subject 4. The repeated grant is even and
            // holds gpSelect, the repeat is odd and brings gpUpdate, so merging has a new
            // privilege to add.
            const int subject = (i % 4 == 3) ? i - 3 : i;
            g->ObjectName = "TABLE_" + std::to_string(subject % 997);
            g->ObjectType = gtTable;
            g->Grantee = "USER_" + std::to_string(subject / 997);
            g->GranteeType = gtUser;
            g->AddPrivilege(i % 2 == 0 ? gpSelect : gpUpdate);
            // These are odd grants, hence gpUpdate, and never part of a repeated pair: i = 5 names
            // COL_0, i = 13 COL_3.
            if (i % 8 == 5) g->Columns = {"COL_" + std::to_string(i % 5)};
            objs.AddGrant(std::move(g));
        }
        benchmark::DoNotOptimize(objs.Grants.Count());
    }
    state.counters["per_object"] = benchmark::Counter(
        grants, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AddGrants)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace
