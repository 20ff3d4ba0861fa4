// A small tree of values (null, Boolean, integer, string, array, object with
// ordered keys) that describes a loaded structure, and its JSON text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vxsql {

class Value;
using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;
using Object = std::vector<Member>;

class Value {
public:
    Value() = default;
    Value(bool b) : FData(b) {}
    Value(int i) : FData(std::int64_t(i)) {}
    Value(std::int64_t i) : FData(i) {}
    Value(const char* s) : FData(std::string(s)) {}
    Value(std::string s) : FData(std::move(s)) {}
    Value(Array a) : FData(std::move(a)) {}
    Value(Object o) : FData(std::move(o)) {}

    bool IsNull() const { return std::holds_alternative<std::monostate>(FData); }
    bool IsBool() const { return std::holds_alternative<bool>(FData); }
    bool IsInt() const { return std::holds_alternative<std::int64_t>(FData); }
    bool IsString() const { return std::holds_alternative<std::string>(FData); }
    bool IsArray() const { return std::holds_alternative<Array>(FData); }
    bool IsObject() const { return std::holds_alternative<Object>(FData); }

    bool AsBool() const { return std::get<bool>(FData); }
    std::int64_t AsInt() const { return std::get<std::int64_t>(FData); }
    const std::string& AsString() const { return std::get<std::string>(FData); }
    const Array& AsArray() const { return std::get<Array>(FData); }
    Array& AsArray() { return std::get<Array>(FData); }
    const Object& AsObject() const { return std::get<Object>(FData); }
    Object& AsObject() { return std::get<Object>(FData); }

    // The member Key of an object; a null value when absent.
    const Value& operator[](const std::string& Key) const;

private:
    std::variant<std::monostate, bool, std::int64_t, std::string, Array, Object> FData;
};

// JSON text of V, indented by two spaces per level. Strings are written byte
// by byte: quote, backslash and control characters are escaped; bytes from
// 128 up pass unchanged (the scripts' text is code page 1251).
void WriteJson(std::ostream& Out, const Value& V, int Indent = 0);

} // namespace vxsql
