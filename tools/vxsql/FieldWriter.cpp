/*
 * Escapes fields and collects lines in a buffer, which goes to the stream when a line end finds at
 * least 65536 bytes in it, on Flush or on destruction; the stream must therefore outlive the
 * writer.
 */
#include "FieldWriter.h"

#include <array>
#include <charconv>
#include <ostream>

namespace vxsql {

namespace {

constexpr std::size_t kFlushBytes = 1 << 16;

} // namespace

void AppendEscaped(std::string& To, std::string_view Text) {
    // The escape of each byte that has one; 0 for the rest.
    static constexpr auto kEscape = [] {
        std::array<char, 256> table{};
        table[std::uint8_t('\\')] = '\\';
        table[std::uint8_t('\t')] = 't';
        table[std::uint8_t('\r')] = 'r';
        table[std::uint8_t('\n')] = 'n';
        return table;
    }();
    const char* p = Text.data();
    const std::size_t n = Text.size();
    // Start of the run not yet copied; plain bytes are appended as one piece before each escape
    // and after the last.
    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char escape = kEscape[std::uint8_t(p[i])];
        if (escape == 0) continue;
        To.append(p + start, i - start);
        const char pair[2] = {'\\', escape};
        To.append(pair, 2);
        start = i + 1;
    }
    To.append(p + start, n - start);
}

TFieldWriter::TFieldWriter(std::ostream& Out) : Out(Out) {
    // Leaves room past the threshold, since that is tested only at line ends.
    Buffer.reserve(kFlushBytes + 4096);
}

TFieldWriter::~TFieldWriter() {
    Flush();
}

void TFieldWriter::Number(std::int64_t Value) {
    // The longest value, the lowest 64-bit one, takes 20 characters with its sign.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, Value).ptr;
    Buffer.append(digits, std::size_t(end - digits));
}

void TFieldWriter::EndLine() {
    Buffer += '\n';
    if (Buffer.size() >= kFlushBytes) Flush();
}

void TFieldWriter::Flush() {
    if (Buffer.empty()) return;
    Out.write(Buffer.data(), std::streamsize(Buffer.size()));
    Buffer.clear();
}

} // namespace vxsql
