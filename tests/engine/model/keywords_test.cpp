/*
 * Table-driven tests of the keyword lookup and of the decision to quote a name, both of which
 * depend on the server version. Each row pairs a word with a version, so one word can appear
 * several times with different expected answers. The lookup is checked first as a yes or no per
 * version, then for the code it returns on synonyms. The quoting table combines the shape of a
 * name with the reserved words of its version.
 */
#include "engine/model/IbKeywords.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Keywords, VersionFilter) {
    struct Case {
        const char* word;
        TIBSQLServerVersionType version;
        // True when the lookup must yield a keyword code for this version.
        bool keyword;
    } cases[] = {
        {"SELECT", st_InterBase_4x, true},
        {"SELECT", st_FireBird_2x, true},
        {"GLOBAL", st_FireBird_2x, false},
        {"GLOBAL", st_InterBase_7x, true},
        {"ROLE", st_FireBird_2x, false},
        {"ROLE", st_FireBird_15, true},
        {"ROLE", st_InterBase_4x, false},
        {"BIGINT", st_FireBird_15, true},
        {"BIGINT", st_InterBase_6x, false},
        {"TYPE", st_FireBird_2x, false},
        {"DESCRIBE", st_FireBird_2x, false},
        {"DESCRIBE", st_InterBase_75, true},
        {"CACHE", st_FireBird_2x, false},
        {"CACHE", st_FireBird_1x, true},
        {"USING", st_FireBird_2x, true},
        {"USING", st_FireBird_15, false},
        {"TIME", st_InterBase_5x, false},
        {"TIME", st_InterBase_6x, true},
        {"NOSUCHWORD", st_InterBase_75, false},
        // Firebird 3: what 2.x reads, plus GTTs and BOOLEAN.
        {"USING", st_FireBird_3x, true},
        {"ROLE", st_FireBird_3x, false},
        {"GLOBAL", st_FireBird_3x, true},
        {"TEMPORARY", st_FireBird_3x, true},
        {"BOOLEAN", st_FireBird_3x, true},
        {"TYPE", st_FireBird_3x, false},
        {"PERCENT", st_FireBird_3x, false},
        {"CACHE", st_FireBird_3x, false},
    };
    for (const auto& c : cases) {
        // A code of 1 is the lookup's answer for a word that is no keyword of the given version.
        // GLOBAL on st_FireBird_2x must return 1, so the comparison is false, while on
        // st_InterBase_7x it must return some other value.
        EXPECT_EQ(IbKeywordCode(c.word, c.version) != 1, c.keyword)
            << c.word << " " << ServerVersionName(c.version);
    }
}

// Alternative spellings must return the code of the main word, so code that compares against
// kwINTEGER also accepts INT.
TEST(Keywords, SynonymsShareCodes) {
    EXPECT_EQ(IbKeywordCode("INT", st_FireBird_2x), kwINTEGER);
    EXPECT_EQ(IbKeywordCode("CHARACTER", st_FireBird_2x), kwCHAR);
    EXPECT_EQ(IbKeywordCode("DEC", st_FireBird_2x), kwDECIMAL);
    EXPECT_EQ(IbKeywordCode("ASCENDING", st_FireBird_2x), kwASC);
    EXPECT_EQ(IbKeywordCode("DESCENDING", st_FireBird_2x), kwDESC);
    EXPECT_EQ(IbKeywordCode("RDB$DB_KEY", st_FireBird_2x), kwRDB_DB_KEY);
}

// A name needs quotes either for its shape (lower case, a blank, a leading digit or underscore) or
// because the version reserves it. An empty name is reported as needing none.
TEST(Keywords, NeedsQuoting) {
    struct Case {
        const char* name;
        TIBSQLServerVersionType version;
        bool quote;
    } cases[] = {
        {"", st_FireBird_2x, false},
        {"CUSTOMER", st_FireBird_2x, false},
        {"CUST_NO$1", st_FireBird_2x, false},
        {"Customer", st_FireBird_2x, true}, // lower case
        {"1ST", st_FireBird_2x, true},      // starts with a digit
        {"_X", st_FireBird_2x, true},       // starts with an underscore
        {"A B", st_FireBird_2x, true},
        {"TABLE", st_FireBird_2x, true},   // keyword of every version
        {"GLOBAL", st_FireBird_2x, false}, // no keyword for 2.x
        {"GLOBAL", st_InterBase_7x, true},
        {"TRIM", st_FireBird_2x, true}, // extra list of 2.x
        {"TRIM", st_FireBird_15, false},
        {"RESTRICT", st_InterBase_4x, false}, // only from 5.x on
        {"RESTRICT", st_InterBase_5x, true},
        {"DAY", st_InterBase_6x, true},
        {"TRUE", st_InterBase_7x, true},
        {"TRUE", st_FireBird_15, false},
        {"SUBSTRING", st_FireBird_1x, true},
        {"ROW_COUNT", st_FireBird_15, true},
        {"WAIT", st_Yaffil_1x, false},
        {"WAIT", st_FireBird_2x, true},
        {"TRUE", st_FireBird_3x, true}, // reserved from 3 on
        {"TRUE", st_FireBird_2x, false},
        {"RETURN", st_FireBird_3x, true},
        {"BOOLEAN", st_FireBird_3x, true},
        {"TRIM", st_FireBird_3x, true},
        {"CUSTOMER", st_FireBird_3x, false},
    };
    for (const auto& c : cases) {
        // The name is printed between apostrophes so that a failing row with an empty name or an
        // inner blank can still be recognised.
        EXPECT_EQ(NeedsQuoting(c.name, c.version), c.quote)
            << "'" << c.name << "' " << ServerVersionName(c.version);
    }
}
