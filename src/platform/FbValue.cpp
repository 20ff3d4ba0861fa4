/*
 * Builds values of the different kinds and converts them to text, integers and floating point.
 * Each factory sets the kind and the fields that belong to it, and each conversion switches on the
 * kind to choose the field it reads. Text is parsed strictly: apart from what the trimming
 * removes, the whole of it must be a number, or FbError is thrown.
 */
#include "platform/FbValue.h"

#include "platform/FbClient.h"
#include "support/StringFuncs.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace platform {

namespace {

// The integer with scale digits after the decimal point: 12345, 2 -> "123.45".
std::string ScaledText(std::int64_t value, int scale) {
    if (scale <= 0) return std::to_string(value);
    const bool negative = value < 0;
    // Work on the unsigned magnitude so that INT64_MIN does not overflow.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    if (digits.size() <= static_cast<std::size_t>(scale)) {
        // Pads with zeros until one digit is left before the point: 5 with scale 2 becomes "005"
        // and then "0.05".
        digits.insert(0, static_cast<std::size_t>(scale) - digits.size() + 1, '0');
    }
    digits.insert(digits.size() - static_cast<std::size_t>(scale), 1, '.');
    return negative ? "-" + digits : digits;
}

} // namespace

FbValue FbValue::Integer(std::int64_t value, int scale) {
    FbValue v;
    v.FKind = Kind::Integer;
    v.FInteger = value;
    // A negative scale is stored as 0, so a caller holding Firebird's negative sqlscale has to
    // turn its sign first.
    v.FScale = scale < 0 ? 0 : scale;
    return v;
}

FbValue FbValue::Double(double value) {
    FbValue v;
    v.FKind = Kind::Double;
    v.FDouble = value;
    return v;
}

FbValue FbValue::String(std::string bytes) {
    FbValue v;
    v.FKind = Kind::String;
    v.FBytes = std::move(bytes);
    return v;
}

FbValue FbValue::Blob(std::string bytes) {
    FbValue v;
    v.FKind = Kind::Blob;
    v.FBytes = std::move(bytes);
    return v;
}

std::string FbValue::AsString() const {
    switch (FKind) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return ScaledText(FInteger, FScale);
    case Kind::Double: {
        char text[64];
        // 15 significant digits show 0.1 as "0.1", but do not bring back every double exactly.
        std::snprintf(text, sizeof text, "%.15g", FDouble);
        return text;
    }
    case Kind::String:
    case Kind::Blob:
        return FBytes;
    }
    return {};
}

std::int64_t FbValue::AsInt64() const {
    switch (FKind) {
    case Kind::Null:
        return 0;
    case Kind::Integer: {
        // Drops the decimals without rounding, toward zero: -199 with scale 2 gives -1.
        std::int64_t v = FInteger;
        for (int i = 0; i < FScale; ++i)
            v /= 10;
        return v;
    }
    case Kind::Double:
        // The bound is 2^63. It is one more than the largest int64, hence >=, while -2^63 itself
        // still fits, hence <. The cast below is undefined outside this range and for NaN.
        if (!std::isfinite(FDouble) || FDouble >= 9.2233720368547758e18 ||
            FDouble < -9.2233720368547758e18) {
            throw FbError("The value " + AsString() + " does not fit an integer.");
        }
        return static_cast<std::int64_t>(FDouble);
    case Kind::String:
    case Kind::Blob: {
        const std::string t = support::TrimmedControls(FBytes);
        std::int64_t v = 0;
        const char* end = t.data() + t.size();
        auto [p, ec] = std::from_chars(t.data(), end, v);
        // Parsing must reach the end of the text: "12.5" stops at the point and throws, and so
        // does a number too large for 64 bits.
        if (t.empty() || ec != std::errc() || p != end) {
            throw FbError("\"" + t + "\" is not an integer.");
        }
        return v;
    }
    }
    return 0;
}

std::int32_t FbValue::AsInteger() const {
    const std::int64_t v = AsInt64();
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max()) {
        throw FbError("The value " + std::to_string(v) + " does not fit a 32-bit integer.");
    }
    return static_cast<std::int32_t>(v);
}

double FbValue::AsDouble() const {
    switch (FKind) {
    case Kind::Null:
        return 0;
    case Kind::Integer:
        // 12345 with scale 2 gives about 123.45; a double cannot hold most decimal fractions
        // exactly.
        return static_cast<double>(FInteger) / std::pow(10.0, FScale);
    case Kind::Double:
        return FDouble;
    case Kind::String:
    case Kind::Blob: {
        const std::string t = support::TrimmedControls(FBytes);
        double v = 0;
        const char* end = t.data() + t.size();
        // from_chars ignores the locale, so the decimal separator is a point and "12,5" throws.
        auto [p, ec] = std::from_chars(t.data(), end, v);
        if (t.empty() || ec != std::errc() || p != end) {
            throw FbError("\"" + t + "\" is not a number.");
        }
        return v;
    }
    }
    return 0;
}

} // namespace platform
