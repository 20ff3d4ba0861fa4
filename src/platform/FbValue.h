// A value passed to or read from Firebird: null, an integer (with a decimal
// scale for NUMERIC/DECIMAL), a floating-point number, a string or a blob.
// Strings and blobs are bytes as the connection's character set has them.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class FbValue {
public:
    enum class Kind { Null, Integer, Double, String, Blob };

    FbValue() = default;
    static FbValue Integer(std::int64_t value, int scale = 0);
    static FbValue Double(double value);
    static FbValue String(std::string bytes);
    static FbValue Blob(std::string bytes);

    Kind GetKind() const { return FKind; }
    bool IsNull() const { return FKind == Kind::Null; }

    // Conversions; throw FbError when the value does not convert. Null gives
    // "" and 0.
    std::string AsString() const;
    std::int64_t AsInt64() const;
    std::int32_t AsInteger() const;
    double AsDouble() const;

    // Integer parts (scale = digits after the decimal point).
    std::int64_t IntegerValue() const { return FInteger; }
    int Scale() const { return FScale; }
    double DoubleValue() const { return FDouble; }
    // Bytes of a string or blob.
    const std::string& Bytes() const { return FBytes; }

    bool operator==(const FbValue&) const = default;

private:
    Kind FKind = Kind::Null;
    std::int64_t FInteger = 0;
    int FScale = 0;
    double FDouble = 0;
    std::string FBytes;
};

} // namespace platform
