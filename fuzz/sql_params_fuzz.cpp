// The ":NAME" parameter markers of the Firebird access layer: every marker
// becomes one "?", and the rest of the text is kept.
#include "platform/FbSqlParams.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view sql(reinterpret_cast<const char*>(Data), Size);
    const platform::FbParsedSql parsed = platform::ParseSqlParams(sql);
    std::size_t questions = 0;
    for (char c : parsed.Text)
        questions += c == '?';
    // Every marker is a "?" of the text (literals may hold more of them).
    if (questions < parsed.Markers.size()) std::abort();
    return 0;
}
