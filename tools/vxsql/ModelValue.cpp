/*
 * Looks up members in a value tree and writes the tree as indented JSON. Objects are vectors of
 * pairs, so members are found by a linear search and written in the order they were added. The
 * writer calls itself for nested arrays and objects and passes the level along to indent them.
 */
#include "ModelValue.h"

namespace vxsql {

// Returns a reference in all cases, so lookups can be chained: O["result"]["type"] gives null when
// "result" is absent. The shared null is static, so that reference stays valid. If a key occurs
// twice the first one wins.
const Value& Value::operator[](const std::string& Key) const {
    static const Value kNull;
    if (!IsObject()) return kNull;
    for (const Member& m : AsObject())
        if (m.first == Key) return m.second;
    return kNull;
}

namespace {

void WriteString(std::ostream& Out, const std::string& S) {
    static const char kHex[] = "0123456789abcdef";
    Out << '"';
    for (const char c : S) {
        // The range test needs the unsigned value: where char is signed, bytes from 128 up are
        // negative and would pass as control characters.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            Out << "\\\"";
            break;
        case '\\':
            Out << "\\\\";
            break;
        case '\n':
            Out << "\\n";
            break;
        case '\r':
            Out << "\\r";
            break;
        case '\t':
            Out << "\\t";
            break;
        default:
            if (u < 0x20)
                Out << "\\u00" << kHex[u >> 4] << kHex[u & 15];
            else
                Out << c;
            break;
        }
    }
    Out << '"';
}

void NewLine(std::ostream& Out, int Indent) {
    Out << '\n';
    for (int i = 0; i < Indent; ++i)
        Out << "  ";
}

} // namespace

// Writes no indentation before the value and no line break after it; both are left to the caller.
// Indent is the level of the closing bracket, and the contents stand one level deeper.
void WriteJson(std::ostream& Out, const Value& V, int Indent) {
    if (V.IsNull()) {
        Out << "null";
    } else if (V.IsBool()) {
        Out << (V.AsBool() ? "true" : "false");
    } else if (V.IsInt()) {
        Out << V.AsInt();
    } else if (V.IsString()) {
        WriteString(Out, V.AsString());
    } else if (V.IsArray()) {
        const Array& a = V.AsArray();
        if (a.empty()) {
            Out << "[]";
            return;
        }
        Out << '[';
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (i) Out << ',';
            NewLine(Out, Indent + 1);
            WriteJson(Out, a[i], Indent + 1);
        }
        NewLine(Out, Indent);
        Out << ']';
    } else {
        const Object& o = V.AsObject();
        if (o.empty()) {
            Out << "{}";
            return;
        }
        Out << '{';
        for (std::size_t i = 0; i < o.size(); ++i) {
            if (i) Out << ',';
            NewLine(Out, Indent + 1);
            WriteString(Out, o[i].first);
            Out << ": ";
            WriteJson(Out, o[i].second, Indent + 1);
        }
        NewLine(Out, Indent);
        Out << '}';
    }
}

} // namespace vxsql
