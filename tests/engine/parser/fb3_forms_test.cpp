// The Firebird 3 forms that change objects in place, users and roles,
// identity columns, PSQL functions and packages: their records and what they
// leave in the structure, and the older levels reading the same text as
// before.
#include "ExParseHelper.h"

#include "engine/parser/dbcSecretText.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace engine::extest;

namespace {

using engine::test::FormCase;

// The forms at st_FireBird_3x, read by the extended parser.
void CheckForms(const std::vector<FormCase>& cases) {
    // The qualification is needed: inside this function the bare name CheckForms would find the
    // function itself and not the template of the helper.
    engine::test::CheckForms<ExParsed>(cases, st_FireBird_3x);
}

} // namespace

// Index, sequence and domain changes are filed under the object's name with saAlter, except SET
// STATISTICS, which gives saSetting. SEQUENCE and GENERATOR are two words for one object type,
// sotGenerator. The nine ALTER DOMAIN statements give nine equal records, and even the rename TO
// D2 is filed under the old name D. In the case with ALTER SEQUENCE S TO 5 the statement before it
// keeps its proper record, so an error affects only its own statement.
TEST(Fb3Forms, AlterFormsBecomeRecords) {
    CheckForms({
        {"ALTER INDEX IX INACTIVE; ALTER INDEX IX ACTIVE;",
         {{sqlDDL, "IX", saAlter, sotIndex, ""}, {sqlDDL, "IX", saAlter, sotIndex, ""}},
         {}},
        {"SET STATISTICS INDEX IX;", {{sqlDDL, "IX", saSetting, sotIndex, ""}}, {}},
        {"ALTER SEQUENCE S RESTART WITH 10; ALTER GENERATOR G RESTART; "
         "ALTER SEQUENCE S RESTART WITH -5;",
         {{sqlDDL, "S", saAlter, sotGenerator, ""},
          {sqlDDL, "G", saAlter, sotGenerator, ""},
          {sqlDDL, "S", saAlter, sotGenerator, ""}},
         {}},
        {"ALTER SEQUENCE S RESTART WITH 0 INCREMENT BY 2; ALTER SEQUENCE S TO 5;",
         {{sqlDDL, "S", saAlter, sotGenerator, ""}, test::kUnparsed},
         {"Must be: RESTART"}},
        {"CREATE SEQUENCE S START WITH 0 INCREMENT BY 1; CREATE COLLATION C FOR UTF8 FROM "
         "UNICODE CASE INSENSITIVE; DROP COLLATION C;",
         {{sqlDDL, "S", saCreate, sotGenerator, ""},
          {sqlDDL, "C", saCreate, sotCollation, ""},
          {sqlDDL, "C", saDrop, sotCollation, ""}},
         {}},
        {"ALTER DOMAIN D SET DEFAULT 0; ALTER DOMAIN D DROP DEFAULT;\n"
         "ALTER DOMAIN D SET NOT NULL; ALTER DOMAIN D DROP NOT NULL;\n"
         "ALTER DOMAIN D ADD CONSTRAINT CHECK (VALUE > 0); ALTER DOMAIN D ADD CHECK (VALUE > 1);\n"
         "ALTER DOMAIN D DROP CONSTRAINT; ALTER DOMAIN D TYPE BIGINT; ALTER DOMAIN D TO D2;",
         std::vector<Rec>(9, Rec{sqlDDL, "D", saAlter, sotDomain, ""}),
         {}},
        {"ALTER DOMAIN D SET COLLATION X;",
         {test::kUnparsed},
         {"Must be: SET DEFAULT / SET NOT NULL"}},
        {"ALTER DOMAIN D;", {test::kUnparsed}, {"Missing: ALTER DOMAIN clause"}},
    });
}

TEST(Fb3Forms, AlterFormsChangeTheStructure) {
    // One ALTER DOMAIN carries four clauses, so each of them has to be applied and not just the
    // first or the last. The default and the type start out as other values (1 and INTEGER), which
    // makes the change visible.
    ExParsed p("CREATE DOMAIN D INTEGER DEFAULT 1;\n"
               "ALTER DOMAIN D SET DEFAULT 5 SET NOT NULL ADD CHECK (VALUE > 0) TYPE BIGINT;\n"
               "CREATE SEQUENCE S; ALTER SEQUENCE S RESTART WITH 42;\n"
               "CREATE TABLE T (A INTEGER); CREATE INDEX IX ON T (A); ALTER INDEX IX INACTIVE;",
               st_FireBird_3x);
    EXPECT_TRUE(p.Errors().empty());
    // The domain keeps its type in the same TFldData that table columns use. The pointer is
    // borrowed from the domain and must not be deleted here.
    const TFldData* d = p.Objs->FindDomain("D")->TypeItem.get();
    EXPECT_EQ(d->DefaultValue, "5");
    EXPECT_FALSE(d->Nullable);
    // The stored check is the condition with its parentheses, without the word CHECK.
    EXPECT_EQ(d->CheckConstraint, "(VALUE > 0)");
    EXPECT_EQ(d->DataType, dtBIGINT);
    // RESTART WITH overwrites the start value of the sequence, which is kept as text and not as a
    // number.
    EXPECT_EQ(p.Objs->FindGenerator("S")->StartWith, "42");
    EXPECT_FALSE(p.Objs->FindIndex("IX")->Active);
}

// CREATE OR ALTER USER is filed as saAlter, and ALTER CURRENT USER gets the fixed name "CURRENT
// USER" because the statement names nobody. A GRANT is recorded under the object it is about, or
// under the role that is granted; the grantee does not appear in the record, so the five grants on
// F, P, SP, E and S are told apart by those names alone.
TEST(Fb3Forms, UsersAndRolesBecomeRecords) {
    CheckForms({
        {"CREATE USER JOHN PASSWORD 'secret' FIRSTNAME 'J' USING PLUGIN Srp;",
         {{sqlDDL, "JOHN", saCreate, sotUser, ""}},
         {}},
        {"CREATE OR ALTER USER MIKE PASSWORD '456' USING PLUGIN Srp;",
         {{sqlDDL, "MIKE", saAlter, sotUser, ""}},
         {}},
        {"ALTER USER JOHN SET PASSWORD 'x' INACTIVE; ALTER CURRENT USER SET PASSWORD 'y';",
         {{sqlDDL, "JOHN", saAlter, sotUser, ""}, {sqlDDL, "CURRENT USER", saAlter, sotUser, ""}},
         {}},
        {"DROP USER JOHN USING PLUGIN Srp;", {{sqlDDL, "JOHN", saDrop, sotUser, ""}}, {}},
        {"CREATE ROLE BOSS; ALTER ROLE RDB$ADMIN SET AUTO ADMIN MAPPING; DROP ROLE BOSS;",
         {{sqlDDL, "BOSS", saCreate, sotRole, ""},
          {sqlDDL, "RDB$ADMIN", saAlter, sotRole, ""},
          {sqlDDL, "BOSS", saDrop, sotRole, ""}},
         {}},
        {"CREATE ROLE BOSS; GRANT BOSS TO JOHN;",
         {{sqlDDL, "BOSS", saCreate, sotRole, ""}, {sqlDDL, "BOSS", saCreate, sotGrant, ""}},
         {}},
        {"GRANT EXECUTE ON FUNCTION F TO ROLE BOSS; GRANT EXECUTE ON PACKAGE P TO FUNCTION F;\n"
         "GRANT EXECUTE ON PROCEDURE SP TO PACKAGE P; GRANT USAGE ON EXCEPTION E TO PUBLIC;\n"
         "GRANT USAGE ON SEQUENCE S TO PROCEDURE SP;",
         {{sqlDDL, "F", saCreate, sotGrant, ""},
          {sqlDDL, "P", saCreate, sotGrant, ""},
          {sqlDDL, "SP", saCreate, sotGrant, ""},
          {sqlDDL, "E", saCreate, sotGrant, ""},
          {sqlDDL, "S", saCreate, sotGrant, ""}},
         {}},
    });
}

// The password reaches the server with the statement's text and nothing else.
TEST(Fb3Forms, PasswordIsNeverShown) {
    // Must be a text that occurs in none of the forms by itself, or the searches below would find
    // it without any leak.
    const std::string secret = "s3cr3t-pw";
    // Each form needs one '%' as the place for the password. The list includes a password in
    // double quotes and a statement with no separate user name before PASSWORD, where the text may
    // take another path through the parser.
    for (const char* form :
         {"CREATE USER U PASSWORD '%';", "ALTER USER U SET PASSWORD '%';",
          "CREATE OR ALTER USER U PASSWORD '%' USING PLUGIN Srp;",
          "SET SQL DIALECT 3; CREATE USER U PASSWORD \"%\";", "CREATE USER PASSWORD '%';"}) {
        std::string script = form;
        // Puts the password in place of the single character '%'. Without a '%' in the form, find
        // would return npos and replace would throw.
        script.replace(script.find('%'), 1, secret);
        ExParsed p(script, st_FireBird_3x);
        for (const auto& s : p.Statements) {
            EXPECT_EQ(s->ObjName.find(secret), std::string::npos) << script;
            EXPECT_EQ(s->Description.find(secret), std::string::npos) << script;
            // Other statements, such as SET SQL DIALECT, hold no password, so the check for the
            // mask would fail on them.
            if (s->ObjType != sotUser) continue;
            // Text() is the statement as it goes to the server, password included, so it has to
            // pass through MaskPasswords before it is shown.
            const std::string shown = MaskPasswords(s->Text());
            EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
            // Finding no password is not enough, as an empty text would pass too; the mask must
            // stand in its place. It is written in single quotes, even if the script used double
            // ones.
            EXPECT_NE(shown.find("PASSWORD '***'"), std::string::npos) << shown;
        }
        // Messages can quote parts of the script, so both the parser's own list and what was
        // reported to the helper are searched.
        for (const auto& m : p.Parser->Messages.Items)
            EXPECT_EQ(m->Text.find(secret), std::string::npos) << m->Text;
        for (const auto& r : p.Reported)
            EXPECT_EQ(r.find(secret), std::string::npos) << r;
    }
}

TEST(Fb3Forms, MaskPasswordsKeepsOtherText) {
    // Each pair is the input and the text to show. A doubled quote belongs to the literal, so
    // 'it''s' is masked as a whole. The keyword is matched in either case and across a comment,
    // which stays in place. PASSWORD inside a string literal or a line comment is no keyword, and
    // what follows it is kept. A password without quotes is replaced by a mask without quotes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"CREATE USER U PASSWORD 'it''s' FIRSTNAME 'Ann'",
         "CREATE USER U PASSWORD '***' FIRSTNAME 'Ann'"},
        {"connect 'db' user 'SYSDBA' password 'masterkey';",
         "connect 'db' user 'SYSDBA' password '***';"},
        {"ALTER USER U PASSWORD /* new */ 'x'", "ALTER USER U PASSWORD /* new */ '***'"},
        {"INSERT INTO T VALUES ('PASSWORD', 'keep')", "INSERT INTO T VALUES ('PASSWORD', 'keep')"},
        {"-- password 'x'\nSELECT 1", "-- password 'x'\nSELECT 1"},
        {"CREATE USER U PASSWORD secret", "CREATE USER U PASSWORD ***"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(MaskPasswords(in), out);
}

TEST(Fb3Forms, IdentityColumns) {
    // ID gets a start value of 10 and is later restarted with 100, while K is restarted without a
    // value. The two ALTER TABLE lines also cover the form with the word COLUMN and the one
    // without it.
    ExParsed p("CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 10) "
               "PRIMARY KEY, N VARCHAR(10));\n"
               "RECREATE TABLE R (ID BIGINT GENERATED BY DEFAULT AS IDENTITY NOT NULL);\n"
               "ALTER TABLE T ADD K INTEGER GENERATED BY DEFAULT AS IDENTITY;\n"
               "ALTER TABLE T ALTER COLUMN ID RESTART WITH 100;\n"
               "ALTER TABLE T ALTER K RESTART;",
               st_FireBird_3x);
    // front() would be invalid on an empty list, but the streamed part is evaluated only when the
    // expectation fails, and then there is at least one error.
    EXPECT_TRUE(p.Errors().empty()) << p.Errors().front();
    EXPECT_EQ(p.Records(), (std::vector<Rec>{{sqlDDL, "T", saCreate, sotTable, ""},
                                             {sqlDDL, "R", saCreate, sotTable, ""},
                                             {sqlDDL, "K", saCreate, sotColumn, "T"},
                                             {sqlDDL, "ID", saAlter, sotColumn, "T"},
                                             {sqlDDL, "K", saAlter, sotColumn, "T"}}));
    const TFldData* id = p.Objs->FindTableField("T", "ID");
    ASSERT_NE(id, nullptr);
    EXPECT_TRUE(id->Identity);
    // RESTART WITH 100 has replaced the 10 from the CREATE TABLE.
    EXPECT_EQ(id->IdentityStart, "100");
    EXPECT_EQ(id->DataType, dtINTEGER);
    EXPECT_TRUE(p.Objs->FindTableField("R", "ID")->Identity);
    // NOT NULL is still read when it follows the identity clause.
    EXPECT_FALSE(p.Objs->FindTableField("R", "ID")->Nullable);
    EXPECT_TRUE(p.Objs->FindTableField("T", "K")->Identity);
    // The flag belongs to one column and must not carry over to the next one of the same table.
    EXPECT_FALSE(p.Objs->FindTableField("T", "N")->Identity);
}

// Several of these scripts keep ";" as terminator although the bodies contain it, so each routine
// or package has to be read up to the END of its outermost BEGIN. CREATE OR ALTER is filed as
// saAlter and RECREATE as saCreate. A package and its body share a name and differ only in the
// object type. A function with a broken body becomes kUnparsed, and its error starts with the
// function's name.
TEST(Fb3Forms, FunctionsAndPackagesBecomeRecords) {
    CheckForms({
        {"CREATE FUNCTION F (A INTEGER, B VARCHAR(10) = 'x') RETURNS INTEGER AS\n"
         "DECLARE X INTEGER; BEGIN X = A; RETURN X + 1; END;",
         {{sqlDDL, "F", saCreate, sotFunction, ""}},
         {}},
        {"SET TERM ^ ;\nCREATE FUNCTION F RETURNS BOOLEAN AS BEGIN RETURN TRUE; END^\n"
         "ALTER FUNCTION F RETURNS BOOLEAN AS BEGIN RETURN F(); END^\n"
         "CREATE OR ALTER FUNCTION G RETURNS INT DETERMINISTIC AS BEGIN RETURN 1; END^\n"
         "RECREATE FUNCTION H() RETURNS INT AS BEGIN RETURN 2; END^\nSET TERM ; ^\n"
         "DROP FUNCTION F;",
         {{sqlDDL, "F", saCreate, sotFunction, ""},
          {sqlDDL, "F", saAlter, sotFunction, ""},
          {sqlDDL, "G", saAlter, sotFunction, ""},
          {sqlDDL, "H", saCreate, sotFunction, ""},
          {sqlDDL, "F", saDrop, sotFunction, ""}},
         {}},
        {"CREATE FUNCTION E (X INTEGER) RETURNS INTEGER EXTERNAL NAME 'udr!e' ENGINE UDR;",
         {{sqlDDL, "E", saCreate, sotFunction, ""}},
         {}},
        {"CREATE PACKAGE P AS BEGIN\n"
         "  PROCEDURE SP(A INT) RETURNS (B INT);\n  FUNCTION FN RETURNS INT;\nEND;\n"
         "CREATE PACKAGE BODY P AS BEGIN\n"
         "  PROCEDURE SP(A INT) RETURNS (B INT) AS BEGIN B = A; SUSPEND; END\n"
         "  FUNCTION FN RETURNS INT AS DECLARE I INT = 0; BEGIN RETURN I; END\nEND;\n"
         "CREATE OR ALTER PACKAGE Q AS BEGIN FUNCTION FN RETURNS INT; END;\n"
         "RECREATE PACKAGE BODY Q AS BEGIN FUNCTION FN RETURNS INT AS BEGIN RETURN 1; END END;\n"
         "ALTER PACKAGE Q AS BEGIN END;\n"
         "DROP PACKAGE BODY Q; DROP PACKAGE Q;",
         {{sqlDDL, "P", saCreate, sotPackage, ""},
          {sqlDDL, "P", saCreate, sotPackageBody, ""},
          {sqlDDL, "Q", saAlter, sotPackage, ""},
          {sqlDDL, "Q", saCreate, sotPackageBody, ""},
          {sqlDDL, "Q", saAlter, sotPackage, ""},
          {sqlDDL, "Q", saDrop, sotPackageBody, ""},
          {sqlDDL, "Q", saDrop, sotPackage, ""}},
         {}},
        {"CREATE FUNCTION F RETURNS INT AS BEGIN X = ; END;",
         {test::kUnparsed},
         {"Function F: Invalid factor in expression (<;>)"}},
        {"CREATE FUNCTION F RETURNS INT AS BEGIN RETURN 1; END;\n"
         "CREATE PACKAGE P AS BEGIN END;\n"
         "COMMENT ON FUNCTION F IS 'f'; COMMENT ON PACKAGE P IS 'p';",
         {{sqlDDL, "F", saCreate, sotFunction, ""},
          {sqlDDL, "P", saCreate, sotPackage, ""},
          {sqlDDL, "F", saDescription, sotFunction, ""},
          {sqlDDL, "P", saDescription, sotPackage, ""}},
         {}},
    });
}

// The Firebird 3 statements and predicates of bodies.
TEST(Fb3Forms, Fb3BodyGrammar) {
    // Here the trigger names its table after the event, as BEFORE INSERT ON T, where the scripts
    // for the older level write FOR T before it.
    CheckForms({
        {"CREATE TABLE T (ID INTEGER, B BOOLEAN);\n"
         "CREATE TRIGGER TR BEFORE INSERT ON T AS BEGIN NEW.ID = 1; END;\n"
         "CREATE PROCEDURE P AS DECLARE I INT; BEGIN\n"
         "  FOR SELECT ID FROM T AS CURSOR C DO BEGIN IF (I > 1) THEN CONTINUE; END\n"
         "  IF ((SELECT B FROM T) IS NOT TRUE) THEN I = 0;\n"
         "  IN AUTONOMOUS TRANSACTION DO INSERT INTO T (ID) VALUES (1);\n"
         "  EXECUTE STATEMENT ('SELECT 1 FROM T WHERE ID = :X') (X := :I)\n"
         "    ON EXTERNAL DATA SOURCE 'db' AS USER 'U' PASSWORD 'p' WITH AUTONOMOUS TRANSACTION\n"
         "    INTO :I;\nEND;",
         {{sqlDDL, "T", saCreate, sotTable, ""},
          {sqlDDL, "TR", saCreate, sotTrigger, ""},
          {sqlDDL, "P", saCreate, sotProcedure, ""}},
         {}},
    });
    ExParsed p("CREATE TABLE T (ID INTEGER);\n"
               "CREATE TRIGGER TR AFTER UPDATE ON T POSITION 2 AS BEGIN END;",
               st_FireBird_3x);
    // The table is taken from the ON clause behind the event, and the POSITION that follows does
    // not disturb it.
    EXPECT_EQ(p.Objs->FindTrigger("TR")->TableName, "T");
    EXPECT_EQ(Deps(p.Objs->FindTrigger("TR")), (std::vector<std::string>{"T"}));
}

// What a function or package reads is linked to it; a routine that calls a
// function or a packaged routine depends on it.
TEST(Fb3Forms, RoutineDependencies) {
    // T and F stand before the routines that use them, and the package before Q, so each name is
    // already known when a later body refers to it.
    ExParsed p("CREATE TABLE T (ID INTEGER, X INTEGER);\n"
               "CREATE FUNCTION F (A INTEGER) RETURNS INTEGER AS\n"
               "BEGIN RETURN (SELECT MAX(X) FROM T WHERE ID = :A); END;\n"
               "CREATE PACKAGE P AS BEGIN PROCEDURE SP RETURNS (ID INT); FUNCTION PF RETURNS INT; "
               "END;\n"
               "CREATE PACKAGE BODY P AS BEGIN\n"
               "  PROCEDURE SP RETURNS (ID INT) AS BEGIN FOR SELECT ID FROM T INTO :ID DO SUSPEND; "
               "END\n"
               "  FUNCTION PF RETURNS INT AS BEGIN RETURN F(1); END\nEND;\n"
               "CREATE PROCEDURE Q AS DECLARE I INT; BEGIN\n"
               "  I = F(2) + P.PF();\n  EXECUTE PROCEDURE P.SP RETURNING_VALUES :I;\n"
               "  SELECT ID FROM P.SP INTO :I;\nEND;",
               st_FireBird_3x);
    EXPECT_TRUE(p.Errors().empty()) << p.Errors().front();
    // The table comes first, then its columns in the order the query names them: X in the select
    // list, ID in the WHERE. The parameter :A is no dependency.
    EXPECT_EQ(Deps(p.Objs->FindFunction("F")), (std::vector<std::string>{"T", "T.X", "T.ID"}));
    const TPkgData* pkg = p.Objs->FindPackage("P");
    ASSERT_NE(pkg, nullptr);
    EXPECT_EQ(pkg->Functions, (std::vector<std::string>{"PF"}));
    EXPECT_EQ(pkg->Procedures, (std::vector<std::string>{"SP"}));
    // The text of the package body is kept apart from that of the header, which is in Source.
    EXPECT_NE(pkg->BodySource.find("FOR SELECT ID FROM T"), std::string::npos);
    EXPECT_NE(pkg->Source.str().find("FUNCTION PF RETURNS INT;"), std::string::npos);
    // The package collects what its routines use: T and T.ID come from SP, and F from the call in
    // PF.
    EXPECT_EQ(Deps(pkg), (std::vector<std::string>{"T", "T.ID", "F"}));
    // Q uses the package in three places, through PF once and through SP twice, yet P is listed
    // once, and under the package's name, not the routine's.
    EXPECT_EQ(Deps(p.Objs->FindProcedure("Q")), (std::vector<std::string>{"F", "P"}));
}

// The same texts at st_FireBird_2x give what that level always gave.
TEST(Fb3Forms, OlderLevelKeepsItsReading) {
    struct OldCase {
        const char* Script;
        std::vector<Rec> Records;
        // Tells only whether there is an error at all; the messages are not compared.
        bool Errors;
    };
    // At this level ALTER INDEX gives neither a record nor an error, and the clauses of ALTER
    // SEQUENCE and ALTER DOMAIN are not checked, so even FOO BAR passes. The last three statements
    // are not known and end as kUnparsed with an error.
    const std::vector<OldCase> cases = {
        {"ALTER INDEX IX INACTIVE;", {}, false},
        {"ALTER SEQUENCE S INCREMENT BY 2;", {{sqlDDL, "S", saAlter, sotGenerator, ""}}, false},
        {"ALTER DOMAIN D FOO BAR;", {{sqlDDL, "D", saAlter, sotDomain, ""}}, false},
        {"CREATE OR ALTER USER U PASSWORD 'x';", {test::kUnparsed}, true},
        {"CREATE FUNCTION F RETURNS INT AS BEGIN RETURN 1; END;", {test::kUnparsed}, true},
        {"DROP FUNCTION F;", {test::kUnparsed}, true},
    };
    for (const auto& c : cases) {
        ExParsed p(c.Script, st_FireBird_2x);
        EXPECT_EQ(p.Records(), c.Records) << c.Script;
        EXPECT_EQ(!p.Errors().empty(), c.Errors) << c.Script;
    }
    // No level is passed, so the helper's default applies.
    ExParsed identity("CREATE TABLE T (ID INTEGER GENERATED BY DEFAULT AS IDENTITY);");
    EXPECT_FALSE(identity.Errors().empty());
    // The column is filed in spite of the error, just without the identity flag.
    EXPECT_FALSE(identity.Objs->FindTableField("T", "ID")->Identity);
}
