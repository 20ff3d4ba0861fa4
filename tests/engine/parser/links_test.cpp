// How the parser files objects and links dependencies into the structure.
#include "ParseHelper.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::test;

namespace {

// A parser over a structure holding a table T (with a column C of domain D),
// a view T (same name), a procedure P, a generator G and the domain D.
struct Linker {
    Linker()
        : P("CREATE DOMAIN D AS INTEGER;\n"
            "CREATE TABLE T (C D, E INTEGER);\n"
            "CREATE VIEW T AS SELECT 1 FROM RDB$DATABASE;\n"
            "CREATE VIEW V AS SELECT 1 FROM RDB$DATABASE;\n"
            "CREATE PROCEDURE P AS BEGIN END;\n"
            "CREATE GENERATOR G;") {}
    TObjs& Objs() { return *P.Objs; }
    TIbParser& Parser() { return *P.Parser; }
    Parsed P;
};

std::vector<std::string> Targets(const TDbObj* obj) {
    std::vector<std::string> r;
    for (const TDependObj* d : obj->DependsOn)
        r.push_back(std::to_string(d->Obj->Kind) + ":" + d->Obj->Name);
    return r;
}

} // namespace

TEST(Links, ByNameFollowsTheLookupOrderAndSkipsSystemAndSelfReferences) {
    Linker l;
    TPrcData* p = l.Objs().FindProcedure("P");
    l.Parser().LinkDepend(p, "T", {0, 1});     // the table wins over the view
    l.Parser().LinkDepend(p, "V", {0, 1});     // no table V: the view
    l.Parser().LinkDepend(p, "G", {14});       // generator
    l.Parser().LinkDepend(p, "D", {okDomain}); // domain
    l.Parser().LinkDepend(p, "P", {5});        // itself: nothing
    l.Parser().LinkDepend(p, "RDB$DATABASE", {0});
    l.Parser().LinkDepend(p, "rdb$x", {0});
    l.Parser().LinkDepend(p, "NOWHERE", {0, 1, 5});
    l.Parser().LinkDepend(p, "T", {0}); // already linked: once
    EXPECT_EQ(Targets(p), (std::vector<std::string>{"101:T", "103:V", "107:G", "100:D"}));
    l.Parser().LinkDepend(nullptr, "T", {0});
    l.Parser().LinkDepend(p, nullptr, "");
    EXPECT_EQ(p->DependsOn.Count(), 4u);
}

TEST(Links, AViewReadingATableColumnAlsoDependsOnTheColumnsDomains) {
    Linker l;
    TViwData* v = l.Objs().FindView("V");
    TTblData* t = l.Objs().FindTable("T");
    l.Parser().LinkDepend(v, t, "E");
    // The view depends on column E and on the domain of column C.
    EXPECT_EQ(Targets(v), (std::vector<std::string>{"102:E", "100:D"}));
    // A column the table lacks records nothing for it.
    l.Parser().LinkDepend(v, t, "MISSING");
    EXPECT_EQ(v->DependsOn.Count(), 2u);
}

TEST(Links, RejectedObjectsStayAliveWhenAsked) {
    Linker l;
    auto second = std::make_unique<TGnrData>(&l.Objs());
    second->SetName("G");
    TGnrData* raw = second.get();
    EXPECT_EQ(l.Parser().AddObject(std::move(second), false), nullptr);
    l.Parser().LinkDepend(raw, "T", {0}); // the pointer is still good
    EXPECT_EQ(raw->DependsOn.Count(), 1u);
    TIbParser alone(nullptr);
    auto loose = std::make_unique<TGnrData>(nullptr);
    EXPECT_EQ(alone.AddObject(std::move(loose), false), nullptr);
}
