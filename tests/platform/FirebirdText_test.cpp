// Parameter markers, parameter blocks and value conversions of the
// Firebird access layer (no database needed).
#include "platform/FbClient.h"
#include "platform/FbParamBlocks.h"
#include "platform/FbParams.h"
#include "platform/FbSqlParams.h"
#include "platform/FbValue.h"

#include <gtest/gtest.h>

using namespace platform;

// Covers the steps that prepare a statement or a connection in memory. ParseSqlParams replaces
// named markers by question marks and lists their names, and FbParams::Fill turns such a list into
// entries plus a position for each marker. FbParamList holds name=value lines, which BuildDpb and
// BuildTpb encode as the byte blocks for attaching and for starting a transaction. FbValue
// converts between the types of values. Most tests are tables of input and expected output, with
// errors compared by their full text.
struct MarkerCase {
    const char* sql;
    const char* text;
    std::vector<std::string> markers;
};

TEST(FbSqlParams, MarkersOutsideLiteralsIdentifiersAndComments) {
    // Names are listed as written, one for each marker and "" for a bare one, so :X and :x both
    // appear; merging them is left to FbParams. In q'{:NOT'}' the inner quote does not end the
    // literal, only }' does, so :Y after it is still found. A literal without an end runs to the
    // end of the text and hides its marker.
    const MarkerCase cases[] = {
        {"select * from t where a = :A and b = :b_2",
         "select * from t where a = ? and b = ?",
         {"A", "b_2"}},
        {"insert into t values (:X, :x, ?)", "insert into t values (?, ?, ?)", {"X", "x", ""}},
        {"select ':NOT' from t where a = :YES", "select ':NOT' from t where a = ?", {"YES"}},
        {"select 'it''s :NOT' from t", "select 'it''s :NOT' from t", {}},
        {"select \":NOT\" from t", "select \":NOT\" from t", {}},
        {"select a -- :NOT\n, :YES from t", "select a -- :NOT\n, ? from t", {"YES"}},
        {"select /* :NOT */ :YES from t", "select /* :NOT */ ? from t", {"YES"}},
        {"select q'{:NOT'}' from t where x = :Y", "select q'{:NOT'}' from t where x = ?", {"Y"}},
        {"execute procedure P(?P0,?P1)", "execute procedure P(?,?)", {"P0", "P1"}},
        {"select a:1 from t", "select a:1 from t", {}},
        {"select 'unterminated :NOT", "select 'unterminated :NOT", {}},
        {"update t set a = :NEW$V", "update t set a = ?", {"NEW$V"}},
    };
    for (const MarkerCase& c : cases) {
        const FbParsedSql parsed = ParseSqlParams(c.sql);
        EXPECT_EQ(parsed.Text, c.text) << c.sql;
        EXPECT_EQ(parsed.Markers, c.markers) << c.sql;
    }
}

TEST(FbParams, OneEntryPerNameAndOnePerBareMarker) {
    FbParams params;
    // Each position is the index of the entry that serves the marker. "a" finds the entry of "A"
    // and gets 0, while the two bare markers get entries 2 and 3 of their own, which makes four
    // entries for five markers.
    const auto positions = params.Fill({"A", "B", "a", "", ""});
    ASSERT_EQ(params.Count(), 4u);
    EXPECT_EQ(positions, (std::vector<std::size_t>{0, 1, 0, 2, 3}));
    EXPECT_EQ(&params.ByName("b"), &params[1]);
    // Entries of bare markers cannot be reached by name, though two exist here.
    EXPECT_EQ(params.Find(""), nullptr);
    try {
        params.ByName("MISSING");
        FAIL();
    } catch (const FbError& e) {
        EXPECT_STREQ(e.what(), "Parameter \"MISSING\" not found.");
    }
}

TEST(FbParamList, NamesWithoutRegardToCase) {
    FbParamList list;
    // Spaces around the name are ignored, but the value keeps everything after the equals sign,
    // hence " WIN1251" with its space.
    list.Lines = {"user_name=SYSDBA", " LC_CTYPE = WIN1251", "nowait"};
    EXPECT_EQ(list.Value("USER_NAME"), "SYSDBA");
    EXPECT_EQ(list.Value("lc_ctype"), " WIN1251");
    EXPECT_EQ(list.Value("password"), "");
    EXPECT_TRUE(list.Has("NoWait"));
    // An existing name has its line rewritten in place, a new one is added at the end. Lines split
    // at the first equals sign, so the password "x=y" comes back whole.
    list.SetValue("LC_CTYPE", "NONE");
    list.SetValue("PASSWORD", "x=y");
    EXPECT_EQ(list.Lines, (std::vector<std::string>{"user_name=SYSDBA", "LC_CTYPE=NONE", "nowait",
                                                    "PASSWORD=x=y"}));
    EXPECT_EQ(list.Value("password"), "x=y");
}

TEST(FbParamBlocks, DatabaseParameters) {
    FbParamList list;
    list.Lines = {"USER_NAME=SYSDBA", "isc_dpb_password=pw", "lc_ctype=WIN1251",
                  "sql_role_name=", "num_buffers=75"};
    const std::string dpb = BuildDpb(list);
    // After the version byte each entry is a code, a length byte and the value. The role without a
    // value is left out, and 75 becomes four bytes, lowest first: 75 is 'K', then three zeros. The
    // isc_dpb_ prefix in a name is optional.
    const std::string expected = std::string{isc_dpb_version1} + char(isc_dpb_user_name) + '\6' +
                                 "SYSDBA" + char(isc_dpb_password) + '\2' + "pw" +
                                 char(isc_dpb_lc_ctype) + '\7' + "WIN1251" +
                                 char(isc_dpb_num_buffers) + '\4' + std::string("K\0\0\0", 4);
    EXPECT_EQ(dpb, expected);
}

TEST(FbParamBlocks, BadEntriesAreNamed) {
    // The length of a value is stored in one byte, so 255 is the limit and 256 characters are
    // refused. The flag database chooses between BuildDpb and BuildTpb.
    const struct {
        std::vector<std::string> lines;
        bool database;
        const char* message;
    } cases[] = {
        {{"user=SYSDBA"}, true, "Unknown database parameter \"user\"."},
        {{"USER 'SYSDBA'"},
         true,
         "The database parameter \"USER 'SYSDBA'\" has no value (name=value)."},
        {{"num_buffers=many"}, true, "Invalid number in the parameter \"num_buffers=many\"."},
        {{"password=" + std::string(256, 'x')},
         true,
         "The value of the parameter \"password\" is longer than 255 bytes."},
        {{"concurrency", "sometimes"}, false, "Unknown transaction parameter \"sometimes\"."},
    };
    for (const auto& c : cases) {
        FbParamList list;
        list.Lines = c.lines;
        try {
            c.database ? BuildDpb(list) : BuildTpb(list);
            ADD_FAILURE() << c.message;
        } catch (const FbError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(FbParamBlocks, TransactionWords) {
    FbParamList list;
    list.Lines = {"concurrency", "NOWAIT", "isc_tpb_write", "lock_timeout=5"};
    // Plain words add just their code; lock_timeout adds a length byte of 4 and the number 5,
    // lowest byte first.
    const std::string expected = std::string{isc_tpb_version3,
                                             isc_tpb_concurrency,
                                             isc_tpb_nowait,
                                             isc_tpb_write,
                                             isc_tpb_lock_timeout,
                                             4,
                                             5,
                                             0,
                                             0,
                                             0};
    EXPECT_EQ(BuildTpb(list), expected);
    // An empty list gives an empty block, without even the version byte.
    EXPECT_EQ(BuildTpb(FbParamList{}), "");
}

TEST(FbValue, Conversions) {
    EXPECT_EQ(FbValue::Integer(12345, 2).AsString(), "123.45");
    // The digits have to be padded with zeros up to the scale, and the sign kept although the
    // whole part is 0.
    EXPECT_EQ(FbValue::Integer(-5, 3).AsString(), "-0.005");
    // The smallest int64_t has no positive counterpart, so formatting it by negating first would
    // overflow.
    EXPECT_EQ(FbValue::Integer(INT64_MIN).AsString(), "-9223372036854775808");
    EXPECT_EQ(FbValue::Integer(12345, 2).AsInt64(), 123);
    EXPECT_EQ(FbValue::String(" 42 ").AsInteger(), 42);
    EXPECT_DOUBLE_EQ(FbValue::String("2.5").AsDouble(), 2.5);
    EXPECT_EQ(FbValue().AsString(), "");
    EXPECT_EQ(FbValue().AsInt64(), 0);
    EXPECT_THROW(FbValue::String("abc").AsInt64(), FbError);
    // 2^40 fits AsInt64 but not a 32-bit integer, and 1e30 is beyond int64_t, whose limit is about
    // 9.2e18. Both throw instead of being cut.
    EXPECT_THROW(FbValue::Integer(int64_t{1} << 40).AsInteger(), FbError);
    EXPECT_THROW(FbValue::Double(1e30).AsInt64(), FbError);
}
