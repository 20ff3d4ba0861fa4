/*
 * Renders a constraint as SQL text. GetKeyName falls back on GetCreateSQL, which puts the table in
 * front of GetConstraintText, and that picks its clauses by ConstraintType. Identifiers pass
 * through QuoteName on the way, so the dialect in force shapes the result. The key of an unnamed
 * constraint is this whole text, so changing its table or columns changes its key.
 */
#include "engine/model/dbcConstraint.h"

#include "engine/model/dbcObjs.h"

namespace engine {

namespace {

const char* RuleText(std::uint8_t rule) {
    switch (rule) {
    case crRestrict:
        return "RESTRICT";
    case crCascade:
        return "CASCADE";
    case crSetDefault:
        return "SET DEFAULT";
    case crSetNull:
        return "SET NULL";
    default:
        return "";
    }
}

} // namespace

TCtrData::TCtrData(TObjs* Objs) : TDbObj(Objs) {
    SetConstraintType(ctForeignKey);
    // Has to come after SetConstraintType, which has just set Kind to okForeignKey; in the other
    // order a new constraint would already count as a foreign key.
    Kind = okConstraint;
}

void TCtrData::SetConstraintType(std::uint8_t Value) {
    ConstraintType = Value;
    switch (Value) {
    case ctPrimaryKey:
        Kind = okPrimaryKey;
        break;
    case ctUnique:
        Kind = okUnique;
        break;
    case ctForeignKey:
        Kind = okForeignKey;
        break;
    case ctCheck:
        Kind = okCheck;
        break;
    case ctDefault:
        Kind = okDefaultCtr;
        break;
    case ctReference:
        Kind = okReference;
        break;
    default:
        break;
    }
}

std::string TCtrData::GetColumnsText() const {
    std::string out;
    for (std::size_t i = 0; i < Columns.Count(); ++i) {
        if (i > 0) out += ", ";
        out += QuoteName(Columns.Key(i));
    }
    return out;
}

std::string TCtrData::GetRefColumnsText() const {
    std::string out;
    for (std::size_t i = 0; i < RefColumns.Count(); ++i) {
        if (i > 0) out += ", ";
        out += QuoteName(RefColumns.Key(i));
    }
    return out;
}

std::string TCtrData::GetUsingText() const {
    if (IndexName.empty()) return {};
    return std::string("\r\n") + (DescIndex ? "USING DESC INDEX " : "USING INDEX ") +
           QuoteName(IndexName);
}

std::string TCtrData::GetConstraintText() const {
    std::string out;
    if (!Name.empty()) out = "CONSTRAINT " + QuoteName(Name) + " ";
    switch (ConstraintType) {
    case ctPrimaryKey:
        out += "PRIMARY KEY (" + GetColumnsText() + ")" + GetUsingText();
        break;
    case ctUnique:
        out += "UNIQUE (" + GetColumnsText() + ")" + GetUsingText();
        break;
    case ctForeignKey:
        out += "FOREIGN KEY (" + GetColumnsText() + ") REFERENCES " + QuoteName(RefTableName);
        if (!RefColumns.Empty()) out += " (" + GetRefColumnsText() + ")";
        if (UpdateRule != crNone) out += std::string(" ON UPDATE ") + RuleText(UpdateRule);
        if (DeleteRule != crNone) out += std::string(" ON DELETE ") + RuleText(DeleteRule);
        out += GetUsingText();
        break;
    case ctCheck:
        // No space is added, so Source must bring its own separator and parentheses: "(A > 0)"
        // gives CHECK(A > 0).
        out += "CHECK" + Source;
        break;
    default:
        break;
    }
    return out;
}

std::string TCtrData::GetCreateSQL() const {
    return "ALTER TABLE " + QuoteName(TableName) + " ADD " + GetConstraintText();
}

std::string TCtrData::GetKeyName() const {
    if (!Name.empty()) return Name;
    // A named local, so that it lasts until the text is built. An unnamed UNIQUE on A and B of
    // table T gets the key ALTER TABLE T ADD UNIQUE (A, B).
    TDialectScope unquoted(Objs, 1);
    return GetCreateSQL();
}

} // namespace engine
