// A table constraint: primary key, unique key, foreign key or check,
// possibly unnamed. Builds the ALTER TABLE ... ADD text; an unnamed
// constraint is keyed by that text written without identifier quoting.
#pragma once

#include "engine/model/dbcField.h"

#include <cstdint>
#include <string>

namespace engine {

enum TCtrType : std::uint8_t {
    ctPrimaryKey = 0,
    ctUnique = 1,
    ctForeignKey = 2,
    ctCheck = 3,
    ctDefault = 5,   // other server types
    ctNotNull = 6,   // other server types
    ctReference = 7, // other server types
};

// ON UPDATE / ON DELETE rules of a foreign key.
enum TCtrRule : std::uint8_t {
    crNone = 0, // also NO ACTION
    crRestrict = 1,
    crCascade = 2,
    crSetDefault = 3,
    crSetNull = 4,
};

class TCtrData : public TDbObj {
public:
    // A new constraint has type ctForeignKey and Kind okConstraint until its
    // type is set.
    explicit TCtrData(TObjs* Objs);
    const char* ClassName() const override { return "TCtrData"; }

    // "ALTER TABLE " + table + " ADD " + GetConstraintText().
    std::string GetCreateSQL() const override;
    // The name when set; otherwise GetCreateSQL built with SQL dialect 1
    // (nothing quoted), so equal unnamed constraints share one key.
    std::string GetKeyName() const override;

    // Sets the type and the Kind that follows it (0 -> 113, 1 -> 115, 2 -> 114,
    // 3 -> 116, 5 -> 119, 7 -> 122; 6 leaves Kind unchanged).
    void SetConstraintType(std::uint8_t Value);
    void SetTableName(const std::string& Value) { TableName = Value; }
    void SetRefTableName(const std::string& Value) { RefTableName = Value; }

    // [CONSTRAINT name ]PRIMARY KEY (cols) | UNIQUE (cols) |
    // FOREIGN KEY (cols) REFERENCES table[ (cols)][ rules] | CHECK<source>,
    // keys followed by the USING text.
    std::string GetConstraintText() const;
    // CR LF + "USING [DESC ]INDEX " + index name; empty without an index name.
    std::string GetUsingText() const;
    std::string GetColumnsText() const;
    std::string GetRefColumnsText() const;

    // Set through SetConstraintType so that Kind follows.
    std::uint8_t ConstraintType = ctForeignKey;
    std::string TableName;
    std::string RefTableName; // foreign key: the referenced table
    TFldList Columns;         // constrained columns; owned
    TFldList RefColumns;      // referenced columns; empty = the primary key; owned
    std::uint8_t UpdateRule = crNone;
    std::uint8_t DeleteRule = crNone;
    bool DescIndex = false; // USING DESC INDEX
    std::string IndexName;  // USING [DESC] INDEX name
};

} // namespace engine
