/*
 * Holds the data type names, the default text conversion and the list that owns typed items. The
 * Add overloads and AddName all end in the one that takes a key, and Find goes through IndexOf.
 * Lookups compare the key an item was filed under, so renaming an item later does not change where
 * it is found.
 */
#include "engine/model/dbcField.h"

#include "engine/model/dbcNames.h"

#include <array>

namespace engine {

namespace {

// The position is the data type code, so entries must keep their places: 13 is VARCHAR, 93 is
// BOOLEAN, and dtDomain (94) falls just past the end. TIME and TIMESTAMP occur twice, so a name
// does not lead back to a single code.
constexpr std::array<const char*, 94> kTypeNames = {
    "? DataType",
    "INTEGER",
    "BIGINT",
    "FLOAT",
    "DOUBLE PRECISION",
    "FLOAT4",
    "FLOAT8",
    "TINYINT",
    "REAL",
    "DOUBLE",
    "NUMBER",
    "LONG",
    "LONG RAW",
    "VARCHAR",
    "CHAR",
    "LONG VARCHAR",
    "VARCHAR2",
    "DATE",
    "TIME",
    "TIMESTAMP",
    "TIME",
    "TIMESTAMP",
    "SMALLDATETIME",
    "GRAPHIC",
    "VARGRAPHIC",
    "Geometry",
    "Point",
    "Curve",
    "LineString",
    "Surface",
    "Polygon",
    "GeometryCollection",
    "MultiPoint",
    "MultiCurve",
    "MultiLineString",
    "MultiSurface",
    "MultiPolygon",
    "BLOB",
    "CLOB",
    "DBCLOB",
    "BINARY",
    "LONG BINARY",
    "NUMERIC",
    "DECIMAL",
    "TEXT",
    "NCHAR",
    "NVARCHAR",
    "NVARCHAR2",
    "NTEXT",
    "NCLOB",
    "SMALLINT",
    "QUAD",
    "CSTRING",
    "NATIONAL CHAR",
    "RAW",
    "ROWID",
    "UROWID",
    "MEDIUMINT",
    "YEAR",
    "DATETIME",
    "TINYBLOB",
    "MEDIUMBLOB",
    "LONGBLOB",
    "TINYTEXT",
    "MEDIUMTEXT",
    "LONGTEXT",
    "ENUM",
    "SET",
    "BIT",
    "VARBIT",
    "MONEY",
    "SMALLMONEY",
    "GUID",
    "VARBINARY",
    "IMAGE",
    "BFILE",
    "UNIQUEIDENTIFIER",
    "SYSNAME",
    "SQL_VARIANT",
    "CURSOR",
    "CURSOR VARYING",
    "TABLE",
    "XML",
    "INTERVAL YEAR TO MONTH",
    "INTERVAL DAY TO SECOND",
    "SERIAL",
    "BIGSERIAL",
    "BYTEA",
    "INTERVAL",
    "INT2",
    "INT4",
    "INT8",
    "OID",
    "BOOLEAN",
};

} // namespace

const char* DataTypeName(std::uint8_t Code) {
    return Code < kTypeNames.size() ? kTypeNames[Code] : "";
}

TFldData::TFldData(TObjs* Objs) : TDbObj(Objs) {
    Kind = okField;
}

std::string TFldData::GetDefaultText() const {
    const std::string& v = DefaultValue;
    // The size test keeps a lone double quote from serving as both the opening and the closing
    // one.
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return v;
    std::string out = "'";
    // Runs between the outer quotes only: "it's" in double quotes becomes 'it''s'.
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        if (v[i] == '\'') out += '\'';
        out += v[i];
    }
    out += '\'';
    return out;
}

TFldData* TFldList::Add(std::unique_ptr<TFldData> Item) {
    // The name is copied before the item is moved away; a null item gets an empty key and is
    // turned down by the overload below.
    std::string key = Item ? Item->Name : std::string();
    return Add(key, std::move(Item));
}

TFldData* TFldList::Add(const std::string& Key, std::unique_ptr<TFldData> Item) {
    if (!Item) return nullptr;
    FItems.push_back(Entry{Key, std::move(Item)});
    // The pointer stays valid when the vector grows, since only the owning pointers move, not the
    // items.
    return FItems.back().Item.get();
}

TFldData* TFldList::AddName(const std::string& Name, TObjs* Objs) {
    auto item = std::make_unique<TFldData>(Objs);
    item->Name = Name;
    return Add(Name, std::move(item));
}

int TFldList::IndexOf(std::string_view Name, bool IgnoreCase) const {
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        if (SameName(FItems[i].Key, Name, IgnoreCase)) return static_cast<int>(i);
    }
    return -1;
}

TFldData* TFldList::Find(std::string_view Name, bool IgnoreCase) const {
    const int i = IndexOf(Name, IgnoreCase);
    return i < 0 ? nullptr : FItems[static_cast<std::size_t>(i)].Item.get();
}

void TFldList::Clear() {
    // Items are released one by one because vector::clear does not promise an order of
    // destruction.
    for (auto& e : FItems)
        e.Item.reset();
    FItems.clear();
}

void TFldList::Clear(const std::function<void(TFldData&)>& BeforeEach) {
    for (auto& e : FItems) {
        // BeforeEach must not add to this list, as growing the vector would invalidate the loop;
        // entries before the current one are already null.
        if (BeforeEach) BeforeEach(*e.Item);
        e.Item.reset();
    }
    FItems.clear();
}

} // namespace engine
