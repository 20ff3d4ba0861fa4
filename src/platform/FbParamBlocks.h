// Settings of the database and transaction components as lists of
// "name=value" entries (or bare words), and their translation into the
// parameter blocks of the client API.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class FbParamList {
public:
    std::vector<std::string> Lines;

    std::size_t Count() const { return Lines.size(); }
    void Clear() { Lines.clear(); }
    void Add(std::string line) { Lines.push_back(std::move(line)); }

    // Value of the first "name=value" entry of that name (ASCII case and
    // blanks around the name ignored); "" when there is none.
    std::string Value(std::string_view name) const;
    bool Has(std::string_view name) const;
    // Replaces the value of the first entry of that name, or appends
    // "name=value".
    void SetValue(std::string_view name, const std::string& value);

    // entry := name [ "=" value ] ; the name is trimmed, the value is
    // everything after the first "=" ("" for a bare word).
    static std::string NameOf(const std::string& line);
    static std::string ValueOf(const std::string& line);
};

// Database parameter block for an attach. Entries (names with or without
// the "isc_dpb_" prefix, any case): user_name, password, lc_ctype,
// sql_role_name, sql_dialect, num_buffers, connect_timeout, force_write.
// Entries with an empty value are left out. Throws FbError for an unknown
// entry or a value that does not fit.
std::string BuildDpb(const FbParamList& params);

// Transaction parameter block. Words (with or without "isc_tpb_"):
// consistency, concurrency, read_committed, rec_version, no_rec_version,
// wait, nowait, read, write, shared, protected, exclusive, autocommit,
// ignore_limbo, no_auto_undo, lock_timeout=seconds, lock_read=TABLE,
// lock_write=TABLE. An empty list gives an empty block (the server's
// default: concurrency, wait, write). Throws FbError for an unknown word.
std::string BuildTpb(const FbParamList& params);

} // namespace platform
