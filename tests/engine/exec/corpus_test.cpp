// Real scripts of other projects load into the records one reads off them.
#include "engine/exec/dbcIBSQLExec.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

using namespace engine;

namespace {

// (statement type, object type, action) -> number of records
using Census = std::map<std::tuple<TStatementType, TStmtObjType, TStatementAction>, int>;

// Loads one script of the corpus folder into an executor of its own and keeps what the load left
// behind. The constructor does all the work, so the tests only read: Count groups the records by
// kind, Errors flattens the load's messages and LogCount searches the log lines. The script is
// parsed but not executed, and no connection is set, so these tests need no database.
struct Loaded {
    // The prefix goes into the same stream ahead of the file's text, so the parser takes it for
    // the script's own first lines. It can thus set the dialect for all that follows.
    explicit Loaded(const std::string& file, const std::string& prefix = "") {
        // Binary mode keeps line ends and non-ASCII bytes as they are in the file, also on
        // Windows.
        std::ifstream in(std::string(RENOVAL_TEST_DATA) + "/corpus/" + file, std::ios::binary);
        // gtest's ASSERT macros return from the function and cannot be used in a constructor,
        // hence EXPECT with the file's name.
        EXPECT_TRUE(in) << file;
        std::stringstream text;
        text << prefix << in.rdbuf();
        // Errors are read from Exec.Messages after the load, so this handler has nothing to do.
        // Both handlers have to be set before LoadFromStream, which already reports through them.
        Exec.OnErrorMessage = [](TEngineComponent*, const std::string&) {};
        // The handler holds this object's address, so a Loaded must stay where it was built; a
        // copy's handler would still write to the first one's Log.
        Exec.OnLogNextLine = [this](TEngineComponent*, const std::string& t) { Log.push_back(t); };
        Exec.LoadFromStream(text);
    }
    Census Count() const {
        Census c;
        for (const auto& s : Exec.Statements)
            ++c[{s->StatementType, s->ObjType, s->Action}];
        return c;
    }
    std::vector<std::pair<int, std::string>> Errors() const {
        std::vector<std::pair<int, std::string>> r;
        for (const auto& m : Exec.Messages.Items)
            r.emplace_back(m->Line, m->Text);
        return r;
    }
    int LogCount(const std::string& prefix) const {
        int n = 0;
        // rfind from position 0 can match only at the very start, which makes this a prefix test;
        // the comparison adds 1 or 0.
        for (const auto& l : Log)
            n += l.rfind(prefix, 0) == 0;
        return n;
    }
    TIBSQLExec Exec;
    std::vector<std::string> Log;
};

} // namespace

TEST(Corpus, EmployeeSchema) {
    Loaded s("fb15_examples_empddl.sql");
    EXPECT_TRUE(s.Errors().empty());
    EXPECT_EQ(s.Exec.Statements.size(), 61u);
    // The counts add up to the 61 records above, so each record is accounted for.
    EXPECT_EQ(s.Count(), (Census{{{sqlDDL, sotDomain, saCreate}, 15},
                                 {{sqlDDL, sotGenerator, saCreate}, 2},
                                 {{sqlDDL, sotGenerator, saAlter}, 1},
                                 {{sqlDDL, sotTable, saCreate}, 10},
                                 {{sqlDDL, sotIndex, saCreate}, 12},
                                 {{sqlDDL, sotView, saCreate}, 1},
                                 {{sqlDDL, sotTrigger, saCreate}, 4},
                                 {{sqlDDL, sotForeignKey, saCreate}, 1},
                                 {{sqlDDL, sotProcedure, saCreate}, 10},
                                 {{sqlDDL, sotException, saCreate}, 5}}));
    // Grants have no entry in the census; the log is where the load shows them.
    EXPECT_EQ(s.LogCount("Grant: "), 21);
    // The procedure bodies end at the two-character terminator.
    const TStatement& last = *s.Exec.Statements.back();
    // The object's name is in upper case although the script writes it small, while the SQL lines
    // keep the script's spelling, trailing blank and indentation.
    EXPECT_EQ(last.ObjName, "ALL_LANGS");
    EXPECT_EQ(last.SQL.front(), "CREATE PROCEDURE all_langs RETURNS ");
    EXPECT_EQ(last.SQL.back(), "    END");
}

TEST(Corpus, EmployeeData) {
    Loaded s("fb25_examples_empdml.sql");
    EXPECT_TRUE(s.Errors().empty());
    EXPECT_EQ(s.Count(), (Census{{{sqlInsert, sotTable, saInsert}, 214},
                                 {{sqlUpdate, sotTable, saUpdate}, 29},
                                 {{sqlDDL, sotGenerator, saAlter}, 2}}));
}

TEST(Corpus, DialectOneMetadata) {
    Loaded s("fb15_misc_metadata_dialect1.sql");
    EXPECT_TRUE(s.Errors().empty());
    EXPECT_EQ(s.Count(), (Census{{{sqlSetDialect, sotNone, saSetting}, 1},
                                 {{sqlCreateDatabase, sotNone, saSetting}, 1},
                                 {{sqlDDL, sotDomain, saCreate}, 5},
                                 {{sqlDDL, sotTable, saCreate}, 2},
                                 {{sqlDDL, sotIndex, saCreate}, 2}}));
    // Loading alone fills these options from the script's settings; nothing has been run.
    EXPECT_EQ(s.Exec.IBServerOptions->SQLDialect, 1);
    EXPECT_EQ(s.Exec.IBServerOptions->DatabaseOptions().PageSize, 1024);
    EXPECT_EQ(s.Exec.ConnectionOptions->DatabaseName, "metadata.fdb");
}

TEST(Corpus, ExternalFunctions) {
    Loaded s("fb25_extlib_fbudf.sql");
    EXPECT_TRUE(s.Errors().empty());
    EXPECT_EQ(s.Count(), (Census{{{sqlSetDialect, sotNone, saSetting}, 1},
                                 {{sqlDDL, sotFunction, saCreate}, 29}}));
    EXPECT_EQ(s.Exec.IBServerOptions->SQLDialect, 3);
}

TEST(Corpus, MessageDatabase) {
    // The base for both loads below, 52 records in all; each load changes its copy only where the
    // dialect makes a difference.
    const Census expected{
        {{sqlDDL, sotGenerator, saCreate}, 1}, {{sqlDDL, sotDomain, saCreate}, 34},
        {{sqlDDL, sotTable, saCreate}, 9},     {{sqlDDL, sotIndex, saCreate}, 1},
        {{sqlDDL, sotTrigger, saCreate}, 6},   {{sqlDDL, sotProcedure, saCreate}, 1}};
    // As isql reads it: in dialect 3.
    Loaded three("fb25_msgs_msg_ddl.sql", "SET SQL DIALECT 3;\n");
    EXPECT_TRUE(three.Errors().empty());
    Census withDialect = expected;
    // The prefixed SET SQL DIALECT is a record itself.
    withDialect[{sqlSetDialect, sotNone, saSetting}] = 1;
    EXPECT_EQ(three.Count(), withDialect);
    EXPECT_EQ(three.LogCount("Grant: "), 9);

    // As written: dialect 1, where its double-quoted column names are strings:
    // the statements that use them are one unread record each.
    Loaded one("fb25_msgs_msg_ddl.sql");
    // The total stays 52: four tables, the one index and two triggers move to the seven unread
    // records. The index entry is erased, not set to 0, because a zero entry would make the maps
    // differ.
    Census unread = expected;
    unread[{sqlDDL, sotTable, saCreate}] = 5;
    unread.erase({sqlDDL, sotIndex, saCreate});
    unread[{sqlDDL, sotTrigger, saCreate}] = 4;
    unread[{sqlUnparsed, sotNone, saNone}] = 7;
    EXPECT_EQ(one.Count(), unread);
    const auto errors = one.Errors();
    // The next check reads errors[0], so an empty list has to end the test here.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], (std::pair<int, std::string>{77, "Missing: <Ident> (<String value>)"}));
    // (the two in trigger bodies carry the trigger's name in front)
    for (const auto& [line, text] : errors)
        EXPECT_TRUE(line == 146 || text.find("Missing: <Ident>") != std::string::npos)
            << line << text;
}

TEST(Corpus, Win1251ScriptWithIsqlCommands) {
    Loaded s("qa_core_1291_win1251_db_script.sql");
    EXPECT_EQ(s.Count(), (Census{{{sqlSetDialect, sotNone, saSetting}, 1},
                                 {{sqlSetNames, sotNone, saSetting}, 1},
                                 {{sqlCreateDatabase, sotNone, saSetting}, 1},
                                 {{sqlDDL, sotDomain, saCreate}, 3},
                                 {{sqlDDL, sotTable, saCreate}, 6},
                                 {{sqlDDL, sotProcedure, saCreate}, 3},
                                 {{sqlUnparsed, sotNone, saNone}, 2}}));
    EXPECT_EQ(s.Exec.IBServerOptions->SQLDialect, 3);
    EXPECT_EQ(s.Exec.IBServerOptions->DBCharSet(), "WIN1251");
    // The name stays as the script writes it; the load puts nothing in its place.
    EXPECT_EQ(s.Exec.ConnectionOptions->DatabaseName, "%s");
    // SHOW PROCEDURE PRC_EXPSUMM_8; and EXIT; are isql's own commands, one
    // unread record each at this level.
    const auto errors = s.Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), (std::pair<int, std::string>{643, "Unknown statement: <Ident>"}));
    EXPECT_EQ(errors.back(),
              (std::pair<int, std::string>{645, "Missing/unknown: DDL-statement: EXIT"}));
    // One unread statement may report more than one error, so the lines are checked and not the
    // number of messages.
    for (const auto& e : errors)
        EXPECT_TRUE(e.first == 643 || e.first == 645) << e.second;
}
