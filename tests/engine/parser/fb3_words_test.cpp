// Words of the grammar that Firebird 3 does not reserve (ACTIVE, KEY, DESC,
// EXCEPTION, IF ...) name objects, columns, parameters and variables at the
// Firebird 3 level, while the grammar still reads them as keywords where
// they have a meaning; the older levels read the same texts as before.
#include "ExParseHelper.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::extest;

namespace {

// A script valid for Firebird 3 (each was run through isql-fb), the names
// of its records in order, and the dependencies one of its objects must have.
struct WordCase {
    const char* Script;
    std::vector<std::string> Names;
    const char* Object; // "kind:NAME" (P procedure, V view, T trigger), or null
    std::vector<std::string> Deps;
};

const TDbObj* FindObject(const TObjs& objs, const std::string& kindAndName) {
    const std::string name = kindAndName.substr(2);
    switch (kindAndName[0]) {
    case 'P':
        return objs.FindProcedure(name);
    case 'V':
        return objs.FindView(name);
    case 'T':
        return objs.FindTrigger(name);
    default:
        return nullptr;
    }
}

const char* const kTables =
    "CREATE DOMAIN ACTIVE AS INTEGER;\n"
    "CREATE TABLE T (ID INTEGER, ACTIVE INTEGER, KEY INTEGER, DESC INTEGER);\n"
    "CREATE SEQUENCE STATISTICS; CREATE EXCEPTION OPTION 'x';\n";

std::string WithTables(const char* s) {
    return std::string(kTables) + s;
}

} // namespace

TEST(Fb3Words, NonReservedWordsAreNames) {
    const std::vector<std::string> head = {"ACTIVE", "T", "STATISTICS", "OPTION"};
    auto names = [&head](std::vector<std::string> tail) {
        std::vector<std::string> r = head;
        r.insert(r.end(), tail.begin(), tail.end());
        return r;
    };
    const std::vector<WordCase> cases = {
        // Names of tables, columns of a domain named by such a word, views.
        {"CREATE TABLE KEY (ID INTEGER, SOURCE ACTIVE, SORT INTEGER);",
         names({"KEY"}),
         nullptr,
         {}},
        {"CREATE VIEW DESCENDING (ID, KEY) AS SELECT ID, KEY FROM T WHERE ACTIVE = 1;",
         names({"DESCENDING"}),
         "V:DESCENDING",
         {"T", "T.ID", "T.KEY", "T.ACTIVE"}},
        {"CREATE VIEW V2 AS SELECT k.key AS sort, active FROM t k\n"
         "  WHERE k.active = 1 AND key STARTING WITH '1' AND active CONTAINING 2;",
         names({"V2"}),
         "V:V2",
         {"T", "T.KEY", "T.ACTIVE"}},
        {"CREATE VIEW V3 AS SELECT key sort, desc FROM t ORDER BY key DESC, desc;",
         names({"V3"}),
         "V:V3",
         {"T", "T.KEY", "T.DESC"}},
        // Parameters, variables and statements of a procedure body.
        {"CREATE PROCEDURE SIZE (ACTIVE INTEGER) RETURNS (KEY INTEGER) AS\n"
         "DECLARE VARIABLE EXCEPTION INTEGER;\n"
         "DECLARE VARIABLE DO INTEGER = 2;\n"
         "BEGIN\n"
         "  EXCEPTION = :ACTIVE;\n"
         "  KEY = EXCEPTION + ACTIVE + GEN_ID(STATISTICS, 1);\n"
         "  IF (KEY > 100) THEN EXCEPTION OPTION;\n"
         "  IF (KEY > 1) THEN EXIT;\n"
         "  FOR SELECT desc FROM t WHERE key = :key ORDER BY desc DESC INTO :do DO SUSPEND;\n"
         "  EXECUTE PROCEDURE SIZE (1) RETURNING_VALUES :key;\n"
         "  SUSPEND;\n"
         "END;",
         names({"SIZE"}),
         "P:SIZE",
         {"STATISTICS", "OPTION", "T", "T.DESC", "T.KEY"}},
        {"CREATE PROCEDURE P2 RETURNS (IF INTEGER) AS\n"
         "DECLARE SUSPEND INTEGER = 1; DECLARE EXIT INTEGER;\n"
         "BEGIN IF = SUSPEND; EXIT = IF; SUSPEND; END;",
         names({"P2"}),
         nullptr,
         {}},
        // A trigger named BEFORE, its header words, NEW.x of such words.
        {"CREATE TRIGGER BEFORE FOR T ACTIVE BEFORE INSERT POSITION 1 AS\n"
         "BEGIN NEW.KEY = NEW.ACTIVE + COALESCE(NEW.DESC, 0); END;",
         names({"BEFORE"}),
         "T:BEFORE",
         {"T", "T.KEY", "T.ACTIVE", "T.DESC"}},
        {"SET TERM ^ ;\n"
         "EXECUTE BLOCK RETURNS (DESC INTEGER) AS DECLARE DO INTEGER = 1;\n"
         "BEGIN FOR SELECT desc FROM t INTO :desc DO SUSPEND; END^",
         names({""}),
         nullptr,
         {}},
        // CHECK and COMPUTED BY expressions; data statements and cursors of a
        // trigger body.
        {"CREATE TABLE K2 (ACTIVE INTEGER CHECK (ACTIVE > 0), SIZE COMPUTED BY (ACTIVE + 1),\n"
         "  CONSTRAINT C1 CHECK (SIZE < 10));\n"
         "CREATE TRIGGER TAI FOR T AFTER INSERT AS\n"
         "DECLARE EXCEPTION CURSOR FOR (SELECT KEY FROM T);\n"
         "BEGIN\n"
         "  INSERT INTO K2 (ACTIVE) VALUES (NEW.ACTIVE);\n"
         "  UPDATE T SET ACTIVE = 0, DESC = NEXT VALUE FOR STATISTICS WHERE KEY = NEW.KEY;\n"
         "  DELETE FROM T K WHERE K.DESC = 1 AND SINGULAR (SELECT 1 FROM K2 WHERE ACTIVE = "
         "K.ACTIVE);\n"
         "  OPEN EXCEPTION; CLOSE EXCEPTION;\n"
         "  WHEN EXCEPTION OPTION DO EXIT;\n"
         "END;",
         names({"K2", "TAI"}),
         "T:TAI",
         {"T", "T.KEY", "K2", "K2.ACTIVE", "T.ACTIVE", "T.DESC", "STATISTICS", "OPTION"}},
        // Indices, roles, grants, comments, ALTER TABLE and DROP.
        {"CREATE INDEX SORT ON T (KEY); ALTER INDEX SORT INACTIVE; CREATE ROLE CONDITIONAL;\n"
         "GRANT SELECT ON T TO CONDITIONAL; COMMENT ON COLUMN T.ACTIVE IS 'y';\n"
         "ALTER TABLE T ADD SIZE INTEGER; ALTER TABLE T ALTER ACTIVE TYPE BIGINT;\n"
         "ALTER TABLE T DROP KEY; DROP INDEX SORT; DROP DOMAIN ACTIVE;",
         names({"SORT", "SORT", "CONDITIONAL", "T", "ACTIVE", "SIZE", "ACTIVE", "KEY", "SORT",
                "ACTIVE"}),
         nullptr,
         {}},
    };
    for (const auto& c : cases) {
        const std::string script = WithTables(c.Script);
        ExParsed p(script, st_FireBird_3x);
        EXPECT_EQ(p.Errors(), std::vector<std::string>{}) << c.Script;
        std::vector<std::string> got;
        for (const Rec& r : p.Records())
            got.push_back(r.Name);
        EXPECT_EQ(got, c.Names) << c.Script;
        if (c.Object) {
            const TDbObj* obj = FindObject(*p.Objs, c.Object);
            ASSERT_NE(obj, nullptr) << c.Object;
            EXPECT_EQ(Deps(obj), c.Deps) << c.Script;
        }
        // The older levels keep their reading: these words are keywords there.
        ExParsed old(script, st_FireBird_2x);
        EXPECT_FALSE(old.Errors().empty()) << c.Script;
    }
}

TEST(Fb3Words, NamesInTheModel) {
    ExParsed p("create domain active as integer;\n"
               "create table key (source active, sort integer, desc integer);\n"
               "create desc index desc on key (sort);\n"
               "create view v as select k.sort, desc from key k;",
               st_FireBird_3x);
    EXPECT_EQ(p.Errors(), std::vector<std::string>{});
    const TTblData* t = p.Objs->FindTable("KEY");
    ASSERT_NE(t, nullptr);
    const TFldData* source = t->FindField("SOURCE");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->DataType, dtDomain);
    EXPECT_EQ(source->DomainName, "ACTIVE");
    EXPECT_EQ(Deps(source), std::vector<std::string>{"ACTIVE"});
    EXPECT_NE(t->FindField("DESC"), nullptr);
    const TIdxData* ix = p.Objs->FindIndex("DESC");
    ASSERT_NE(ix, nullptr);
    EXPECT_TRUE(ix->Descending);
    EXPECT_EQ(Deps(p.Objs->FindView("V")),
              (std::vector<std::string>{"KEY", "KEY.SORT", "ACTIVE", "KEY.DESC"}));
}

TEST(Fb3Words, OlderLevelsReadAsBefore) {
    // The messages st_FireBird_2x gave before Firebird 3's words were read.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"CREATE TABLE T (A INTEGER); CREATE VIEW V AS SELECT A FROM T WHERE A = KEY;",
         {"View V: Invalid factor in expression (KEY)"}},
        {"CREATE PROCEDURE P AS DECLARE VARIABLE IF INTEGER; BEGIN EXIT; END;",
         {"Procedure P: Missing: <Ident> (IF)"}},
        {"CREATE DOMAIN ACTIVE AS INTEGER;", {"Missing: <Ident> (ACTIVE)"}},
    };
    for (const auto& [script, errors] : cases) {
        ExParsed p(script, st_FireBird_2x);
        EXPECT_EQ(p.Errors(), errors) << script;
    }
}
