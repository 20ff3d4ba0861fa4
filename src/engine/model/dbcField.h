// Typed items: a table or view column, a procedure parameter, an argument
// or result of an external function, the data type of a domain; and the
// ordered, named lists that hold them.
#pragma once

#include "engine/model/dbcClasses.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Data type codes the Firebird declarations produce (the full table of names
// is DataTypeName).
enum TFldDataType : std::uint8_t {
    dtINTEGER = 1,
    dtBIGINT = 2,
    dtFLOAT = 3,
    dtDOUBLE_PRECISION = 4,
    dtREAL = 8,
    dtVARCHAR = 13,
    dtCHAR = 14,
    dtDATE = 17,
    dtTIME = 18,
    dtTIMESTAMP = 19,
    dtBLOB = 37,
    dtNUMERIC = 42,
    dtDECIMAL = 43,
    dtSMALLINT = 50,
    dtCSTRING = 52,
    dtBOOLEAN = 93,
    dtDomain = 94, // declared with a domain: see DomainName
};

// Name of a data type code ("INTEGER", "DOUBLE PRECISION"); empty for 94 and
// codes beyond the table.
const char* DataTypeName(std::uint8_t Code);

// Sort order of an index or key column.
enum TFldSortOrder : std::uint8_t {
    soNone = 0,
    soAscending = 1,
    soDescending = 2,
};

struct TFldDimension {
    std::int32_t Lower = 0;
    std::int32_t Upper = 0;
    bool operator==(const TFldDimension&) const = default;
};

class TFldData : public TDbObj {
public:
    explicit TFldData(TObjs* Objs);
    const char* ClassName() const override { return "TFldData"; }

    // DefaultValue for comparison with a domain's default: a value written in
    // double quotes (dialect 1) comes back as a single-quoted literal with
    // inner single quotes doubled; anything else unchanged.
    std::string GetDefaultText() const;

    std::string DefaultValue;  // as written: literal with quotes, keyword or NULL; empty = none
    std::uint8_t DataType = 0; // TFldDataType; dtDomain when declared with a domain
    std::int32_t Size = 0;     // CHAR/VARCHAR/CSTRING length; 1 when no length is given
    std::int32_t Precision = 0;
    std::int32_t Scale = 0;
    bool Nullable = true;
    std::int32_t Position = 0; // 0-based place in the CREATE TABLE that declared it
    std::string DomainName;
    std::string TableName;         // owner: table, view, procedure or function
    TDbObj* OwnerObject = nullptr; // not owned
    std::string CharSet;           // empty when equal to the database's default
    std::string CheckConstraint;   // CHECK text of a domain, with its parentheses
    std::string Collation;
    std::int32_t SubType = 0;              // BLOB sub-type
    std::int32_t SegmentSize = 0;          // BLOB segment size; the parser sets 80 by default
    bool TypeOf = false;                   // TYPE OF <domain>
    std::vector<TFldDimension> Dimensions; // array bounds; empty = not an array
    std::int32_t ReturnArgument = 0;       // RETURNS PARAMETER n of a function result
    std::uint8_t ParamMode = 0;            // 0 none, 1 in, 2 out, 3 inout
    bool ByValue = false;
    bool ByDescriptor = false;
    std::uint8_t SortOrder = soNone; // key and index columns; soDescending adds " DESC"
};

// Typed items in insertion order, each under a name (normally its own name).
// Owns the items. Duplicates are kept; lookups find the first.
class TFldList {
public:
    struct Entry {
        std::string Key;
        std::unique_ptr<TFldData> Item;
    };
    using Storage = std::vector<Entry>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TFldData*;
        using difference_type = std::ptrdiff_t;
        using pointer = TFldData* const*;
        using reference = TFldData*;

        const_iterator() = default;
        explicit const_iterator(Storage::const_iterator it) : FIt(it) {}
        TFldData* operator*() const { return FIt->Item.get(); }
        TFldData* operator->() const { return FIt->Item.get(); }
        const std::string& Key() const { return FIt->Key; }
        const_iterator& operator++() {
            ++FIt;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(FIt++); }
        bool operator==(const const_iterator& o) const { return FIt == o.FIt; }
        bool operator!=(const const_iterator& o) const { return FIt != o.FIt; }

    private:
        Storage::const_iterator FIt;
    };

    TFldList() = default;
    TFldList(const TFldList&) = delete;
    TFldList& operator=(const TFldList&) = delete;
    ~TFldList() { Clear(); }

    // Appends Item under its own name; returns it.
    TFldData* Add(std::unique_ptr<TFldData> Item);
    // Appends Item under Key; returns it.
    TFldData* Add(const std::string& Key, std::unique_ptr<TFldData> Item);
    // Appends a new item named Name (a column list entry); returns it.
    TFldData* AddName(const std::string& Name, TObjs* Objs);

    std::size_t Count() const { return FItems.size(); }
    bool Empty() const { return FItems.empty(); }
    TFldData* operator[](std::size_t i) const { return FItems[i].Item.get(); }
    const std::string& Key(std::size_t i) const { return FItems[i].Key; }
    const_iterator begin() const { return const_iterator(FItems.begin()); }
    const_iterator end() const { return const_iterator(FItems.end()); }

    // Index of the first item under Name, -1 when none.
    int IndexOf(std::string_view Name, bool IgnoreCase = false) const;
    TFldData* Find(std::string_view Name, bool IgnoreCase = false) const;

    // Destroys every item, in list order.
    void Clear();
    // Destroys every item in list order, calling BeforeEach on each one
    // right before it is destroyed.
    void Clear(const std::function<void(TFldData&)>& BeforeEach);

private:
    Storage FItems;
};

} // namespace engine
