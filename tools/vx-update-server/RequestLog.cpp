/*
 * Renders a request as one line of JSON and appends it to the log file. RequestJson builds the
 * object with its keys in a fixed order and passes each text through AppendString, which settles
 * the encoding and escapes it. Append adds the line break and holds the lock for the write and the
 * flush, so lines from different threads do not mix.
 */
#include "RequestLog.h"

#include "platform/CodePage.h"

namespace vxserver {

namespace {

// Whether Text is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const std::string& Text) {
    const auto* s = reinterpret_cast<const unsigned char*>(Text.data());
    const std::size_t n = Text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned c = s[i];
        std::size_t len;
        unsigned min;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            min = 0x10000;
        } else {
            return false;
        }
        if (i + len > n) return false;
        // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
        // and 4. E2 82 AC starts as 2, grows to 0x82 and ends as 0x20AC.
        unsigned cp = c & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The minimum for the length rejects overlong forms: C0 80 decodes to 0, which is below
        // 0x80.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

void AppendString(std::string& Out, const std::string& Raw) {
    // The choice is made for the whole text, so one malformed byte sends all of it through the
    // code page.
    const std::string text = IsUtf8(Raw) ? Raw : platform::Cp1251ToUtf8(Raw);
    static const char kHex[] = "0123456789abcdef";
    Out += '"';
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            Out += "\\\"";
            break;
        case '\\':
            Out += "\\\\";
            break;
        case '\n':
            Out += "\\n";
            break;
        case '\r':
            Out += "\\r";
            break;
        case '\t':
            Out += "\\t";
            break;
        default:
            if (c < 0x20) {
                Out += "\\u00";
                Out += kHex[c >> 4];
                Out += kHex[c & 0x0F];
            } else {
                Out += ch;
            }
        }
    }
    Out += '"';
}

void AppendObject(std::string& Out, const std::map<std::string, std::string>& Values) {
    Out += '{';
    bool first = true;
    for (const auto& [key, value] : Values) {
        if (!first) Out += ',';
        first = false;
        AppendString(Out, key);
        Out += ':';
        AppendString(Out, value);
    }
    Out += '}';
}

} // namespace

std::string RequestJson(const LoggedRequest& Request) {
    std::string out = "{\"method\":";
    AppendString(out, Request.Method);
    out += ",\"path\":";
    AppendString(out, Request.Path);
    out += ",\"query\":";
    AppendObject(out, Request.Query);
    out += ",\"form\":";
    AppendObject(out, Request.Form);
    out += ",\"user_agent\":";
    AppendString(out, Request.UserAgent);
    if (!Request.Range.empty()) {
        out += ",\"range\":";
        AppendString(out, Request.Range);
    }
    out += '}';
    return out;
}

RequestLog::RequestLog(const std::string& Path) {
    // A failed open leaves File_ null, which IsOpen reports and Append treats as logging switched
    // off.
    if (!Path.empty()) File_ = std::fopen(Path.c_str(), "ae");
}

RequestLog::~RequestLog() {
    if (File_) std::fclose(File_);
}

void RequestLog::Append(const LoggedRequest& Request) {
    if (!File_) return;
    const std::string line = RequestJson(Request) + "\n";
    std::lock_guard<std::mutex> lock(Mutex_);
    std::fwrite(line.data(), 1, line.size(), File_);
    std::fflush(File_);
}

} // namespace vxserver
