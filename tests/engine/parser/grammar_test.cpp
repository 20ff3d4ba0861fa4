// Column, table, constraint and index grammar of the Firebird parser.
#include "ParseHelper.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::test;

namespace {

// Runs small DDL scripts through the parser and checks what comes out: the model objects in
// p.Objs, the statement records and texts, and the errors, warnings and log lines. A script is
// parsed when its Parsed is built, at the default level unless one is passed, and the checks then
// read the result. Statement order inside a script matters where a later statement alters or
// repeats what an earlier one filed. TypeCase is one row of expected type properties; members left
// out of a row are zero or empty, so an attribute set without cause is caught as well.
struct TypeCase {
    const char* Type;
    int DataType;
    int Size = 0;
    int Precision = 0;
    int Scale = 0;
    int SubType = 0;
    int SegmentSize = 0;
    const char* CharSet = "";
};

// Gives null when the domain was not filed, so a caller can assert on it before reading. The
// pointer is borrowed from the domain's TypeItem and is to be used only while p lives.
const TFldData* DomainType(const Parsed& p, const char* name = "D") {
    const TDmnData* d = p.Objs->FindDomain(name);
    return d ? d->TypeItem.get() : nullptr;
}

} // namespace

// Pins the defaults along with the written values: CHAR without a length has size 1, NUMERIC
// without arguments has precision 9 and scale 0, and BLOB without a segment size has 80. In
// BLOB(1024, 1) the first number is the segment size and the second the subtype. A word that is no
// known type, such as OTHER, still parses without an error.
TEST(Grammar, DataTypes) {
    const TypeCase cases[] = {
        {"SMALLINT", 50},
        {"INTEGER", 1},
        {"INT", 1},
        {"BIGINT", 2},
        {"FLOAT", 3},
        {"REAL", 8},
        {"DOUBLE PRECISION", 4},
        {"DATE", 17},
        {"TIME", 18},
        {"TIMESTAMP", 19},
        {"NUMERIC", 42, 0, 9, 0},
        {"NUMERIC(15)", 42, 0, 15, 0},
        {"DECIMAL(18,4)", 43, 0, 18, 4},
        {"DEC(5, 2)", 43, 0, 5, 2},
        {"CHAR", 14, 1},
        {"CHARACTER(10)", 14, 10},
        {"CHAR VARYING(5)", 13, 5},
        {"VARCHAR(20)", 13, 20},
        {"NCHAR(3)", 14, 3, 0, 0, 0, 0, "ISO8859_1"},
        {"NCHAR VARYING(3)", 13, 3, 0, 0, 0, 0, "ISO8859_1"},
        {"CSTRING(8)", 52, 8},
        {"VARCHAR(10) CHARACTER SET WIN1251", 13, 10, 0, 0, 0, 0, "WIN1251"},
        {"BLOB", 37, 0, 0, 0, 0, 80},
        {"BLOB SUB_TYPE TEXT SEGMENT SIZE 4096", 37, 0, 0, 0, 1, 4096},
        {"BLOB SUB_TYPE BINARY", 37, 0, 0, 0, 0, 80},
        {"BLOB SUB_TYPE BLR", 37, 0, 0, 0, 2, 80},
        {"BLOB SUB_TYPE -2", 37, 0, 0, 0, -2, 80},
        {"BLOB(1024, 1)", 37, 0, 0, 0, 1, 1024},
        {"OTHER", 94},
    };
    for (const auto& c : cases) {
        Parsed p(std::string("CREATE DOMAIN D AS ") + c.Type + ";");
        const TFldData* t = DomainType(p);
        // Must come before the field checks, which dereference t. A failure ends the test, so
        // later rows are not tried.
        ASSERT_NE(t, nullptr) << c.Type;
        EXPECT_TRUE(p.Errors().empty()) << c.Type;
        EXPECT_EQ(t->DataType, c.DataType) << c.Type;
        EXPECT_EQ(t->Size, c.Size) << c.Type;
        EXPECT_EQ(t->Precision, c.Precision) << c.Type;
        EXPECT_EQ(t->Scale, c.Scale) << c.Type;
        EXPECT_EQ(t->SubType, c.SubType) << c.Type;
        EXPECT_EQ(t->SegmentSize, c.SegmentSize) << c.Type;
        EXPECT_EQ(t->CharSet, c.CharSet) << c.Type;
    }
}

TEST(Grammar, DomainReferencesArraysAndVersionDependentTypes) {
    // OTHER is not declared in the script; the reference is kept by name and raises no error.
    Parsed p("CREATE DOMAIN D AS TYPE OF OTHER;\n"
             "CREATE DOMAIN A1 AS INTEGER [10];\n"
             "CREATE DOMAIN A2 AS INTEGER [1:5, 0:2];\n"
             "CREATE DOMAIN B AS BOOLEAN;");
    EXPECT_TRUE(p.Errors().empty());
    EXPECT_EQ(DomainType(p)->DataType, dtDomain);
    EXPECT_EQ(DomainType(p)->DomainName, "OTHER");
    EXPECT_TRUE(DomainType(p)->TypeOf);
    // A single number is stored as the first value of the pair with 0 as the second, so [10]
    // becomes {10, 0}. A range keeps both bounds in written order, so 1:5 becomes {1, 5}.
    EXPECT_EQ(DomainType(p, "A1")->Dimensions, (std::vector<TFldDimension>{{10, 0}}));
    EXPECT_EQ(DomainType(p, "A2")->Dimensions, (std::vector<TFldDimension>{{1, 5}, {0, 2}}));
    // BOOLEAN is no type word for this version: it names a domain.
    EXPECT_EQ(DomainType(p, "B")->DataType, dtDomain);
    // The same text gives a built-in type at this level, so the level must reach the type reader
    // and not just the statement reader.
    Parsed ib7("CREATE DOMAIN B AS BOOLEAN;", st_InterBase_7x);
    EXPECT_EQ(DomainType(ib7, "B")->DataType, dtBOOLEAN);
    Parsed yaffil("CREATE DOMAIN D AS NUM(4,1);", st_Yaffil_1x);
    EXPECT_EQ(DomainType(yaffil)->DataType, dtNUMERIC);
    EXPECT_EQ(DomainType(yaffil)->Precision, 4);
}

// Messages are compared letter for letter, so a change of wording in the parser has to be made
// here too. Only the first is checked, which leaves room for follow-up errors. A word in
// parentheses at the end of a message is the token where reading stopped.
TEST(Grammar, TypeErrors) {
    struct Case {
        const char* Script;
        const char* FirstError;
    };
    const Case cases[] = {
        {"CREATE DOMAIN D AS BLOB SUB_TYPE X;", "Unknown blob-subtype."},
        {"CREATE TABLE T (A NATIONAL CHAR(5));", "Missing: <)> (NATIONAL)"},
        {"CREATE DOMAIN D AS INTEGER DEFAULT ;", "DEFAUT <value> error..."},
        {"DECLARE EXTERNAL FUNCTION F INTEGER BY FOO RETURNS INTEGER ENTRY_POINT 'e' "
         "MODULE_NAME 'm';",
         "Must be: BY DESCRIPTOR / BY VALUE"},
    };
    for (const auto& c : cases) {
        Parsed p(c.Script);
        // Guards the [0] below, which is undefined on an empty list.
        ASSERT_FALSE(p.Errors().empty()) << c.Script;
        EXPECT_EQ(p.Errors()[0], c.FirstError) << c.Script;
    }
}

// The default is kept as source text, not evaluated or normalised: current_time (0) keeps its
// lower case and its space, and 'It''s' keeps its quotes and the doubled apostrophe.
TEST(Grammar, DefaultValuesAsWritten) {
    struct Case {
        const char* Default;
        const char* Text;
    };
    const Case cases[] = {
        {"CURRENT_TIMESTAMP(3)", "CURRENT_TIMESTAMP(3)"},
        {"CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
        {"current_time (0)", "current_time (0)"},
        {"CURRENT_DATE", "CURRENT_DATE"},
        {"-1", "-1"},
        {"+2.5", "+2.5"},
        {"_WIN1251 'abc'", "_WIN1251 'abc'"},
        {"'It''s'", "'It''s'"},
        {"NULL", "NULL"},
        {"USER", "USER"},
        {"Now", "Now"},
        {"12", "12"},
    };
    for (const auto& c : cases) {
        // NOT NULL follows every default to prove that reading stops at the right token. If the
        // default swallowed it, both the text and the Nullable check below would fail.
        Parsed p(std::string("CREATE TABLE T (A VARCHAR(20) DEFAULT ") + c.Default + " NOT NULL);");
        EXPECT_TRUE(p.Errors().empty()) << c.Default;
        const TFldData* a = p.Objs->FindTableField("T", "A");
        ASSERT_NE(a, nullptr) << c.Default;
        EXPECT_EQ(a->DefaultValue, c.Text);
        EXPECT_FALSE(a->Nullable);
    }
}

TEST(Grammar, ColumnsOfADomain) {
    Parsed p("SET NAMES WIN1251;\n"
             "CREATE DOMAIN D AS INTEGER DEFAULT 0 NOT NULL CHECK (VALUE >= (0)) COLLATE X;\n"
             "CREATE TABLE T (A D DEFAULT 0, B D DEFAULT 1,\n"
             "  C VARCHAR(10) CHARACTER SET WIN1251, E VARCHAR(10) CHARACTER SET UTF8,\n"
             "  F UNKNOWN_DOMAIN DEFAULT 0, G COMPUTED BY (A * B));");
    EXPECT_TRUE(p.Errors().empty());
    const TFldData* d = DomainType(p);
    EXPECT_EQ(d->DefaultValue, "0");
    EXPECT_FALSE(d->Nullable);
    // The outer parentheses belong to the stored text, and the inner pair around 0 shows that
    // reading runs to the matching bracket, not to the first closing one.
    EXPECT_EQ(d->CheckConstraint, "(VALUE >= (0))");
    EXPECT_EQ(d->Collation, "X");
    const TTblData* t = p.Objs->FindTable("T");
    // The indexed reads below rely on this count.
    ASSERT_EQ(t->Fields.Count(), 6u);
    EXPECT_EQ(t->Fields[0]->DefaultValue, ""); // repeats the domain's default
    // Differs from the domain's 0, so it is kept on the column.
    EXPECT_EQ(t->Fields[1]->DefaultValue, "1");
    EXPECT_EQ(t->Fields[2]->CharSet, ""); // the script's own character set
    EXPECT_EQ(t->Fields[3]->CharSet, "UTF8");
    // The domain is not in the script, so there is no default to compare with and the column keeps
    // its own 0.
    EXPECT_EQ(t->Fields[4]->DefaultValue, "0");
    EXPECT_EQ(t->Fields[5]->Source, "(A * B)");
    // A computed column declares no type, so DataType stays 0 and the expression is found in
    // Source.
    EXPECT_EQ(t->Fields[5]->DataType, 0);
    // Positions count from 0, so the sixth column has 5.
    EXPECT_EQ(t->Fields[5]->Position, 5);
    // A column is linked to its domain when the domain is filed.
    const TFldData* a = t->Fields[0];
    // Asserted first because First() is dereferenced next.
    ASSERT_EQ(a->DependsOn.Count(), 1u);
    EXPECT_EQ(a->DependsOn.First()->Obj, p.Objs->FindDomain("D"));
    // Column F names a domain that was never filed, so there is no object to link to.
    EXPECT_TRUE(t->Fields[4]->DependsOn.Empty());
}

TEST(Grammar, DomainNamedCheck) {
    // The constraint name is read but is not part of the stored check, which holds the bracketed
    // expression alone.
    Parsed p("CREATE DOMAIN D AS INTEGER CONSTRAINT C CHECK (VALUE > 0);");
    EXPECT_TRUE(p.Errors().empty());
    EXPECT_EQ(DomainType(p)->CheckConstraint, "(VALUE > 0)");
}

TEST(Grammar, CreateTableWithColumnPrimaryKey) {
    Parsed p("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20));");
    EXPECT_TRUE(p.Errors().empty());
    // The key written inside the column adds no record of its own; it shows up only in Constraints
    // and in the log.
    EXPECT_EQ(p.Records(), (std::vector<Rec>{{sqlDDL, "T", saCreate, sotTable, ""}}));
    // The recorded text leaves out the closing semicolon.
    EXPECT_EQ(p.Texts()[0], "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    const TTblData* t = p.Objs->FindTable("T");
    ASSERT_EQ(t->Fields.Count(), 2u);
    EXPECT_EQ(t->Fields[1]->Position, 1);
    ASSERT_EQ(p.Objs->Constraints.Count(), 1u);
    // The key has no name to look it up by, so it is taken as the only entry, which the count
    // above guarantees.
    const TCtrData* pk = *p.Objs->Constraints.begin();
    EXPECT_EQ(pk->ConstraintType, ctPrimaryKey);
    EXPECT_EQ(pk->TableName, "T");
    ASSERT_EQ(pk->Columns.Count(), 1u);
    EXPECT_EQ(pk->Columns[0]->Name, "ID");
    EXPECT_TRUE(p.Logged("Table: T"));
    // The log writes an inline constraint as the ALTER TABLE statement that would add it.
    EXPECT_TRUE(p.Logged("Primary key: ALTER TABLE T ADD PRIMARY KEY (ID)"));
}

TEST(Grammar, TableLevelConstraints) {
    Parsed p("CREATE TABLE K (C INTEGER NOT NULL PRIMARY KEY);\n"
             "CREATE TABLE J (\n"
             "  A INTEGER NOT NULL, B INTEGER,\n"
             "  PRIMARY KEY (A),\n"
             "  UNIQUE (B) USING DESC INDEX UQ_B,\n"
             "  FOREIGN KEY (B) REFERENCES K (C) ON DELETE CASCADE,\n"
             "  CHECK (A < B),\n"
             "  CONSTRAINT J_FK FOREIGN KEY (A) REFERENCES K,\n"
             "  CONSTRAINT J_CHK CHECK (A > 0),\n"
             "  CONSTRAINT J_UQ UNIQUE (A, B)\n"
             ");");
    EXPECT_TRUE(p.Errors().empty());
    EXPECT_EQ(p.Records(), (std::vector<Rec>{{sqlDDL, "K", saCreate, sotTable, ""},
                                             {sqlDDL, "J", saCreate, sotTable, ""}}));
    // One primary key from K and seven constraints from J: the key, two UNIQUE, two FOREIGN KEY
    // and two CHECK.
    EXPECT_EQ(p.Objs->Constraints.Count(), 8u);
    EXPECT_TRUE(p.Logged("Primary Key: ALTER TABLE J ADD PRIMARY KEY (A)"));
    // The USING clause goes on a line of its own, parted by a carriage return and line feed, so a
    // plain newline would not match.
    EXPECT_TRUE(p.Logged("Unique: ALTER TABLE J ADD UNIQUE (B)\r\nUSING DESC INDEX UQ_B"));
    EXPECT_TRUE(p.Logged(
        "Constraint: ALTER TABLE J ADD FOREIGN KEY (B) REFERENCES K (C) ON DELETE CASCADE"));
    EXPECT_TRUE(p.Logged("Constraint: ALTER TABLE J ADD CHECK(A < B)"));
    EXPECT_TRUE(
        p.Logged("Constraint: ALTER TABLE J ADD CONSTRAINT J_FK FOREIGN KEY (A) REFERENCES K"));
    EXPECT_TRUE(p.Logged("Constraint: ALTER TABLE J ADD CONSTRAINT J_CHK CHECK(A > 0)"));
    const TCtrData* fk = p.Objs->FindConstraint("J_FK");
    ASSERT_NE(fk, nullptr);
    // J_FK names no column of K; the table alone is enough to file the reference.
    EXPECT_EQ(fk->RefTableName, "K");
    // The foreign key depends on its table and on the referenced table.
    EXPECT_NE(fk->DependsOn.Find(p.Objs->FindTable("K"), ""), nullptr);
    EXPECT_NE(fk->DependsOn.Find(p.Objs->FindTable("J"), ""), nullptr);
    // After a constraint name the parser needs a constraint keyword, and FOO is none.
    Parsed bad("CREATE TABLE J (A INTEGER, CONSTRAINT C FOO (A));");
    EXPECT_EQ(bad.Errors()[0], "Missing: PRIMARY... or UNIQUE...");
}

TEST(Grammar, ColumnReferences) {
    Parsed p("CREATE TABLE M (\n"
             "  F INTEGER NOT NULL REFERENCES FAC,\n"
             "  L VARCHAR(5) CONSTRAINT L_FK REFERENCES LOC (ID) ON UPDATE CASCADE,\n"
             "  U INTEGER CONSTRAINT U_UQ UNIQUE,\n"
             "  C INTEGER CHECK (C > 0));");
    EXPECT_TRUE(p.Errors().empty());
    // Four constraints are written inside the columns, yet the statement stays one record.
    EXPECT_EQ(p.Records().size(), 1u);
    const TCtrData* l = p.Objs->FindConstraint("L_FK");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->TableName, "M");
    // LOC is never created in this script, so the referenced table is held by name and its absence
    // is no error.
    EXPECT_EQ(l->RefTableName, "LOC");
    EXPECT_EQ(l->UpdateRule, crCascade);
    EXPECT_EQ(l->Columns[0]->Name, "L");
    // One each from F, L, U and C; the NOT NULL of F is not counted as a constraint.
    EXPECT_EQ(p.Objs->Constraints.Count(), 4u);
    EXPECT_TRUE(p.Logged("Foreign key 1: ALTER TABLE M ADD FOREIGN KEY (F) REFERENCES FAC"));
    EXPECT_TRUE(p.Logged("Check: ALTER TABLE M ADD CHECK(C > 0)"));
}

TEST(Grammar, AlterTableRecords) {
    Parsed p("CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20), X INTEGER);\n"
             "ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID);\n"
             "ALTER TABLE T ADD C INTEGER DEFAULT 0;\n"
             "ALTER TABLE T ALTER COLUMN NAME TYPE VARCHAR(30);\n"
             "ALTER TABLE T ALTER NAME POSITION 1;\n"
             "ALTER TABLE T DROP X;\n"
             "ALTER TABLE T DROP CONSTRAINT PK_T;\n"
             "ALTER TABLE T ADD CHECK (ID > 0);\n"
             "ALTER TABLE T ADD UNIQUE (NAME);\n"
             "ALTER TABLE T ADD CONSTRAINT FK_T FOREIGN KEY (C) REFERENCES T (ID)\n"
             "  ON DELETE CASCADE ON UPDATE SET NULL USING DESC INDEX FK_IX;\n"
             "ALTER TABLE U ADD Z INTEGER;");
    EXPECT_TRUE(p.Errors().empty());
    // The last member names the table for column actions and for DROP CONSTRAINT, but is empty for
    // added constraints. Unnamed constraints have an empty name, the two changes to NAME stay two
    // records, and table U is accepted although the script never creates it.
    EXPECT_EQ(p.Records(), (std::vector<Rec>{{sqlDDL, "T", saCreate, sotTable, ""},
                                             {sqlDDL, "PK_T", saCreate, sotPrimaryKey, ""},
                                             {sqlDDL, "C", saCreate, sotColumn, "T"},
                                             {sqlDDL, "NAME", saAlter, sotColumn, "T"},
                                             {sqlDDL, "NAME", saAlter, sotColumn, "T"},
                                             {sqlDDL, "X", saDrop, sotColumn, "T"},
                                             {sqlDDL, "PK_T", saDrop, sotConstraintByName, "T"},
                                             {sqlDDL, "", saCreate, sotCheck, ""},
                                             {sqlDDL, "", saCreate, sotUnique, ""},
                                             {sqlDDL, "FK_T", saCreate, sotForeignKey, ""},
                                             {sqlDDL, "Z", saCreate, sotColumn, "U"}}));
    const TTblData* t = p.Objs->FindTable("T");
    // The table starts with ID, NAME and X, and C makes four. DROP leaves a record but does not
    // take the column out of the model, so C is found at index 3.
    ASSERT_EQ(t->Fields.Count(), 4u); // X stays; C was added
    EXPECT_EQ(t->Fields[3]->Name, "C");
    EXPECT_EQ(t->Fields[3]->DefaultValue, "0");
    const TCtrData* fk = p.Objs->FindConstraint("FK_T");
    ASSERT_NE(fk, nullptr);
    EXPECT_EQ(fk->DeleteRule, crCascade);
    EXPECT_EQ(fk->UpdateRule, crSetNull);
    EXPECT_TRUE(fk->DescIndex);
    EXPECT_EQ(fk->IndexName, "FK_IX");
    // The log has a fixed order of rules: ON UPDATE comes first although the script writes ON
    // DELETE first.
    EXPECT_TRUE(p.Logged("Foreign key 2: ALTER TABLE T ADD CONSTRAINT FK_T FOREIGN KEY (C) "
                         "REFERENCES T (ID) ON UPDATE SET NULL ON DELETE CASCADE\r\n"
                         "USING DESC INDEX FK_IX"));
    EXPECT_TRUE(p.Logged("Check: ALTER TABLE T ADD CHECK(ID > 0)"));
}

// An InterBase level reads one column action per ALTER TABLE (the Firebird
// levels take lists of actions).
TEST(Grammar, AlterTableWithSeveralClauses) {
    Parsed p("ALTER TABLE T ADD CONSTRAINT A1 UNIQUE (A),\n  ADD CONSTRAINT B1 UNIQUE (B);\n"
             "ALTER TABLE T ADD A INTEGER, ADD B INTEGER;",
             st_InterBase_6x);
    // A list of ADD CONSTRAINT clauses is split into one text per clause, with ALTER TABLE T
    // repeated before the second and the line break gone.
    EXPECT_EQ(p.Texts(), (std::vector<std::string>{
                             "ALTER TABLE T ADD CONSTRAINT A1 UNIQUE (A)",
                             "ALTER TABLE T ADD CONSTRAINT B1 UNIQUE (B)",
                             // The error at the "," makes the statement one
                             // record of its whole text.
                             "ALTER TABLE T ADD A INTEGER, ADD B INTEGER",
                         }));
    // The single error comes from the second statement; the comma in brackets is the token found
    // where the statement should have ended.
    EXPECT_EQ(p.Errors(), (std::vector<std::string>{"Missing: <TERM> (<,>)"}));
}

// Each row breaks off at a different depth: at the action itself, after DROP, after ON, and inside
// the rule. NO must be followed by ACTION, SET by DEFAULT or NULL, and RESTRICT is not among the
// rules read.
TEST(Grammar, AlterTableErrors) {
    struct Case {
        const char* Script;
        const char* FirstError;
    };
    const Case cases[] = {
        {"ALTER TABLE T FOO;", "Unknown symbol"},
        {"ALTER TABLE T DROP 5;", "Unknown ALTER TABLE <table-name> DROP statement"},
        {"ALTER TABLE T ADD FOREIGN KEY (A) REFERENCES U ON FOO;", "Missing: UPDATE/DELETE"},
        {"ALTER TABLE T ADD FOREIGN KEY (A) REFERENCES U ON DELETE NO WAY;", "Must be: ACTION"},
        {"ALTER TABLE T ADD FOREIGN KEY (A) REFERENCES U ON DELETE SET FOO;",
         "Missing: DEFAULT/NULL"},
        {"ALTER TABLE T ADD FOREIGN KEY (A) REFERENCES U ON DELETE RESTRICT;",
         "Unknown action into UPDATE/DELETE rule."},
    };
    for (const auto& c : cases) {
        Parsed p(c.Script);
        ASSERT_FALSE(p.Errors().empty()) << c.Script;
        EXPECT_EQ(p.Errors()[0], c.FirstError) << c.Script;
    }
}

TEST(Grammar, DuplicatePrimaryKeyIsConvertedAndNotFiled) {
    // PK_T has to be filed first, because the second key counts as a duplicate only against a key
    // the table already has.
    Parsed p("CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20) NOT NULL);\n"
             "ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID);\n"
             "ALTER TABLE T ADD CONSTRAINT PK_T2 PRIMARY KEY (NAME);");
    EXPECT_TRUE(p.Errors().empty());
    // The record keeps the kind as written, sotPrimaryKey, even though the statement is converted
    // to UNIQUE.
    EXPECT_EQ(p.Records()[2], (Rec{sqlDDL, "PK_T2", saCreate, sotPrimaryKey, ""}));
    // One duplicate gives a block of five lines: the title, the key already filed, the new key as
    // written, its UNIQUE form, and an empty line that closes the block.
    EXPECT_EQ(p.Warnings(), (std::vector<std::string>{
                                "Duplicate Primary Key, Table: T (convert to Unique)",
                                "ALTER TABLE T ADD CONSTRAINT PK_T PRIMARY KEY (ID)",
                                "ALTER TABLE T ADD CONSTRAINT PK_T2 PRIMARY KEY (NAME)",
                                "ALTER TABLE T ADD CONSTRAINT PK_T2 UNIQUE (NAME)",
                                "",
                            }));
    EXPECT_NE(p.Objs->FindConstraint("PK_T"), nullptr);
    EXPECT_EQ(p.Objs->FindConstraint("PK_T2"), nullptr);
    // The label still says primary key, while the logged statement is the converted one.
    EXPECT_TRUE(p.Logged("Primary key: ALTER TABLE T ADD CONSTRAINT PK_T2 UNIQUE (NAME)"));
}

TEST(Grammar, DuplicateForeignKeyWarns) {
    // Table T is not created here, so the duplicate is found among the filed constraints and needs
    // no table object.
    Parsed p("ALTER TABLE T ADD FOREIGN KEY (A) REFERENCES U (B);\n"
             "ALTER TABLE T ADD FOREIGN KEY (A) REFERENCES U (B);");
    EXPECT_EQ(p.Warnings(), (std::vector<std::string>{
                                "Duplicate Foreign Key:",
                                "ALTER TABLE T ADD FOREIGN KEY (A) REFERENCES U (B)",
                                "",
                            }));
    // Both statements are recorded, but only the first constraint is filed.
    EXPECT_EQ(p.Records().size(), 2u);
    EXPECT_EQ(p.Objs->Constraints.Count(), 1u);
}

TEST(Grammar, IbeObjectsAreRecordedButNotFiled) {
    // The prefix is tested on both kinds of object: first on a table and its key, then on a key
    // inside an ordinary table, which must itself still be filed.
    Parsed p("CREATE TABLE IBE$LOG (A INTEGER, CONSTRAINT IBE$PK PRIMARY KEY (A));\n"
             "CREATE TABLE LOG (A INTEGER, CONSTRAINT IBE$LOG_PK PRIMARY KEY (A));");
    EXPECT_EQ(p.Records(), (std::vector<Rec>{{sqlDDL, "IBE$LOG", saCreate, sotTable, ""},
                                             {sqlDDL, "LOG", saCreate, sotTable, ""}}));
    EXPECT_EQ(p.Objs->FindTable("IBE$LOG"), nullptr);
    EXPECT_NE(p.Objs->FindTable("LOG"), nullptr);
    EXPECT_TRUE(p.Objs->Constraints.Empty());
}

TEST(Grammar, TableOptions) {
    Parsed ext("CREATE TABLE X EXTERNAL FILE 'x.dat' (A CHAR(10));");
    EXPECT_TRUE(ext.Errors().empty());
    // The file name is stored without its quotes, unlike a column default, which keeps them.
    EXPECT_EQ(ext.Objs->FindTable("X")->ExternalFile, "x.dat");
    Parsed rows("CREATE GLOBAL TEMPORARY TABLE G (A INTEGER) ON COMMIT DELETE ROWS;",
                st_InterBase_7x);
    EXPECT_TRUE(rows.Errors().empty());
    EXPECT_EQ(rows.Objs->FindTable("G")->OnCommitAction, ocDeleteRows);
    Parsed bad("CREATE GLOBAL TEMPORARY TABLE G (A INTEGER) ON COMMIT KEEP ROWS;", st_InterBase_7x);
    EXPECT_EQ(bad.Errors(), (std::vector<std::string>{"Must be: DELETE ROWS / PRESERVE ROWS."}));
}

TEST(Grammar, CreateAndAlterIndex) {
    Parsed p("CREATE UNIQUE DESC INDEX IX ON T (A, B);\n"
             "CREATE ASCENDING INDEX IX2 ON T (A);\n"
             "CREATE INDEX IXC ON T COMPUTED BY (UPPER(A));\n"
             "ALTER INDEX IX INACTIVE;\n"
             "ALTER INDEX IX2 FOO;");
    // The successful ALTER INDEX leaves no record at this level and is seen only in the model and
    // the log. The kUnparsed entry belongs to the failed change of IX2.
    EXPECT_EQ(p.Records(), (std::vector<Rec>{{sqlDDL, "IX", saCreate, sotIndex, ""},
                                             {sqlDDL, "IX2", saCreate, sotIndex, ""},
                                             {sqlDDL, "IXC", saCreate, sotIndex, ""},
                                             kUnparsed}));
    const TIdxData* ix = p.Objs->FindIndex("IX");
    ASSERT_NE(ix, nullptr);
    EXPECT_TRUE(ix->Unique);
    EXPECT_TRUE(ix->Descending);
    // Set by the later ALTER INDEX, which changes the index already filed.
    EXPECT_FALSE(ix->Active);
    EXPECT_EQ(ix->TableName, "T");
    EXPECT_EQ(ix->Columns.Count(), 2u);
    EXPECT_FALSE(p.Objs->FindIndex("IX2")->Descending);
    // The expression keeps its outer parentheses, as a domain's check does.
    EXPECT_EQ(p.Objs->FindIndex("IXC")->Source, "(UPPER(A))");
    EXPECT_TRUE(p.Logged("Index: CREATE UNIQUE DESC INDEX IX ON T(A, B)"));
    EXPECT_TRUE(p.Logged("Index: CREATE INDEX IXC ON T COMPUTED BY(UPPER(A))"));
    // Altering an index logs its full CREATE statement, and the inactive state does not appear in
    // it.
    EXPECT_TRUE(p.Logged("Alter index: CREATE UNIQUE DESC INDEX IX ON T(A, B)"));
    EXPECT_EQ(p.Errors(),
              (std::vector<std::string>{"Must be: ACTIVE/INACTIVE (ALTER INDEX... declaration)"}));
}
