/*
 * Turns lists of text settings into the binary parameter blocks that Firebird takes when attaching
 * and when starting a transaction. FbParamList looks lines up by name, ignoring case and
 * surrounding blanks; BuildDpb and BuildTpb walk the lines in order and append an item for each
 * recognised one. Items are a lone code byte, or a code, a length byte and the value. Unknown
 * names and malformed numbers throw FbError, so a misspelt setting is not silently lost.
 */
#include "platform/FbParamBlocks.h"

#include "platform/FbClient.h"
#include "platform/FbSqlParams.h"
#include "support/StringFuncs.h"

#include <charconv>
#include <cstdint>

namespace platform {

namespace {

using support::SameText;
using support::TrimmedControls;

// Returns the name in lower case with or without the prefix, so "ISC_DPB_User_Name" and
// "user_name" both give "user_name". The prefix itself must be passed in lower case.
std::string WithoutPrefix(const std::string& name, std::string_view prefix) {
    const std::string lower = support::LowerAscii(name);
    return lower.compare(0, prefix.size(), prefix) == 0 ? lower.substr(prefix.size()) : lower;
}

std::int32_t IntValue(const std::string& line, const std::string& value) {
    const std::string t = TrimmedControls(value);
    std::int32_t v = 0;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be one number in range: "8192k", "+5", an empty value and anything
    // beyond 32 bits are rejected.
    if (t.empty() || ec != std::errc() || p != t.data() + t.size()) {
        throw FbError("Invalid number in the parameter \"" + line + "\".");
    }
    return v;
}

void AppendString(std::string& block, char item, const std::string& line,
                  const std::string& value) {
    // The length is stored in a single byte. The message gives only the parameter's name, which
    // keeps a password's value out of it.
    if (value.size() > 255) {
        throw FbError("The value of the parameter \"" + FbParamList::NameOf(line) +
                      "\" is longer than 255 bytes.");
    }
    block += item;
    block += static_cast<char>(value.size());
    block += value;
}

void AppendInt(std::string& block, char item, std::int32_t v) {
    block += item;
    block += static_cast<char>(4);
    // Least significant byte first, whatever the machine's byte order: 8192 becomes 0, 32, 0, 0
    // after the length byte 4. Shifting the unsigned form keeps negative numbers well defined.
    for (int k = 0; k < 4; ++k)
        block += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFF);
}

} // namespace

std::string FbParamList::NameOf(const std::string& line) {
    const std::size_t eq = line.find('=');
    return TrimmedControls(eq == std::string::npos ? std::string_view(line)
                                                   : std::string_view(line).substr(0, eq));
}

std::string FbParamList::ValueOf(const std::string& line) {
    const std::size_t eq = line.find('=');
    // Splits at the first '=' and keeps the rest untouched, so "password=a=b " gives "a=b " with
    // its trailing blank.
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// The first matching line wins. A bare word without '=' is passed over, so the result is empty
// both for a missing name and for an empty value; Has tells a bare word or an empty entry from an
// absent one.
std::string FbParamList::Value(std::string_view name) const {
    for (const std::string& line : Lines) {
        if (line.find('=') != std::string::npos && SameText(NameOf(line), TrimmedControls(name))) {
            return ValueOf(line);
        }
    }
    return {};
}

bool FbParamList::Has(std::string_view name) const {
    for (const std::string& line : Lines) {
        if (SameText(NameOf(line), TrimmedControls(name))) return true;
    }
    return false;
}

void FbParamList::SetValue(std::string_view name, const std::string& value) {
    for (std::string& line : Lines) {
        // Replaces only the first entry with a value, in place and with its own spelling of the
        // name. A bare word of that name stays, and a new line is added at the end.
        if (line.find('=') != std::string::npos && SameText(NameOf(line), TrimmedControls(name))) {
            line = NameOf(line) + "=" + value;
            return;
        }
    }
    Lines.push_back(std::string(name) + "=" + value);
}

std::string BuildDpb(const FbParamList& params) {
    // The version byte must lead the block, so even an empty list yields one byte.
    std::string dpb(1, static_cast<char>(isc_dpb_version1));
    for (const std::string& line : params.Lines) {
        if (TrimmedControls(line).empty()) continue;
        const std::string name = WithoutPrefix(FbParamList::NameOf(line), "isc_dpb_");
        const std::string value = FbParamList::ValueOf(line);
        if (line.find('=') == std::string::npos) {
            throw FbError("The database parameter \"" + line + "\" has no value (name=value).");
        }
        // An entry such as "password=" adds no item, and its name is not checked either.
        if (value.empty()) continue;
        if (name == "user_name") {
            AppendString(dpb, isc_dpb_user_name, line, value);
        } else if (name == "password") {
            AppendString(dpb, isc_dpb_password, line, value);
        } else if (name == "lc_ctype") {
            // Blanks around a character set name are dropped, while user name, password and role
            // go in exactly as written.
            AppendString(dpb, isc_dpb_lc_ctype, line, TrimmedControls(value));
        } else if (name == "sql_role_name") {
            AppendString(dpb, isc_dpb_sql_role_name, line, value);
        } else if (name == "sql_dialect") {
            AppendInt(dpb, isc_dpb_sql_dialect, IntValue(line, value));
        } else if (name == "num_buffers") {
            AppendInt(dpb, isc_dpb_num_buffers, IntValue(line, value));
        } else if (name == "connect_timeout") {
            AppendInt(dpb, isc_dpb_connect_timeout, IntValue(line, value));
        } else if (name == "force_write") {
            AppendInt(dpb, isc_dpb_force_write, IntValue(line, value));
        } else {
            throw FbError("Unknown database parameter \"" + FbParamList::NameOf(line) + "\".");
        }
    }
    return dpb;
}

std::string BuildTpb(const FbParamList& params) {
    struct Word {
        const char* name;
        char item;
    };
    static const Word words[] = {
        {"consistency", isc_tpb_consistency},
        {"concurrency", isc_tpb_concurrency},
        {"read_committed", isc_tpb_read_committed},
        {"rec_version", isc_tpb_rec_version},
        {"no_rec_version", isc_tpb_no_rec_version},
        {"wait", isc_tpb_wait},
        {"nowait", isc_tpb_nowait},
        {"read", isc_tpb_read},
        {"write", isc_tpb_write},
        {"shared", isc_tpb_shared},
        {"protected", isc_tpb_protected},
        {"exclusive", isc_tpb_exclusive},
        {"autocommit", isc_tpb_autocommit},
        {"ignore_limbo", isc_tpb_ignore_limbo},
        {"no_auto_undo", isc_tpb_no_auto_undo},
    };
    std::string tpb;
    for (const std::string& line : params.Lines) {
        if (TrimmedControls(line).empty()) continue;
        const std::string name = WithoutPrefix(FbParamList::NameOf(line), "isc_tpb_");
        const bool hasValue = line.find('=') != std::string::npos;
        bool known = false;
        for (const Word& w : words) {
            // Words match only without a value, so "wait=1" falls through to the error below.
            if (name == w.name && !hasValue) {
                tpb += w.item;
                known = true;
                break;
            }
        }
        if (known) continue;
        if (hasValue && name == "lock_timeout") {
            AppendInt(tpb, isc_tpb_lock_timeout, IntValue(line, FbParamList::ValueOf(line)));
        } else if (hasValue && (name == "lock_read" || name == "lock_write")) {
            const std::string table = TrimmedControls(FbParamList::ValueOf(line));
            // Items keep the order of the lines, which matters for table locks: "shared",
            // "protected" or "exclusive" belongs after the lock_read or lock_write line it applies
            // to.
            AppendString(tpb, name == "lock_read" ? isc_tpb_lock_read : isc_tpb_lock_write, line,
                         table);
        } else {
            throw FbError("Unknown transaction parameter \"" + TrimmedControls(line) + "\".");
        }
    }
    // With no settings the block stays empty, without even a version byte, unlike the one from
    // BuildDpb.
    if (!tpb.empty()) tpb.insert(tpb.begin(), static_cast<char>(isc_tpb_version3));
    return tpb;
}

} // namespace platform
