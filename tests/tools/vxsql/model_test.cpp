// "vxsql model", run as a child process.
#include "VxsqlChild.h"

#include <gtest/gtest.h>

#include <string>

using namespace vxsqltest;

namespace {

// Runs "vxsql model" on small scripts and on a corpus, and checks the listing, the JSON and the
// DOT graph it prints, along with its messages and exit codes. A test writes its script into its
// own folder with Write, quotes the path with ShellQuoted and hands it to Exec, whose Result holds
// the exit code and both output streams. Three tests share kScript, so a change to its text or
// line layout shifts the positions that they expect.
class VxsqlModel : public VxsqlChild {};

// A small script with one dependency of each kind the tests look for: a computed column on another
// column, a trigger on its table, on a column through NEW, and on a generator.
const char* const kScript = "CREATE GENERATOR G_ID;\n"
                            "CREATE TABLE ITEMS (ID INTEGER NOT NULL, PRICE NUMERIC(15,2),\n"
                            "  TOTAL COMPUTED BY (PRICE * 2));\n"
                            "COMMENT ON TABLE ITEMS IS 'Goods';\n"
                            "CREATE TRIGGER ITEMS_BI FOR ITEMS BEFORE INSERT POSITION 5 AS\n"
                            "BEGIN\n"
                            "  NEW.ID = GEN_ID(G_ID, 1);\n"
                            "END;\n";

TEST_F(VxsqlModel, ListsObjectsWithKeyFieldsAndDependencies) {
    const Result r = Exec("model " + ShellQuoted(Write("s.sql", kScript)));
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, "generator G_ID\n"
                     "\n"
                     "table ITEMS\n"
                     "  description: Goods\n"
                     "  column ID INTEGER NOT NULL\n"
                     "  column PRICE NUMERIC(15,2)\n"
                     "  column TOTAL COMPUTED BY (PRICE * 2)\n"
                     "    -> column ITEMS.PRICE at 3:27\n"
                     "\n"
                     "trigger ITEMS_BI\n"
                     "  on ITEMS, BEFORE INSERT, type 1, position 5, active\n"
                     "  -> table ITEMS at 5:34\n"
                     "  -> column ITEMS.ID at 7:9\n"
                     "  -> generator G_ID at 7:23\n");
}

TEST_F(VxsqlModel, JsonHasTheDocumentedShape) {
    const Result r = Exec("model --json " + ShellQuoted(Write("s.sql", kScript)));
    EXPECT_EQ(r.Exit, 0) << r.Err;
    // The path is pasted into the expected JSON as it is, so it must hold no character that JSON
    // would escape.
    const std::string script = dir.File("s.sql");
    // The whole text is compared, so key order, indentation and the final newline count too. A
    // computed column has an empty type and its expression in "computed", and its dependencies
    // stay with the column, leaving the list of the table empty. The trigger source runs from AS
    // to END without the closing semicolon, and its line breaks are CR LF although the script uses
    // LF.
    const std::string expected = R"json({
  "format": "vxsql-model",
  "version": 1,
  "script": ")json" + script + R"json(",
  "serverVersion": "st_FireBird_3x",
  "sqlDialect": 3,
  "objects": [
    {
      "kind": "generator",
      "name": "G_ID",
      "description": "",
      "dependsOn": []
    },
    {
      "kind": "table",
      "name": "ITEMS",
      "description": "Goods",
      "columns": [
        {
          "name": "ID",
          "type": "INTEGER",
          "domain": "",
          "nullable": false,
          "default": "",
          "computed": "",
          "dependsOn": []
        },
        {
          "name": "PRICE",
          "type": "NUMERIC(15,2)",
          "domain": "",
          "nullable": true,
          "default": "",
          "computed": "",
          "dependsOn": []
        },
        {
          "name": "TOTAL",
          "type": "",
          "domain": "",
          "nullable": true,
          "default": "",
          "computed": "(PRICE * 2)",
          "dependsOn": [
            {
              "kind": "column",
              "name": "PRICE",
              "owner": "ITEMS",
              "ownerKind": "table",
              "field": "",
              "line": 3,
              "column": 27
            }
          ]
        }
      ],
      "externalFile": "",
      "temporary": false,
      "dependsOn": []
    },
    {
      "kind": "trigger",
      "name": "ITEMS_BI",
      "description": "",
      "table": "ITEMS",
      "active": true,
      "phase": "BEFORE",
      "events": [
        "INSERT"
      ],
      "typeCode": 1,
      "position": 5,
      "databaseEvent": "",
      "source": "AS\r\nBEGIN\r\n  NEW.ID = GEN_ID(G_ID, 1);\r\nEND",
      "dependsOn": [
        {
          "kind": "table",
          "name": "ITEMS",
          "owner": "",
          "ownerKind": "",
          "field": "",
          "line": 5,
          "column": 34
        },
        {
          "kind": "column",
          "name": "ID",
          "owner": "ITEMS",
          "ownerKind": "table",
          "field": "",
          "line": 7,
          "column": 9
        },
        {
          "kind": "generator",
          "name": "G_ID",
          "owner": "",
          "ownerKind": "",
          "field": "",
          "line": 7,
          "column": 23
        }
      ]
    }
  ],
  "messages": []
}
)json";
    EXPECT_EQ(r.Out, expected);
}

TEST_F(VxsqlModel, DotDrawsWhatObjectsUse) {
    const Result r = Exec("model --dot " + ShellQuoted(Write("s.sql", kScript)));
    EXPECT_EQ(r.Exit, 0) << r.Err;
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(r.Out.rfind("digraph model {\n", 0), 0u);
    EXPECT_NE(r.Out.find("\"table:ITEMS\" [label=\"ITEMS\", shape=box];"), std::string::npos);
    // The graph has objects as nodes, not columns: the use of ITEMS.ID becomes an edge to the
    // table with the column as its label. The edge to the generator has no label.
    EXPECT_NE(r.Out.find("\"trigger:ITEMS_BI\" -> \"table:ITEMS\" [label=\"ID\"];"),
              std::string::npos);
    EXPECT_NE(r.Out.find("\"trigger:ITEMS_BI\" -> \"generator:G_ID\";"), std::string::npos);
    // A computed column that reads its own table gives an edge from the table to itself, labelled
    // with both columns.
    EXPECT_NE(r.Out.find("\"table:ITEMS\" -> \"table:ITEMS\" [label=\"TOTAL -> PRICE\"];"),
              std::string::npos);
    EXPECT_EQ(r.Out.substr(r.Out.size() - 2), "}\n");
}

TEST_F(VxsqlModel, ExitStatusesFollowList) {
    // Errors: the model is still printed, the messages go to standard error.
    const Result bad = Exec("model " + ShellQuoted(Write("bad.sql", "CREATE GENERATOR G;\n"
                                                                    "CREATE PROCEDURE P AS\n"
                                                                    "BEGIN NEW.X = 1; END;\n")));
    // Exit code 1 means that the script was read but has errors; 2, in the checks below, means
    // that the command line or the file could not be used.
    EXPECT_EQ(bad.Exit, 1);
    EXPECT_NE(bad.Out.find("generator G\n"), std::string::npos);
    EXPECT_NE(bad.Out.find("procedure P\n"), std::string::npos);
    EXPECT_EQ(bad.Err, "error\t3\t12\tProcedure P: NEW./OLD. context variable is not into "
                       "trigger body.\n");

    // The file is never written. The calls after it give two output formats at once, an unknown
    // server version, and no script at all.
    EXPECT_EQ(Exec("model " + ShellQuoted(dir.File("missing.sql"))).Exit, 2);
    EXPECT_EQ(Exec("model --json --dot " + ShellQuoted(Write("s.sql", kScript))).Exit, 2);
    EXPECT_EQ(
        Exec("model --server-version st_Nothing " + ShellQuoted(Write("s.sql", kScript))).Exit, 2);
    EXPECT_EQ(Exec("model").Exit, 2);
    const Result help = Exec("model --help");
    EXPECT_EQ(help.Exit, 0);
    EXPECT_NE(help.Out.find("--json"), std::string::npos);
}

// The level and the first dialect: st_FireBird_3x and dialect 3 unless
// given; the older levels start at dialect 1 as the engine does.
TEST_F(VxsqlModel, ServerVersionAndDialectOptions) {
    const std::string script = ShellQuoted(Write("d.sql", "CREATE GENERATOR G;\n"));
    // Args is joined directly to the script path, so each non-empty entry ends in a space. The
    // third case leaves the dialect out and gets 1 from the older level; the fourth shows that
    // --dialect overrides that.
    const struct {
        const char* Args;
        const char* Version;
        const char* Dialect;
    } cases[] = {
        {"", "\"st_FireBird_3x\"", "3"},
        {"--dialect 1 ", "\"st_FireBird_3x\"", "1"},
        {"--server-version st_FireBird_2x ", "\"st_FireBird_2x\"", "1"},
        {"--server-version st_FireBird_2x --dialect 3 ", "\"st_FireBird_2x\"", "3"},
    };
    for (const auto& c : cases) {
        const Result r = Exec(std::string("model --json ") + c.Args + script);
        EXPECT_EQ(r.Exit, 0) << c.Args << r.Err;
        // The comma closes the value, so a longer one that merely begins the same way does not
        // match.
        EXPECT_NE(r.Out.find(std::string("\"serverVersion\": ") + c.Version + ","),
                  std::string::npos)
            << c.Args << r.Out;
        EXPECT_NE(r.Out.find(std::string("\"sqlDialect\": ") + c.Dialect + ","), std::string::npos)
            << c.Args << r.Out;
    }
    // A dialect outside the known ones is a usage error, not an error in the script.
    EXPECT_EQ(Exec("model --dialect 4 " + script).Exit, 2);
}

TEST_F(VxsqlModel, ModelsTheCorpus) {
    const std::string corpus = std::string(RENOVAL_TEST_DATA) + "/corpus/";
    struct Case {
        const char* File;
        int Exit;
        const char* Line; // a line the listing holds
    };
    // Line is looked up anywhere in the listing. Entries ending in a colon fix the line number and
    // leave the column open, and an empty Line matches any listing. The last entry has the
    // argument directly after the description, so a line for an entry point or module between them
    // would break the match.
    const Case cases[] = {
        {"fb15_examples_empddl.sql", 0, "  -> exception UNKNOWN_EMP_ID at 544:"},
        {"fb25_examples_empdml.sql", 0, ""},
        {"fb15_misc_metadata_dialect1.sql", 0, "table QLI$PROCEDURES\n"},
        {"fb25_extlib_fbudf.sql", 0, "function DOW\n"},
        // Its isql commands are passed over at the default st_FireBird_3x.
        {"fb25_msgs_msg_ddl.sql", 0, "  -> generator CHANGE_NUM at 180:"},
        // Its closing EXIT ends the script at st_FireBird_3x.
        {"qa_core_1291_win1251_db_script.sql", 0, "  -> procedure PRC_EXPSUMM_8_10 at 628:"},
        // Packages with their headers and bodies at st_FireBird_3x.
        {"fb3_routines.sql", 0, "package INVENTORY\n  description: Stock across warehouses\n"},
        // A PSQL function has no entry point nor module to show.
        {"fb3_routines.sql", 0,
         "function ROUND_QTY\n  description: Rounds a quantity\n  argument Q NUMERIC(12,3)\n"},
    };
    for (const auto& c : cases) {
        // Each format carries its own trailing space, since the path follows directly. The eight
        // cases run three times each, 24 runs in all.
        for (const char* format : {"", "--json ", "--dot "}) {
            const Result r = Exec(std::string("model ") + format + ShellQuoted(corpus + c.File));
            EXPECT_EQ(r.Exit, c.Exit) << c.File << " " << format << r.Err;
            if (*format == '\0') {
                // The data script files no objects: its listing is empty.
                EXPECT_NE(r.Out.find(c.Line), std::string::npos) << c.File;
            } else {
                // Line is text of the plain listing, so the other two formats are only required to
                // print something, even for a script without objects.
                EXPECT_FALSE(r.Out.empty()) << c.File << " " << format;
            }
        }
    }
}

// A package is one object: the routines its header and body declare, which
// of the two the script holds, and what either of them uses.
TEST_F(VxsqlModel, PackagesWithHeaderAndBody) {
    // SET TERM makes ^ the terminator, so the semicolons inside the packages do not end the CREATE
    // statements. P has a header and a body, H only a header.
    const std::string script =
        ShellQuoted(Write("p.sql", "CREATE TABLE T (A INTEGER);\n"
                                   "SET TERM ^ ;\n"
                                   "CREATE PACKAGE P AS\n"
                                   "BEGIN\n"
                                   "  FUNCTION PF (X INTEGER) RETURNS INTEGER;\n"
                                   "  PROCEDURE PP;\n"
                                   "END^\n"
                                   "CREATE PACKAGE BODY P AS\n"
                                   "BEGIN\n"
                                   "  FUNCTION PF (X INTEGER) RETURNS INTEGER AS\n"
                                   "  BEGIN RETURN (SELECT COUNT(*) FROM T) + X; END\n"
                                   "  PROCEDURE PP AS BEGIN INSERT INTO T VALUES (1); END\n"
                                   "END^\n"
                                   "CREATE PACKAGE H AS BEGIN PROCEDURE HP; END^\n"
                                   "SET TERM ; ^\n"
                                   "COMMENT ON PACKAGE P IS 'Counting';\n"));
    const Result text = Exec("model " + script);
    EXPECT_EQ(text.Exit, 0) << text.Err;
    EXPECT_EQ(text.Out, "table T\n"
                        "  column A INTEGER\n"
                        "\n"
                        "package H\n"
                        "  procedure HP\n"
                        "  header\n"
                        "\n"
                        "package P\n"
                        "  description: Counting\n"
                        "  function PF\n"
                        "  procedure PP\n"
                        "  header, body\n"
                        "  -> table T at 11:39\n");

    const Result json = Exec("model --json " + script);
    EXPECT_EQ(json.Exit, 0) << json.Err;
    // The members are searched one by one, not as a whole document. The "functions" entry includes
    // line breaks and spaces, so it depends on the indentation, and bodySource starts at BEGIN,
    // without the AS before it.
    for (const char* member :
         {"\"kind\": \"package\"", "\"functions\": [\n        \"PF\"\n      ]", "\"header\": true",
          "\"body\": true", "\"bodySource\": \"BEGIN\\r\\n  FUNCTION PF"})
        EXPECT_NE(json.Out.find(member), std::string::npos) << member << json.Out;

    const Result dot = Exec("model --dot " + script);
    EXPECT_NE(dot.Out.find("\"package:P\" -> \"table:T\""), std::string::npos) << dot.Out;
    // H uses nothing and nothing uses it, so it appears in the graph only through its own node
    // line.
    EXPECT_NE(dot.Out.find("\"package:H\" [label="), std::string::npos) << dot.Out;
}

} // namespace
