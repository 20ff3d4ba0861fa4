/*
 * Checks the option classes and the message list by setting values, copying them and reading them
 * back. The option classes hand out references to sub-objects they own, so the copy tests compare
 * addresses as well as values. The version tests look at both the returned flag and the output
 * variable, and the message tests pin the order of entries and which queries see which kind. Each
 * test builds its own objects, so none relies on another having run.
 */
#include "engine/frame/MsgManager.h"
#include "engine/frame/dbcDBOptions.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Options, DefaultsAfterConstruction) {
    TIBServerOptions o;
    EXPECT_EQ(o.SQLServerVersion, st_FireBird_15);
    EXPECT_EQ(o.SQLDialect, 3);
    EXPECT_EQ(o.DBCharSet(), "");
    EXPECT_EQ(o.IBCompareOptions().UpdateDescriptionMode, udSysTables);
    EXPECT_TRUE(o.IBCompareOptions().UseRECONNECT);
    EXPECT_TRUE(o.IBCompareOptions().IgnoreIBEObjects);
    EXPECT_FALSE(o.IBCompareOptions().ModifySystemTables);
    EXPECT_EQ(o.DatabaseOptions().PageSize, 0);
    TConnectionOptions c;
    EXPECT_EQ(c.Protocol, ptTCP);
    EXPECT_EQ(c.Port, 0);
}

TEST(Options, DBCharSetIsStoredUpperCase) {
    TIBEngineOptions o;
    // The text reads back changed, win1251 as WIN1251, so code that compares character sets has to
    // expect capitals.
    o.SetDBCharSet("win1251");
    EXPECT_EQ(o.DBCharSet(), "WIN1251");
}

TEST(Options, AssignCopiesIntoTheTargetsOwnSubObjects) {
    // The source is of another class than the target, and Assign has to accept it. Values such as
    // dialect 1 and page size 8192 differ from the 3 and 0 expected of a new TIBServerOptions.
    TIBSQLExecOptions source;
    source.SQLServerVersion = st_FireBird_2x;
    source.SQLDialect = 1;
    source.SetDBCharSet("none");
    source.IBCompareOptions().ModifySystemTables = true;
    source.IBCompareOptions().UpdateDescriptionMode = udComment;
    source.IBCompareOptions().IgnoreIBEObjects = false;
    source.DatabaseOptions().PageSize = 8192;
    source.DatabaseOptions().DBSQLDialect = 1;

    TIBEngineOptions target;
    // Addresses are taken before Assign because references handed out earlier must still point at
    // the target's sub-objects afterwards.
    TIBCompareOptions* compareBefore = &target.IBCompareOptions();
    TIBDatabaseOptions* databaseBefore = &target.DatabaseOptions();
    target.Assign(source);

    EXPECT_EQ(&target.IBCompareOptions(), compareBefore);
    EXPECT_EQ(&target.DatabaseOptions(), databaseBefore);
    // A shared sub-object would pass the value checks below, so the addresses must differ too.
    EXPECT_NE(&target.IBCompareOptions(), &source.IBCompareOptions());
    EXPECT_EQ(target.SQLServerVersion, st_FireBird_2x);
    EXPECT_EQ(target.SQLDialect, 1);
    EXPECT_EQ(target.DBCharSet(), "NONE");
    EXPECT_TRUE(target.IBCompareOptions().ModifySystemTables);
    EXPECT_EQ(target.IBCompareOptions().UpdateDescriptionMode, udComment);
    EXPECT_FALSE(target.IBCompareOptions().IgnoreIBEObjects);
    EXPECT_EQ(target.DatabaseOptions().PageSize, 8192);
    EXPECT_EQ(target.DatabaseOptions().DBSQLDialect, 1);

    // Later changes of the source do not reach the copy.
    source.IBCompareOptions().ModifySystemTables = false;
    EXPECT_TRUE(target.IBCompareOptions().ModifySystemTables);
}

TEST(Options, SetIBCompareOptionsCopiesIntoTheOwnedObject) {
    TIBSQLExecOptions o;
    TIBCompareOptions* owned = &o.IBCompareOptions();
    TIBCompareOptions given;
    given.GenerateCOMMIT = true;
    o.SetIBCompareOptions(given);
    EXPECT_EQ(&o.IBCompareOptions(), owned);
    EXPECT_TRUE(o.IBCompareOptions().GenerateCOMMIT);
}

TEST(Options, ConnectionOptionsAssignCopiesEveryField) {
    TConnectionOptions a;
    a.DatabaseName = "127.0.0.1:/db/x.fdb";
    a.UserName = "SYSDBA";
    a.Password = "secret";
    a.RoleName = "R";
    a.Port = 3050;
    a.HostName = "h";
    a.UseWindowsAuthentication = true;
    a.ConnectionString = "cs";
    a.Protocol = ptLocal;
    a.ClientLibrary = "/lib/libfbclient.so";
    // A field added to TConnectionOptions needs its own lines here, since nothing in the test
    // notices a field it does not name.
    TConnectionOptions b;
    b.Assign(a);
    EXPECT_EQ(b.DatabaseName, a.DatabaseName);
    EXPECT_EQ(b.UserName, a.UserName);
    EXPECT_EQ(b.Password, a.Password);
    EXPECT_EQ(b.RoleName, a.RoleName);
    EXPECT_EQ(b.Port, 3050);
    EXPECT_EQ(b.HostName, "h");
    EXPECT_TRUE(b.UseWindowsAuthentication);
    EXPECT_EQ(b.ConnectionString, "cs");
    EXPECT_EQ(b.Protocol, ptLocal);
    EXPECT_EQ(b.ClientLibrary, a.ClientLibrary);
}

TEST(Options, ServerVersionNamesRoundTrip) {
    // The loop needs consecutive enumerators from st_InterBase_4x to st_FireBird_3x, each with a
    // name that converts back.
    for (int v = st_InterBase_4x; v <= st_FireBird_3x; ++v) {
        TIBSQLServerVersionType back{};
        ASSERT_TRUE(ServerVersionFromName(ServerVersionName(TIBSQLServerVersionType(v)), back));
        EXPECT_EQ(back, v);
    }
    TIBSQLServerVersionType unused{};
    EXPECT_FALSE(ServerVersionFromName("st_FireBird_30", unused));
}

// Outer blanks, letter case and a missing st_ prefix are tolerated, but the rest must match whole:
// a trailing semicolon or a space for the underscore is rejected.
TEST(Options, ServerVersionOfASetting) {
    const struct {
        const char* Text;
        bool Known;
        TIBSQLServerVersionType Version;
    } cases[] = {
        {"st_FireBird_3x", true, st_FireBird_3x},
        {" FireBird_3x ", true, st_FireBird_3x},
        {"ST_FIREBIRD_2X", true, st_FireBird_2x},
        {"interbase_75", true, st_InterBase_75},
        {"", false, st_InterBase_4x},
        {"   ", false, st_InterBase_4x},
        {"st_", false, st_InterBase_4x},
        {"Firebird 3", false, st_InterBase_4x},
        {"st_FireBird_3x;", false, st_InterBase_4x},
    };
    for (const auto& c : cases) {
        // Starts at the value the failing rows expect, so a rejected text must leave it there.
        TIBSQLServerVersionType v = st_InterBase_4x;
        EXPECT_EQ(ParseServerVersion(c.Text, v), c.Known) << "'" << c.Text << "'";
        EXPECT_EQ(v, c.Version) << "'" << c.Text << "'";
    }
}

TEST(MsgManager, KeepsOrderAndKinds) {
    TMsgManager m;
    EXPECT_FALSE(m.HasErrors());
    m.Add("first error", "s.sql", 4, 1, mkError);
    EXPECT_TRUE(m.HasErrors());
    m.Add("a warning", "s.sql", 0, 2, mkWarning);
    // The column is passed before the line, so 7 reads back as Column and 9 as Line.
    m.Add("second error", "", 7, 9, mkError);
    ASSERT_EQ(m.Count(), 3u);
    EXPECT_EQ(m[0].Text, "first error");
    EXPECT_EQ(m[1].Kind, mkWarning);
    EXPECT_EQ(m[2].Column, 7);
    EXPECT_EQ(m[2].Line, 9);
    EXPECT_TRUE(m.HasKind(mkWarning));
    m.Clear();
    EXPECT_EQ(m.Count(), 0u);
    EXPECT_FALSE(m.HasKind(mkWarning));
}

TEST(MsgManager, AppendFromCopiesEveryField) {
    TMsgManager from, to;
    to.AppendFrom(&from);
    // A null source is accepted and adds nothing, just like an empty one.
    to.AppendFrom(nullptr);
    EXPECT_EQ(to.Count(), 0u);
    from.Add("e", "src", 3, 5, mkError);
    to.Add("old", "", 0, 1, mkWarning);
    to.AppendFrom(&from);
    ASSERT_EQ(to.Count(), 2u);
    EXPECT_EQ(to[1].Text, "e");
    EXPECT_EQ(to[1].Source, "src");
    EXPECT_EQ(to[1].Column, 3);
    EXPECT_EQ(to[1].Line, 5);
    EXPECT_EQ(to[1].Kind, mkError);
    from.Clear();
    EXPECT_EQ(to[1].Text, "e");
    // Appending a list to itself doubles it, 2 to 4; a copy loop that kept re-reading the growing
    // count would not end.
    to.AppendFrom(&to);
    EXPECT_EQ(to.Count(), 4u);
}
