// Loading a script into the executor's statement list.
#include "engine/exec/dbcIBSQLExec.h"
#include "engine/model/dbcClasses.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace engine;

namespace {

// Parses text into exec without running it, so no database is needed. The silent handler is
// installed only where the test has none, which lets a test that records errors keep its own.
void Load(TIBSQLExec& exec, const std::string& text) {
    if (!exec.OnErrorMessage) exec.OnErrorMessage = [](TEngineComponent*, const std::string&) {};
    std::istringstream in(text);
    exec.LoadFromStream(in);
}

} // namespace

TEST(Loading, StatementsMessagesAndOptionsComeFromTheScript) {
    TIBSQLExec exec;
    // Starts from 3 so that the dialect 1 expected below can only come from the load itself.
    exec.IBServerOptions->SQLDialect = 3;
    Load(exec, "SET NAMES win1251;\r\n"
               "CONNECT 'srv:/data/a.fdb' USER 'u' PASSWORD 'p';\r\n"
               "CREATE TABLE T (A INTEGER);\r\n"
               "INSERT INTO T VALUES (1);\r\n"
               "SHOW T;\r\n");
    // SHOW T is one record the parser could not read.
    ASSERT_EQ(exec.Statements.size(), 5u);
    // The unread statement keeps its place in the list as sqlUnparsed, and its Line counts from 1
    // in the whole script.
    EXPECT_EQ(exec.Statements[4]->StatementType, sqlUnparsed);
    EXPECT_EQ(exec.Statements[4]->Line, 5);
    EXPECT_EQ(exec.Statements[2]->StatementType, sqlDDL);
    EXPECT_EQ(exec.Statements[3]->StatementType, sqlInsert);
    // The text is stored one entry per line and without its terminator.
    EXPECT_EQ(exec.Statements[3]->SQL, (std::vector<std::string>{"INSERT INTO T VALUES (1)"}));
    // CONNECT and SET NAMES fill the options during the load, before anything is executed. The
    // character set name comes out in upper case.
    EXPECT_EQ(exec.ConnectionOptions->DatabaseName, "srv:/data/a.fdb");
    EXPECT_EQ(exec.ConnectionOptions->UserName, "u");
    EXPECT_EQ(exec.IBServerOptions->DBCharSet(), "WIN1251");
    // Without SET SQL DIALECT the script is dialect 1, whatever was set before.
    EXPECT_EQ(exec.IBServerOptions->SQLDialect, 1);
    ASSERT_EQ(exec.Messages.Count(), 1u);
    EXPECT_EQ(exec.Messages[0].Text, "Unknown statement: <Ident>");
    EXPECT_EQ(exec.Messages[0].Line, 5);
    // A statement the parser cannot read leaves a message but does not raise ErrorCount.
    EXPECT_EQ(exec.ErrorCount, 0);

    // A second load into the same object replaces the first: two records rather than seven, and
    // the old message is gone.
    Load(exec, "SET SQL DIALECT 3;\nCREATE GENERATOR G;\n");
    EXPECT_EQ(exec.Statements.size(), 2u);
    EXPECT_TRUE(exec.Messages.Items.empty());
    EXPECT_EQ(exec.IBServerOptions->SQLDialect, 3);
}

TEST(Loading, FirstParseErrorReachesTheHandlerFromTheParser) {
    TIBSQLExec exec;
    std::vector<std::string> errors;
    std::vector<std::string> senders;
    std::vector<std::string> log;
    exec.OnErrorMessage = [&](TEngineComponent* sender, const std::string& text) {
        errors.push_back(text);
        senders.push_back(sender->ClassName());
    };
    exec.OnLogNextLine = [&](TEngineComponent*, const std::string& text) { log.push_back(text); };
    Load(exec, "CREATE GENERATOR G;\n\n\n\nSHOW X;\nSHOW Y;\nCREATE GENERATOR H;\n");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Unknown statement: <Ident>\r\nScript:  Line:5 Pos:6\r\n");
    // The sender is the parser, not the executor that owns the handler.
    EXPECT_EQ(senders[0], std::string("TIbExParser"));
    EXPECT_EQ(exec.ErrorCount, 0);
    // Both unread statements are kept beside the two generators, although only the first was
    // reported.
    EXPECT_EQ(exec.Statements.size(), 4u);
    // ASSERT stops the test here if the log is too short, before log[1] is read.
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log.front(), "Loading script...");
    EXPECT_EQ(log[1], "Parse Script: ");
    EXPECT_EQ(log.back(), "Script loaded.");
}

TEST(Loading, AddAndCreateEventsDecideWhatIsKept) {
    TIBSQLExec exec;
    int created = 0;
    // The hook puts its own object into the pointer, and the loader fills in that object. The
    // Description set here therefore survives next to the parsed ObjName.
    exec.OnStatementCreate = [&](TEngineComponent*, std::unique_ptr<TStatement>& st) {
        st = std::make_unique<TStatement>();
        st->Description = "made by the host";
        ++created;
    };
    exec.OnStatementAdd = [](TStatement* st, bool& accept) {
        // Refuses both SELECT statements, so only the generator is kept.
        accept = st->StatementType != sqlSelect;
    };
    Load(exec, "SELECT * FROM T;\nCREATE GENERATOR G;\nSELECT 1 FROM T;\n");
    // The create event comes before the decision to keep, so it also fires for the two records
    // that are refused.
    EXPECT_EQ(created, 3);
    ASSERT_EQ(exec.Statements.size(), 1u);
    EXPECT_EQ(exec.Statements[0]->ObjName, "G");
    EXPECT_EQ(exec.Statements[0]->Description, "made by the host");
    // The hook accepts sqlDDL, so this null result is not its filter at work.
    EXPECT_EQ(exec.AddStatement("", sqlDDL, "X", sotNone, saNone, ""), nullptr);
}

// The older Firebird level takes what Firebird 2.5 takes (a global temporary
// table); st_FireBird_15 does not.
TEST(Loading, ServerVersionIsHandedToTheParser) {
    // One script goes through three executors that differ only in server level, so a different
    // outcome comes from the level alone.
    const std::string script = "CREATE GLOBAL TEMPORARY TABLE T (A INTEGER);\n";
    TIBSQLExec fb15;
    fb15.IBServerOptions->SQLServerVersion = st_FireBird_15;
    Load(fb15, script);
    EXPECT_TRUE(fb15.Messages.HasErrors());
    TIBSQLExec fb2;
    fb2.IBServerOptions->SQLServerVersion = st_FireBird_2x;
    Load(fb2, script);
    EXPECT_FALSE(fb2.Messages.HasErrors());
    EXPECT_EQ(fb2.Statements.size(), 1u);
    TIBSQLExec ib7;
    ib7.IBServerOptions->SQLServerVersion = st_InterBase_7x;
    Load(ib7, script);
    EXPECT_FALSE(ib7.Messages.HasErrors());
    EXPECT_EQ(ib7.Statements.size(), 1u);
    // The load leaves the chosen level as the host set it.
    EXPECT_EQ(ib7.IBServerOptions->SQLServerVersion, st_InterBase_7x);
}

TEST(Loading, StreamIsReadFromItsPositionWithAnyLineBreak) {
    TIBSQLExec exec;
    // "garbage" and its line feed take 8 characters, so reading starts at the C of CREATE. The
    // text then mixes a lone CR, a CR LF pair and a lone LF, each of which counts as one line
    // break.
    std::istringstream in("garbage\nCREATE TABLE T\r(A INTEGER,\r\n B INTEGER)\n;");
    in.seekg(8);
    exec.LoadFromStream(in);
    ASSERT_EQ(exec.Statements.size(), 1u);
    // Leading blanks are kept, as in " B INTEGER)". The last line holds only the terminator and
    // adds no entry.
    EXPECT_EQ(exec.Statements[0]->SQL,
              (std::vector<std::string>{"CREATE TABLE T", "(A INTEGER,", " B INTEGER)"}));
    EXPECT_FALSE(exec.Messages.HasErrors());
}

TEST(Loading, DescribeStatement) {
    struct Case {
        TStmtObjType ObjType;
        TStatementAction Action;
        const char* Name;
        const char* Sub;
        const char* Text;
    };
    // A dropped column is shown as a change to its table: the table comes from Sub, the column
    // goes in brackets and the action reads alter. A setting shows its name alone, a record with
    // neither name nor action falls back to its text, and a nameless foreign key still shows its
    // action.
    const Case cases[] = {
        {sotTable, saCreate, "T", "", "T: create"},
        {sotProcedure, saAlter, "P", "", "P: alter"},
        {sotTrigger, saDrop, "TR", "", "TR: drop"},
        {sotTable, saDescription, "T", "", "T: description"},
        {sotTable, saInsert, "T", "", "T: insert"},
        {sotTable, saUpdate, "T", "", "T: update"},
        {sotTable, saDelete, "T", "", "T: delete"},
        {sotNone, saSetting, "WIN1251", "", "WIN1251"},
        {sotColumn, saDrop, "X", "T", "T (X): alter"},
        {sotNone, saNone, "", "", "SELECT *"},
        {sotForeignKey, saCreate, "", "", ": create"},
    };
    for (const auto& c : cases) {
        TStatement st;
        st.ObjType = c.ObjType;
        st.Action = c.Action;
        st.ObjName = c.Name;
        st.SubName = c.Sub;
        // Two lines of text, so that the "SELECT *" case proves only the first one is used.
        st.SetText("SELECT *\r\nFROM T");
        EXPECT_EQ(DescribeStatement(st), c.Text);
    }
}
