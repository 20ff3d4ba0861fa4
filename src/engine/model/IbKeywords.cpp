/*
 * Decides which words the grammar treats as keywords at a given server version and which
 * identifiers have to be quoted there. One table pairs each word with a token code and a bit mask
 * of versions; a sorted index of pointers into it, built on first use, serves the lookups. The
 * quoting test goes from the cheap check of the characters to the keyword lookup and then to
 * per-version lists of additional words. Firebird 3 has no bit in the masks and is derived from
 * the st_FireBird_2x bit instead. Lookups compare exact bytes, so callers pass words in upper
 * case.
 */
#include "engine/model/IbKeywords.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace engine {

namespace {

// Turns a version into its mask bit, the enum value being the bit number: st_InterBase_4x gives
// 0x001, st_FireBird_2x gives 1 << 7 = 0x080 and st_InterBase_75 gives 0x100. Sixteen bits leave
// room for enum values up to 15; a larger one would be cut off to 0 by the conversion.
constexpr std::uint16_t V(TIBSQLServerVersionType v) {
    return std::uint16_t(1u << v);
}
// Bits 0 to 8, that is st_InterBase_4x up to st_InterBase_75. The bit of st_FireBird_3x would be
// 0x200 and is not part of it, so testing a mask directly against V(st_FireBird_3x) fails even for
// words such as TABLE. IsKeywordFor has a branch of its own for that version.
constexpr std::uint16_t kAllVersions = 0x1FF;

// Each row holds the word, its token code and the versions that know it. The order of rows has no
// effect on lookups, which go through SortedEntries, but IbKeywordTable hands the rows out in this
// order. Words must stay distinct, because a lookup returns a single row and the sort does not fix
// the order of equal words. Two spellings of one token are two rows with the same code, as INT and
// INTEGER are; STARTING and STARTS have different codes. A new row also needs the count in the
// static_assert below raised.
constexpr TIbKeywordEntry kTable[] = {
    {"AT", kwAT, kAllVersions},
    {"NATIONAL", kwNATIONAL, kAllVersions},
    {"NCHAR", kwNCHAR, kAllVersions},
    {"PAGE_SIZE", kwPAGE_SIZE, kAllVersions},
    {"CONDITIONAL", kwCONDITIONAL, kAllVersions},
    {"CURSOR", kwCURSOR, kAllVersions},
    {"VARYING", kwVARYING, kAllVersions},
    {"FILTER", kwFILTER, kAllVersions},
    {"AUTO", kwAUTO, kAllVersions},
    {"DATABASE", kwDATABASE, kAllVersions},
    {"USER", kwUSER, kAllVersions},
    {"PASSWORD", kwPASSWORD, kAllVersions},
    {"CREATE", kwCREATE, kAllVersions},
    {"ALTER", kwALTER, kAllVersions},
    {"PRIMARY", kwPRIMARY, kAllVersions},
    {"FOREIGN", kwFOREIGN, kAllVersions},
    {"KEY", kwKEY, kAllVersions},
    {"TABLE", kwTABLE, kAllVersions},
    {"NOT", kwNOT, kAllVersions},
    {"NULL", kwNULL, kAllVersions},
    {"DEFAULT", kwDEFAULT, kAllVersions},
    {"INTEGER", kwINTEGER, kAllVersions},
    {"INT", kwINTEGER, kAllVersions},
    {"FLOAT", kwFLOAT, kAllVersions},
    {"DOUBLE", kwDOUBLE, kAllVersions},
    {"PRECISION", kwPRECISION, kAllVersions},
    {"SMALLINT", kwSMALLINT, kAllVersions},
    {"CHAR", kwCHAR, kAllVersions},
    {"CHARACTER", kwCHAR, kAllVersions},
    {"CSTRING", kwCSTRING, kAllVersions},
    {"VARCHAR", kwVARCHAR, kAllVersions},
    {"DATE", kwDATE, kAllVersions},
    {"REAL", kwREAL, kAllVersions},
    {"DECIMAL", kwDECIMAL, kAllVersions},
    {"DEC", kwDECIMAL, kAllVersions},
    {"NUMERIC", kwNUMERIC, kAllVersions},
    {"BLOB", kwBLOB, kAllVersions},
    {"SUB_TYPE", kwSUB_TYPE, kAllVersions},
    {"SEGMENT", kwSEGMENT, kAllVersions},
    {"SET", kwSET, kAllVersions},
    {"NAMES", kwNAMES, kAllVersions},
    {"SIZE", kwSIZE, kAllVersions},
    {"COLLATE", kwCOLLATE, kAllVersions},
    {"UNIQUE", kwUNIQUE, kAllVersions},
    {"ADD", kwADD, kAllVersions},
    {"DROP", kwDROP, kAllVersions},
    {"CONSTRAINT", kwCONSTRAINT, kAllVersions},
    {"DECLARE", kwDECLARE, kAllVersions},
    {"EXTERNAL", kwEXTERNAL, kAllVersions},
    {"FUNCTION", kwFUNCTION, kAllVersions},
    {"RETURNS", kwRETURNS, kAllVersions},
    {"ENTRY_POINT", kwENTRY_POINT, kAllVersions},
    {"MODULE_NAME", kwMODULE_NAME, kAllVersions},
    {"INDEX", kwINDEX, kAllVersions},
    {"ASC", kwASC, kAllVersions},
    {"ASCENDING", kwASC, kAllVersions},
    {"DESC", kwDESC, kAllVersions},
    {"DESCENDING", kwDESC, kAllVersions},
    {"ON", kwON, kAllVersions},
    {"GENERATOR", kwGENERATOR, kAllVersions},
    {"TO", kwTO, kAllVersions},
    {"EXCEPTION", kwEXCEPTION, kAllVersions},
    {"COMMIT", kwCOMMIT, kAllVersions},
    {"WORK", kwWORK, kAllVersions},
    {"PROCEDURE", kwPROCEDURE, kAllVersions},
    {"TRIGGER", kwTRIGGER, kAllVersions},
    {"REFERENCES", kwREFERENCES, kAllVersions},
    {"DOMAIN", kwDOMAIN, kAllVersions},
    {"AS", kwAS, kAllVersions},
    {"BY", kwBY, kAllVersions},
    {"VALUE", kwVALUE, kAllVersions},
    {"INSERT", kwINSERT, kAllVersions},
    {"UPDATE", kwUPDATE, kAllVersions},
    {"DELETE", kwDELETE, kAllVersions},
    {"NO", kwNO, kAllVersions},
    {"VIEW", kwVIEW, kAllVersions},
    {"CHECK", kwCHECK, kAllVersions},
    {"GRANT", kwGRANT, kAllVersions},
    {"FOR", kwFOR, kAllVersions},
    {"BEFORE", kwBEFORE, kAllVersions},
    {"AFTER", kwAFTER, kAllVersions},
    {"POSITION", kwPOSITION, kAllVersions},
    {"ACTIVE", kwACTIVE, kAllVersions},
    {"INACTIVE", kwINACTIVE, kAllVersions},
    {"COMPUTED", kwCOMPUTED, kAllVersions},
    {"PARAMETER", kwPARAMETER, kAllVersions},
    {"OR", kwOR, kAllVersions},
    {"AND", kwAND, kAllVersions},
    {"SELECT", kwSELECT, kAllVersions},
    {"ALL", kwALL, kAllVersions},
    {"PRIVILEGES", kwPRIVILEGES, kAllVersions},
    {"WITH", kwWITH, kAllVersions},
    {"OPTION", kwOPTION, kAllVersions},
    {"REVOKE", kwREVOKE, kAllVersions},
    {"EXECUTE", kwEXECUTE, kAllVersions},
    {"FILE", kwFILE, kAllVersions},
    {"VARIABLE", kwVARIABLE, kAllVersions},
    {"BEGIN", kwBEGIN, kAllVersions},
    {"END", kwEND, kAllVersions},
    {"IF", kwIF, kAllVersions},
    {"WHILE", kwWHILE, kAllVersions},
    {"WHEN", kwWHEN, kAllVersions},
    {"EXIT", kwEXIT, kAllVersions},
    {"POST_EVENT", kwPOST_EVENT, kAllVersions},
    {"SUSPEND", kwSUSPEND, kAllVersions},
    {"GEN_ID", kwGEN_ID, kAllVersions},
    {"AVG", kwAVG, kAllVersions},
    {"CAST", kwCAST, kAllVersions},
    {"COUNT", kwCOUNT, kAllVersions},
    {"MAX", kwMAX, kAllVersions},
    {"MIN", kwMIN, kAllVersions},
    {"SUM", kwSUM, kAllVersions},
    {"UPPER", kwUPPER, kAllVersions},
    {"THEN", kwTHEN, kAllVersions},
    {"ELSE", kwELSE, kAllVersions},
    {"IS", kwIS, kAllVersions},
    {"IN", kwIN, kAllVersions},
    {"GDSCODE", kwGDSCODE, kAllVersions},
    {"SQLCODE", kwSQLCODE, kAllVersions},
    {"GROUP", kwGROUP, kAllVersions},
    {"ORDER", kwORDER, kAllVersions},
    {"ANY", kwANY, kAllVersions},
    {"DO", kwDO, kAllVersions},
    {"INTO", kwINTO, kAllVersions},
    {"FROM", kwFROM, kAllVersions},
    {"DISTINCT", kwDISTINCT, kAllVersions},
    {"INNER", kwINNER, kAllVersions},
    {"OUTER", kwOUTER, kAllVersions},
    {"LEFT", kwLEFT, kAllVersions},
    {"RIGHT", kwRIGHT, kAllVersions},
    {"FULL", kwFULL, kAllVersions},
    {"JOIN", kwJOIN, kAllVersions},
    {"WHERE", kwWHERE, kAllVersions},
    {"HAVING", kwHAVING, kAllVersions},
    {"UNION", kwUNION, kAllVersions},
    {"LIKE", kwLIKE, kAllVersions},
    {"PLAN", kwPLAN, kAllVersions},
    {"OF", kwOF, kAllVersions},
    {"RDB$DB_KEY", kwRDB_DB_KEY, kAllVersions},
    {"EXISTS", kwEXISTS, kAllVersions},
    {"BETWEEN", kwBETWEEN, kAllVersions},
    {"STARTING", kwSTARTING, kAllVersions},
    {"STARTS", kwSTARTS, kAllVersions},
    {"VALUES", kwVALUES, kAllVersions},
    {"RETURNING_VALUES", kwRETURNING_VALUES, kAllVersions},
    {"SORT", kwSORT, kAllVersions},
    {"MERGE", kwMERGE, kAllVersions},
    {"NATURAL", kwNATURAL, kAllVersions},
    {"SOME", kwSOME, kAllVersions},
    {"SINGULAR", kwSINGULAR, kAllVersions},
    {"CURRENT", kwCURRENT, kAllVersions},
    {"CONTAINING", kwCONTAINING, kAllVersions},
    {"ESCAPE", kwESCAPE, kAllVersions},
    {"STATISTICS", kwSTATISTICS, kAllVersions},
    {"CHECK_POINT_LENGTH", kwCHECK_POINT_LENGTH,
     V(st_InterBase_4x) | V(st_InterBase_5x) | V(st_InterBase_6x) | V(st_FireBird_1x) |
         V(st_Yaffil_1x) | V(st_FireBird_15) | V(st_InterBase_7x) | V(st_InterBase_75)},
    {"CACHE", kwCACHE,
     V(st_InterBase_4x) | V(st_InterBase_5x) | V(st_InterBase_6x) | V(st_FireBird_1x) |
         V(st_Yaffil_1x) | V(st_FireBird_15) | V(st_InterBase_7x) | V(st_InterBase_75)},
    {"COLUMN", kwCOLUMN,
     V(st_InterBase_6x) | V(st_FireBird_1x) | V(st_FireBird_15) | V(st_InterBase_7x) |
         V(st_FireBird_2x) | V(st_InterBase_75)},
    {"CURRENT_TIME", kwCURRENT_TIME,
     V(st_InterBase_6x) | V(st_FireBird_1x) | V(st_FireBird_15) | V(st_InterBase_7x) |
         V(st_FireBird_2x) | V(st_InterBase_75)},
    {"CURRENT_DATE", kwCURRENT_DATE,
     V(st_InterBase_6x) | V(st_FireBird_1x) | V(st_FireBird_15) | V(st_InterBase_7x) |
         V(st_FireBird_2x) | V(st_InterBase_75)},
    {"CURRENT_TIMESTAMP", kwCURRENT_TIMESTAMP,
     V(st_InterBase_6x) | V(st_FireBird_1x) | V(st_FireBird_15) | V(st_InterBase_7x) |
         V(st_FireBird_2x) | V(st_InterBase_75)},
    {"EXTRACT", kwEXTRACT,
     V(st_InterBase_6x) | V(st_FireBird_1x) | V(st_FireBird_15) | V(st_InterBase_7x) |
         V(st_FireBird_2x) | V(st_InterBase_75)},
    {"TIME", kwTIME,
     V(st_InterBase_6x) | V(st_FireBird_1x) | V(st_Yaffil_1x) | V(st_FireBird_15) |
         V(st_InterBase_7x) | V(st_FireBird_2x) | V(st_InterBase_75)},
    {"TIMESTAMP", kwTIMESTAMP,
     V(st_InterBase_6x) | V(st_FireBird_1x) | V(st_Yaffil_1x) | V(st_FireBird_15) |
         V(st_InterBase_7x) | V(st_FireBird_2x) | V(st_InterBase_75)},
    {"YEAR", kwYEAR,
     V(st_InterBase_6x) | V(st_FireBird_1x) | V(st_Yaffil_1x) | V(st_FireBird_15) |
         V(st_InterBase_7x) | V(st_FireBird_2x) | V(st_InterBase_75)},
    {"YEARDAY", kwYEARDAY,
     V(st_InterBase_6x) | V(st_FireBird_1x) | V(st_Yaffil_1x) | V(st_FireBird_15) |
         V(st_InterBase_7x) | V(st_FireBird_2x) | V(st_InterBase_75)},
    {"RELEASE", kwRELEASE,
     V(st_FireBird_15) | V(st_InterBase_7x) | V(st_FireBird_2x) | V(st_InterBase_75)},
    {"SAVEPOINT", kwSAVEPOINT,
     V(st_FireBird_15) | V(st_InterBase_7x) | V(st_FireBird_2x) | V(st_InterBase_75)},
    {"GLOBAL", kwGLOBAL, V(st_InterBase_7x) | V(st_InterBase_75)},
    {"BOOLEAN", kwBOOLEAN, V(st_InterBase_7x) | V(st_InterBase_75)},
    {"PERCENT", kwPERCENT, V(st_InterBase_7x) | V(st_InterBase_75)},
    {"TEMPORARY", kwTEMPORARY, V(st_InterBase_7x) | V(st_InterBase_75)},
    {"TIES", kwTIES, V(st_InterBase_7x) | V(st_InterBase_75)},
    {"PRESERVE", kwPRESERVE, V(st_InterBase_7x) | V(st_InterBase_75)},
    {"FREE_IT", kwFREE_IT,
     V(st_InterBase_5x) | V(st_InterBase_6x) | V(st_FireBird_1x) | V(st_Yaffil_1x) |
         V(st_FireBird_15) | V(st_InterBase_7x) | V(st_InterBase_75)},
    {"ACTION", kwACTION,
     V(st_InterBase_5x) | V(st_InterBase_6x) | V(st_FireBird_1x) | V(st_Yaffil_1x) |
         V(st_FireBird_15) | V(st_InterBase_7x) | V(st_InterBase_75)},
    {"CASCADE", kwCASCADE,
     V(st_InterBase_5x) | V(st_InterBase_6x) | V(st_FireBird_1x) | V(st_Yaffil_1x) |
         V(st_FireBird_15) | V(st_InterBase_7x) | V(st_InterBase_75)},
    {"ROLE", kwROLE,
     V(st_InterBase_5x) | V(st_InterBase_6x) | V(st_FireBird_1x) | V(st_Yaffil_1x) |
         V(st_FireBird_15) | V(st_InterBase_7x) | V(st_InterBase_75)},
    {"ADMIN", kwADMIN,
     V(st_InterBase_5x) | V(st_InterBase_6x) | V(st_FireBird_1x) | V(st_Yaffil_1x) |
         V(st_FireBird_15) | V(st_InterBase_7x) | V(st_FireBird_2x) | V(st_InterBase_75)},
    {"BIGINT", kwBIGINT, V(st_FireBird_15) | V(st_FireBird_2x) | V(st_InterBase_75)},
    {"USING", kwUSING, V(st_FireBird_2x) | V(st_InterBase_75)},
    {"OPEN", kwOPEN, V(st_FireBird_2x) | V(st_InterBase_75)},
    {"CLOSE", kwCLOSE, V(st_FireBird_2x) | V(st_InterBase_75)},
    {"CROSS", kwCROSS, V(st_FireBird_2x) | V(st_InterBase_75)},
    {"FETCH", kwFETCH, V(st_FireBird_2x) | V(st_InterBase_75)},
    {"CASE", kwCASE,
     V(st_Yaffil_1x) | V(st_FireBird_15) | V(st_InterBase_7x) | V(st_FireBird_2x) |
         V(st_InterBase_75)},
    {"ROWS", kwROWS, V(st_InterBase_7x) | V(st_FireBird_2x) | V(st_InterBase_75)},
    {"RECREATE", kwRECREATE,
     V(st_FireBird_1x) | V(st_FireBird_15) | V(st_FireBird_2x) | V(st_InterBase_75)},
    {"TYPE", kwTYPE,
     V(st_InterBase_6x) | V(st_FireBird_1x) | V(st_FireBird_15) | V(st_InterBase_7x) |
         V(st_InterBase_75)},
    {"DESCRIBE", kwDESCRIBE, V(st_InterBase_75)},
    {"DESCRIPTOR", kwDESCRIPTOR, V(st_InterBase_75)},
    {"_<charset>", kwCharsetIntroducer, kAllVersions},
};

// 190 words and the introducer; the words are distinct, synonyms share codes.
static_assert(std::size(kTable) == 191);

// Table entries sorted by word, built once, for the lookup.
const std::vector<const TIbKeywordEntry*>& SortedEntries() {
    // A function-local static is initialised once, on the first call, and the language makes
    // concurrent first calls wait for it. Later calls only return the reference. The vector holds
    // pointers and not copies, which stay valid because kTable lives as long as the program.
    static const std::vector<const TIbKeywordEntry*> sorted = [] {
        std::vector<const TIbKeywordEntry*> v;
        // The loop variable has to be a reference: the address of a copy would dangle after each
        // pass, and FindEntry hands these addresses out.
        for (const auto& e : kTable)
            v.push_back(&e);
        // Orders by the bytes of the words, the same order that FindEntry assumes in its binary
        // search; changing one comparison without the other would make lookups miss words. In this
        // order '_' comes after 'Z', so the "_<charset>" row ends up last, behind YEARDAY.
        std::sort(v.begin(), v.end(), [](const TIbKeywordEntry* a, const TIbKeywordEntry* b) {
            return std::string_view(a->Word) < std::string_view(b->Word);
        });
        return v;
    }();
    return sorted;
}

// Finds the row for a word whatever the version, or null when the table has none; the version is
// checked afterwards by IsKeywordFor. The comparison is case-sensitive, so "TABLE" is found and
// "table" is not. The introducer row cannot be reached with an ordinary upper-case word, since its
// text contains '<' and lower-case letters.
const TIbKeywordEntry* FindEntry(std::string_view upperWord) {
    const auto& sorted = SortedEntries();
    // Gives the first row whose word is not less than upperWord, after about eight comparisons for
    // the 191 rows. The comparator takes a row on the left and a plain word on the right, the
    // argument order lower_bound uses, so no temporary row is needed for the search.
    auto it = std::lower_bound(
        sorted.begin(), sorted.end(), upperWord,
        [](const TIbKeywordEntry* e, std::string_view w) { return std::string_view(e->Word) < w; });
    // The position found is only where the word would stand, so equality must be checked: "TABLES"
    // stops at TEMPORARY and gives null. The end test has to come first because a word above the
    // last row, such as "_UTF8", yields the end iterator, which must not be dereferenced.
    if (it != sorted.end() && std::string_view((*it)->Word) == upperWord) return *it;
    return nullptr;
}

// Words that need quoting although they are no keywords of the version.
constexpr std::string_view kExtra4x[] = {"BASE_NAME",
                                         "DEBUG",
                                         "INPUT_TYPE",
                                         "ISOLATION",
                                         "LENGTH",
                                         "LEVEL",
                                         "LOG_BUFFER_SIZE",
                                         "LOGFILE",
                                         "LONG",
                                         "MANUAL",
                                         "MAXIMUM_SEGMENT",
                                         "MESSAGE",
                                         "NUM_LOG_BUFFERS",
                                         "ONLY",
                                         "OUTPUT_TYPE",
                                         "OVERFLOW",
                                         "PAGE",
                                         "PAGES",
                                         "PROTECTED",
                                         "RAW_PARTITIONS",
                                         "READ",
                                         "RECORD_VERSION",
                                         "RESERV",
                                         "RESERVING",
                                         "RETAIN",
                                         "ROLLBACK",
                                         "SCHEMA",
                                         "SHADOW",
                                         "SHARED",
                                         "SNAPSHOT",
                                         "STABILITY",
                                         "STARTS",
                                         "TRANSACTION",
                                         "WAIT",
                                         "WRITE"};
// Joined to kExtra4x for st_InterBase_5x and for the later versions that build on it. The Firebird
// 2 and 3 levels do not use this list, so RESTRICT is quoted at st_FireBird_15 but not at
// st_FireBird_2x.
constexpr std::string_view kExtra5x[] = {"RESTRICT"};
// Used from st_InterBase_6x on by the versions that build on it. YEAR and YEARDAY are already
// keywords at all of those versions, so NeedsQuoting returns before it gets here for them; the
// list decides for the other six, such as DAY and MONTH.
constexpr std::string_view kExtra6x[] = {"DAY",    "HOUR",    "MINUTE", "MONTH",
                                         "SECOND", "WEEKDAY", "YEAR",   "YEARDAY"};
// Used for st_InterBase_7x alone. FALSE, TRUE and UNKNOWN appear again in kExtraFb3x, while
// COALESCE and NULLIF are in no other list, so the Firebird levels leave those two unquoted.
constexpr std::string_view kExtra7x[] = {"COALESCE", "FALSE", "NULLIF", "TRUE", "UNKNOWN"};
// Used for st_FireBird_1x alone; st_FireBird_15 does not inherit it. FIRST, SKIP, SUBSTRING and
// BREAK are therefore quoted at st_FireBird_1x and left plain at st_FireBird_15. RECREATE is also
// a keyword at this version, so the keyword lookup settles it first.
constexpr std::string_view kExtraFb1x[] = {"BREAK", "CURRENT_ROLE", "CURRENT_USER", "DESCRIPTOR",
                                           "FIRST", "RECREATE",     "SKIP",         "SUBSTRING"};
// Added to the 4x, 5x and 6x lists for st_FireBird_15. BIGINT, CASE, RECREATE, RELEASE and
// SAVEPOINT are keywords at that version anyway; the list makes the difference for ROW_COUNT and
// the four CURRENT_ words.
constexpr std::string_view kExtraFb15[] = {"BIGINT",
                                           "CASE",
                                           "CURRENT_CONNECTION",
                                           "CURRENT_ROLE",
                                           "CURRENT_TRANSACTION",
                                           "CURRENT_USER",
                                           "RECREATE",
                                           "RELEASE",
                                           "ROW_COUNT",
                                           "SAVEPOINT"};
// A complete list for st_FireBird_2x, which does not build on the older ones: a word that should
// be quoted there must be in this list or be a keyword of that version. It repeats most of
// kExtra4x but leaves out BASE_NAME, LOG_BUFFER_SIZE, LOGFILE, MAXIMUM_SEGMENT, NUM_LOG_BUFFERS
// and RAW_PARTITIONS. st_FireBird_3x uses it as well, so a word added here is quoted at both
// levels. The entries are not fully sorted (ROW_COUNT follows YEAR), which rules out a binary
// search.
constexpr std::string_view kExtraFb2x[] = {"BIGINT",
                                           "BIT_LENGTH",
                                           "BOTH",
                                           "CASE",
                                           "CHAR_LENGTH",
                                           "CHARACTER_LENGTH",
                                           "CLOSE",
                                           "CROSS",
                                           "CURRENT_CONNECTION",
                                           "CURRENT_ROLE",
                                           "CURRENT_TRANSACTION",
                                           "CURRENT_USER",
                                           "DAY",
                                           "DEBUG",
                                           "FETCH",
                                           "HOUR",
                                           "INPUT_TYPE",
                                           "ISOLATION",
                                           "LEADING",
                                           "LENGTH",
                                           "LEVEL",
                                           "LONG",
                                           "LOWER",
                                           "MANUAL",
                                           "MESSAGE",
                                           "MINUTE",
                                           "MONTH",
                                           "OCTET_LENGTH",
                                           "ONLY",
                                           "OPEN",
                                           "OUTPUT_TYPE",
                                           "OVERFLOW",
                                           "PAGE",
                                           "PAGES",
                                           "PROTECTED",
                                           "READ",
                                           "RECORD_VERSION",
                                           "RECREATE",
                                           "RELEASE",
                                           "RESERV",
                                           "RESERVING",
                                           "RETAIN",
                                           "ROLLBACK",
                                           "SCHEMA",
                                           "SECOND",
                                           "SHADOW",
                                           "SHARED",
                                           "SNAPSHOT",
                                           "STABILITY",
                                           "STARTS",
                                           "TRANSACTION",
                                           "WAIT",
                                           "WRITE",
                                           "YEAR",
                                           "ROW_COUNT",
                                           "ROWS",
                                           "SAVEPOINT",
                                           "TRAILING",
                                           "TRIM",
                                           "USING"};

// Firebird 3's reserved words beyond those of st_FireBird_2x (its keyword
// entries and the list above).
constexpr std::string_view kExtraFb3x[] = {"CONNECT",
                                           "CORR",
                                           "COVAR_POP",
                                           "COVAR_SAMP",
                                           "DELETING",
                                           "DETERMINISTIC",
                                           "DISCONNECT",
                                           "FALSE",
                                           "INSENSITIVE",
                                           "INSERTING",
                                           "MAXIMUM_SEGMENT",
                                           "OFFSET",
                                           "OVER",
                                           "RDB$RECORD_VERSION",
                                           "RECURSIVE",
                                           "REGR_AVGX",
                                           "REGR_AVGY",
                                           "REGR_COUNT",
                                           "REGR_INTERCEPT",
                                           "REGR_R2",
                                           "REGR_SLOPE",
                                           "REGR_SXX",
                                           "REGR_SXY",
                                           "REGR_SYY",
                                           "RETURN",
                                           "ROW",
                                           "SCROLL",
                                           "SENSITIVE",
                                           "SIMILAR",
                                           "SQLSTATE",
                                           "START",
                                           "STDDEV_POP",
                                           "STDDEV_SAMP",
                                           "TRUE",
                                           "UNKNOWN",
                                           "UPDATING",
                                           "VAR_POP",
                                           "VAR_SAMP"};

// The reserved words of Firebird 3, sorted.
constexpr std::string_view kFb3Reserved[] = {"ADD",
                                             "ADMIN",
                                             "ALL",
                                             "ALTER",
                                             "AND",
                                             "ANY",
                                             "AS",
                                             "AT",
                                             "AVG",
                                             "BEGIN",
                                             "BETWEEN",
                                             "BIGINT",
                                             "BIT_LENGTH",
                                             "BLOB",
                                             "BOOLEAN",
                                             "BOTH",
                                             "BY",
                                             "CASE",
                                             "CAST",
                                             "CHAR",
                                             "CHARACTER",
                                             "CHARACTER_LENGTH",
                                             "CHAR_LENGTH",
                                             "CHECK",
                                             "CLOSE",
                                             "COLLATE",
                                             "COLUMN",
                                             "COMMIT",
                                             "CONNECT",
                                             "CONSTRAINT",
                                             "CORR",
                                             "COUNT",
                                             "COVAR_POP",
                                             "COVAR_SAMP",
                                             "CREATE",
                                             "CROSS",
                                             "CURRENT",
                                             "CURRENT_CONNECTION",
                                             "CURRENT_DATE",
                                             "CURRENT_ROLE",
                                             "CURRENT_TIME",
                                             "CURRENT_TIMESTAMP",
                                             "CURRENT_TRANSACTION",
                                             "CURRENT_USER",
                                             "CURSOR",
                                             "DATE",
                                             "DAY",
                                             "DEC",
                                             "DECIMAL",
                                             "DECLARE",
                                             "DEFAULT",
                                             "DELETE",
                                             "DELETING",
                                             "DETERMINISTIC",
                                             "DISCONNECT",
                                             "DISTINCT",
                                             "DOUBLE",
                                             "DROP",
                                             "ELSE",
                                             "END",
                                             "ESCAPE",
                                             "EXECUTE",
                                             "EXISTS",
                                             "EXTERNAL",
                                             "EXTRACT",
                                             "FALSE",
                                             "FETCH",
                                             "FILTER",
                                             "FLOAT",
                                             "FOR",
                                             "FOREIGN",
                                             "FROM",
                                             "FULL",
                                             "FUNCTION",
                                             "GDSCODE",
                                             "GLOBAL",
                                             "GRANT",
                                             "GROUP",
                                             "HAVING",
                                             "HOUR",
                                             "IN",
                                             "INDEX",
                                             "INNER",
                                             "INSENSITIVE",
                                             "INSERT",
                                             "INSERTING",
                                             "INT",
                                             "INTEGER",
                                             "INTO",
                                             "IS",
                                             "JOIN",
                                             "LEADING",
                                             "LEFT",
                                             "LIKE",
                                             "LONG",
                                             "LOWER",
                                             "MAX",
                                             "MAXIMUM_SEGMENT",
                                             "MERGE",
                                             "MIN",
                                             "MINUTE",
                                             "MONTH",
                                             "NATIONAL",
                                             "NATURAL",
                                             "NCHAR",
                                             "NO",
                                             "NOT",
                                             "NULL",
                                             "NUMERIC",
                                             "OCTET_LENGTH",
                                             "OF",
                                             "OFFSET",
                                             "ON",
                                             "ONLY",
                                             "OPEN",
                                             "OR",
                                             "ORDER",
                                             "OUTER",
                                             "OVER",
                                             "PARAMETER",
                                             "PLAN",
                                             "POSITION",
                                             "POST_EVENT",
                                             "PRECISION",
                                             "PRIMARY",
                                             "PROCEDURE",
                                             "RDB$DB_KEY",
                                             "RDB$RECORD_VERSION",
                                             "REAL",
                                             "RECORD_VERSION",
                                             "RECREATE",
                                             "RECURSIVE",
                                             "REFERENCES",
                                             "REGR_AVGX",
                                             "REGR_AVGY",
                                             "REGR_COUNT",
                                             "REGR_INTERCEPT",
                                             "REGR_R2",
                                             "REGR_SLOPE",
                                             "REGR_SXX",
                                             "REGR_SXY",
                                             "REGR_SYY",
                                             "RELEASE",
                                             "RETURN",
                                             "RETURNING_VALUES",
                                             "RETURNS",
                                             "REVOKE",
                                             "RIGHT",
                                             "ROLLBACK",
                                             "ROW",
                                             "ROWS",
                                             "ROW_COUNT",
                                             "SAVEPOINT",
                                             "SCROLL",
                                             "SECOND",
                                             "SELECT",
                                             "SENSITIVE",
                                             "SET",
                                             "SIMILAR",
                                             "SMALLINT",
                                             "SOME",
                                             "SQLCODE",
                                             "SQLSTATE",
                                             "START",
                                             "STDDEV_POP",
                                             "STDDEV_SAMP",
                                             "SUM",
                                             "TABLE",
                                             "THEN",
                                             "TIME",
                                             "TIMESTAMP",
                                             "TO",
                                             "TRAILING",
                                             "TRIGGER",
                                             "TRIM",
                                             "TRUE",
                                             "UNION",
                                             "UNIQUE",
                                             "UNKNOWN",
                                             "UPDATE",
                                             "UPDATING",
                                             "UPPER",
                                             "USER",
                                             "USING",
                                             "VALUE",
                                             "VALUES",
                                             "VARCHAR",
                                             "VARIABLE",
                                             "VARYING",
                                             "VAR_POP",
                                             "VAR_SAMP",
                                             "VIEW",
                                             "WHEN",
                                             "WHERE",
                                             "WHILE",
                                             "WITH",
                                             "YEAR"};

// Taking the array by reference lets the compiler deduce its length, so a list can grow without a
// count to maintain. The scan is linear and asks for no order, unlike the search in
// IsFb3ReservedWord.
template <std::size_t N> bool In(const std::string_view (&list)[N], std::string_view w) {
    return std::find(std::begin(list), std::end(list), w) != std::end(list);
}

// Tells whether a word needs quoting at a version for a reason other than being a keyword. The
// InterBase lists build up: 5x takes 4x and its own, 6x takes both and its own, and 7x,
// st_FireBird_1x and st_FireBird_15 each add one list to those three. The cases are chosen by name
// and not by comparing numbers, because the enum values do not follow such a line: st_InterBase_7x
// is 6, between st_FireBird_15 and st_FireBird_2x.
bool InExtraList(std::string_view w, TIBSQLServerVersionType version) {
    switch (version) {
    // The base list by itself: ROLLBACK is found here, while RESTRICT and DAY are not.
    case st_InterBase_4x:
        return In(kExtra4x, w);
    case st_InterBase_5x:
        return In(kExtra4x, w) || In(kExtra5x, w);
    case st_InterBase_6x:
        return In(kExtra4x, w) || In(kExtra5x, w) || In(kExtra6x, w);
    case st_InterBase_7x:
        return In(kExtra4x, w) || In(kExtra5x, w) || In(kExtra6x, w) || In(kExtra7x, w);
    // Shares the three InterBase lists with st_InterBase_7x but not kExtra7x, so SKIP is found
    // here and COALESCE is not.
    case st_FireBird_1x:
        return In(kExtra4x, w) || In(kExtra5x, w) || In(kExtra6x, w) || In(kExtraFb1x, w);
    // Takes kExtraFb15 in place of kExtraFb1x, not on top of it: ROW_COUNT is found, SKIP is not.
    case st_FireBird_15:
        return In(kExtra4x, w) || In(kExtra5x, w) || In(kExtra6x, w) || In(kExtraFb15, w);
    // Leaves the InterBase lists behind. LOGFILE, found for st_FireBird_15 through kExtra4x, is
    // not found here, whereas TRIM and LOWER now are.
    case st_FireBird_2x:
        return In(kExtraFb2x, w);
    // The one Firebird level that extends the level before it: SNAPSHOT comes from the 2x list,
    // OFFSET from the 3x list. MAXIMUM_SEGMENT, absent at st_FireBird_2x, is found again.
    case st_FireBird_3x:
        return In(kExtraFb2x, w) || In(kExtraFb3x, w);
    // These two have no additional list, so for a name of plain characters the keyword table alone
    // decides. ROLLBACK, which has no row in that table, is therefore not quoted at either
    // version.
    case st_Yaffil_1x:
    case st_InterBase_75:
        return false;
    }
    // Reached only with a value that is none of the enumerators. The switch has no default on
    // purpose of coverage: a compiler that warns about unhandled enumerators can then point here
    // when a version is added.
    return false;
}

} // namespace

// A view of the table itself, not a copy; it stays valid for the whole run. It contains the rows
// of all versions and the "_<charset>" row, so a caller that wants one version's words has to
// filter with IsKeywordFor.
std::span<const TIbKeywordEntry> IbKeywordTable() {
    return kTable;
}

// Tests one row against one version. CASCADE has the mask 0x17E, and 0x17E & 0x080 is 0, so it is
// no keyword at st_FireBird_2x and therefore none at st_FireBird_3x. BOOLEAN has 0x140, which
// lacks that bit too, but its code is accepted by name for st_FireBird_3x. A further word that
// only Firebird 3 should know needs the same treatment, since the masks carry no bit for it.
bool IsKeywordFor(const TIbKeywordEntry& entry, TIBSQLServerVersionType version) {
    // Firebird 3 reads every word the grammar knows at st_FireBird_2x, and
    // the words of its global temporary tables and its BOOLEAN type.
    if (version == st_FireBird_3x)
        return (entry.Versions & V(st_FireBird_2x)) != 0 || entry.Code == kwGLOBAL ||
               entry.Code == kwTEMPORARY || entry.Code == kwBOOLEAN;
    // st_InterBase_75 accepts every row without looking at the mask, so leaving its bit out of a
    // new row does not keep the word from being a keyword there. For the other versions the bit
    // decides: RELEASE is a keyword at st_FireBird_15 but not at st_FireBird_1x.
    return version == st_InterBase_75 || (entry.Versions & V(version)) != 0;
}

// Returns the token code of a word at a version, and 1 both for a word without a row and for one
// the version does not know: ROWS gives kwROWS at st_FireBird_2x and 1 at st_FireBird_15.
// NeedsQuoting compares with this 1, so no keyword code may have that value.
int IbKeywordCode(std::string_view upperWord, TIBSQLServerVersionType version) {
    const TIbKeywordEntry* e = FindEntry(upperWord);
    // The && binds tighter than the ?:, so the null test guards both the call and the access to
    // Code.
    return e && IsKeywordFor(*e, version) ? e->Code : 1;
}

// Looks in the Firebird 3 list alone, without the keyword table or the additional lists, so its
// answer differs from NeedsQuoting at st_FireBird_3x: DATABASE and SNAPSHOT need quoting there,
// the first as a keyword and the second through kExtraFb2x, yet neither is in this list.
bool IsFb3ReservedWord(std::string_view upperWord) {
    // The binary search depends on kFb3Reserved being in byte order, where '_' follows the
    // letters: ROWS stands before ROW_COUNT, and CHARACTER_LENGTH before CHAR_LENGTH. An entry
    // inserted in another order could make this search miss words that are in the list.
    return std::binary_search(std::begin(kFb3Reserved), std::end(kFb3Reserved), upperWord);
}

// Decides whether an identifier can be written bare at a version. "Orders" needs quotes for its
// lower-case letters and "ORDER" for being a keyword, while "ORDERS" passes every test and stays
// bare. The name must be given as it is stored and not upper-cased first, or the difference
// between "Orders" and "ORDERS" would be lost.
bool NeedsQuoting(std::string_view s, TIBSQLServerVersionType version) {
    // An empty name is reported as needing no quotes; the test also protects the access to s[0]
    // below.
    if (s.empty()) return false;
    // A bare name must begin with a letter, which is stricter than the loop below: "1ST", "_TMP"
    // and "$X" are quoted here although their characters are allowed further on.
    if (s[0] < 'A' || s[0] > 'Z') return true;
    for (char ch : s) {
        // Explicit ranges keep the test independent of the locale. A blank, a lower-case letter or
        // any byte of a non-ASCII character fails it, while "RDB$RELATIONS" passes.
        const bool plain =
            (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '$' || ch == '_';
        if (!plain) return true;
    }
    // From here on s holds only upper-case letters, digits, '$' and '_'.
    if (IbKeywordCode(s, version) != 1) return true;
    // Last step, for words the grammar does not treat as keywords at this version: OFFSET has no
    // row in the table, yet it is quoted at st_FireBird_3x through kExtraFb3x and stays bare at
    // st_FireBird_2x.
    return InExtraList(s, version);
}

} // namespace engine
