/*
 * Turns the text of a received request back into something a person can read. ReadRequest accepts
 * a JSON request-log line or a bare URL-encoded form and yields a path with its query and form
 * fields; the small predicates then tell by the path, and for a success line by a field, what kind
 * of request it is. DecodeReport takes an error report apart into code, error text and unpacked
 * log, and ReportText prints the result. Input that cannot be decoded is reported as DamagedReport
 * with a message saying what was wrong.
 */
#include "ReceivedReport.h"

#include "platform/CodePage.h"
#include "platform/Signature.h"
#include "support/Gzip.h"
#include "updaterun/core/RunCodes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <fmt/format.h>

namespace publish {

namespace {

constexpr char kReportStart[] = "update failed err:";
constexpr char kReportPath[] = "/scripts/sendmail.php";
constexpr char kLogPath[] = "/update/logging.php";
constexpr char kNoticePath[] = "/scripts/serverinfo.php";
// The visible line with which the run starts an update.
constexpr char kUpdateLine[] = " към версия: ";

// Text that is UTF-8 as it is; other text is read as code page 1251.
std::string AsUtf8(const std::string& Text) {
    // The decoded string is thrown away: the conversion is run only so that hasError() can tell
    // whether the bytes were valid UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)QString(decoder(QByteArrayView(Text.data(), static_cast<qsizetype>(Text.size()))));
    return decoder.hasError() ? platform::Cp1251ToUtf8(Text) : Text;
}

// Gives -1 for a character that is no hex digit, which UrlDecode uses as its failure mark.
int HexValue(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// A URL-encoded value: "+" is a blank, "%XX" a byte.
std::string UrlDecode(const std::string& Text) {
    std::string out;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '+') {
            out += ' ';
        } else if (Text[i] == '%') {
            // The bounds test makes sure both digits exist, and the second is looked at only if
            // the first is valid. A low of -1 thus covers a cut-off sequence and a bad digit in
            // either place.
            const int high = i + 2 < Text.size() ? HexValue(Text[i + 1]) : -1;
            const int low = high >= 0 ? HexValue(Text[i + 2]) : -1;
            if (low < 0)
                throw DamagedReport(fmt::format("\"{}\" is not URL-encoded: a \"%\" at byte {} "
                                                "is not followed by two hex digits",
                                                Text.substr(0, 40), i + 1));
            // "%2B" gives 2 * 16 + 11 = 43, the "+" sign, which in its plain form would have
            // become a blank.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += Text[i];
        }
    }
    return out;
}

// A JSON value that is not a string, such as a number, becomes empty text because toString() does
// not convert it; its key is still present.
std::map<std::string, std::string> Fields(const QJsonObject& Object) {
    std::map<std::string, std::string> fields;
    for (auto it = Object.begin(); it != Object.end(); ++it)
        fields[it.key().toStdString()] = it.value().toString().toStdString();
    return fields;
}

// This looks only at the characters, to tell log lines from error text; whether the whole is valid
// Base64 is decided later by the decoder. An empty line does not count.
bool IsBase64Line(const std::string& Line) {
    return !Line.empty() && std::all_of(Line.begin(), Line.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '/' || c == '=';
    });
}

// The result has at least one element, even for empty text, so callers may use front(). A text
// ending in CRLF gives a last, empty line, and a lone LF does not split.
std::vector<std::string> SplitCrLf(const std::string& Text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = Text.find("\r\n", from);
        lines.push_back(Text.substr(from, at == std::string::npos ? at : at - from));
        if (at == std::string::npos) return lines;
        from = at + 2;
    }
}

// The gzip member's data.
std::string Gunzip(const std::string& Packed) {
    // A gzip member has a header of at least 10 bytes and a trailer of 8, so anything under 18
    // bytes cannot be one. The size test also guards the two reads that follow.
    if (Packed.size() < 18 || static_cast<unsigned char>(Packed[0]) != 0x1F ||
        static_cast<unsigned char>(Packed[1]) != 0x8B)
        throw DamagedReport(fmt::format("the log is not gzip data ({} bytes without the gzip "
                                        "signature 1F 8B)",
                                        Packed.size()));
    support::GunzipResult read;
    // The library's exception is turned into DamagedReport, so callers have one type to catch for
    // bad input.
    try {
        read = support::Gunzip(Packed);
    } catch (const std::runtime_error&) {
        throw DamagedReport("the log cannot be unpacked (zlib)");
    }
    // A member of a local object is not moved implicitly on return; without std::move the whole
    // log would be copied.
    if (read.Outcome == support::GunzipOutcome::Whole) return std::move(read.Data);
    if (read.Outcome == support::GunzipOutcome::CutShort)
        throw DamagedReport(fmt::format("the log's gzip data is cut short after {} bytes of log",
                                        read.Data.size()));
    throw DamagedReport(fmt::format("the log's gzip data is damaged: {}", read.Error));
}

// The value of "serverclsid=" in the log (the list address the run logs).
std::string InstallationInLog(const std::string& Log) {
    const std::string key = "serverclsid=";
    const std::size_t at = Log.find(key);
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size();
    const std::size_t end = Log.find_first_of("&\r\n \t", from);
    try {
        // The value is only a substitute for a missing form field, so a broken encoding counts as
        // "not found" instead of making the whole report fail.
        return UrlDecode(Log.substr(from, end == std::string::npos ? end : end - from));
    } catch (const DamagedReport&) {
        return {};
    }
}

// The version of the last update the log says the run began.
std::string UpdateInLog(const std::string& Log) {
    // The search runs from the end, so of several updates in one log the last is taken.
    const std::size_t at = Log.rfind(kUpdateLine);
    if (at == std::string::npos) return {};
    const std::size_t from = at + std::string(kUpdateLine).size();
    // This expects lines ended by LF alone, as DecodeReport prepares them. Without a further LF,
    // find gives npos, and the count is still large enough for substr to take the rest.
    return Log.substr(from, Log.find('\n', from) - from);
}

std::string FirstLine(const std::string& Text) {
    return Text.substr(0, Text.find_first_of("\r\n"));
}

} // namespace

ReceivedRequest ReadRequest(const std::string& Text) {
    // Works on a trimmed copy, because a line end left by a copied or saved report would otherwise
    // become part of the last form value.
    std::string text = Text;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) throw DamagedReport("the report is empty");
    text.erase(0, start);
    ReceivedRequest request;
    // The first character decides the format, so leading blanks have to be gone by now.
    if (text.front() == '{') {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(
            QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
        // A parse error leaves the document without an object, and valid JSON of another kind,
        // such as an array, is refused here as well.
        if (!document.isObject())
            throw DamagedReport(fmt::format("the request-log line is not JSON: {} at byte {}",
                                            error.errorString().toStdString(), error.offset + 1));
        const QJsonObject object = document.object();
        // Missing members give an empty path and empty maps instead of an error; DecodeReport
        // later refuses such a request by its path.
        request.Path = object.value("path").toString().toStdString();
        request.Query = Fields(object.value("query").toObject());
        request.Form = Fields(object.value("form").toObject());
        return request;
    }
    // A URL-encoded form: name=value pairs joined by "&".
    request.Path = kReportPath;
    std::size_t from = 0;
    // The last pair has no "&" after it, so min() ends it at the end of the text. For "a=1&b=2", 7
    // characters long, the pairs start at 0 and 4, then from becomes 8 and the loop ends.
    while (from <= text.size()) {
        const std::size_t amp = std::min(text.find('&', from), text.size());
        const std::string pair = text.substr(from, amp - from);
        const std::size_t equals = pair.find('=');
        // Empty pairs, as in "a=1&&b=2", are skipped; a pair without a name or without "=" is an
        // error.
        if (!pair.empty()) {
            if (equals == std::string::npos || equals == 0)
                throw DamagedReport(fmt::format(
                    "the report is neither a request-log line nor a URL-encoded form: \"{}\" is "
                    "no name=value pair",
                    AsUtf8(pair.substr(0, 40))));
            // The text is split before it is decoded, so an encoded "&" or "=" inside a value
            // stays data. If a name is repeated, the last value wins.
            request.Form[UrlDecode(pair.substr(0, equals))] = UrlDecode(pair.substr(equals + 1));
        }
        from = amp + 1;
    }
    return request;
}

bool IsErrorReport(const ReceivedRequest& Request) {
    return Request.Path == kReportPath;
}

bool IsSuccessLine(const ReceivedRequest& Request) {
    const auto log = Request.Query.find("log");
    // The path alone is not enough: the "log" field must hold exactly this text.
    return Request.Path == kLogPath && log != Request.Query.end() &&
           log->second == "update success";
}

bool IsNotification(const ReceivedRequest& Request) {
    return Request.Path == kNoticePath;
}

// Splits the "updates" field at commas, skips empty parts and puts a blank for each colon:
// "A:1,,B:2" gives "A 1" and "B 2". A missing field gives an empty list.
std::vector<std::string> SucceededUpdates(const ReceivedRequest& Request) {
    std::vector<std::string> updates;
    const auto field = Request.Query.find("updates");
    if (field == Request.Query.end()) return updates;
    std::size_t from = 0;
    const std::string& text = field->second;
    while (from < text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        if (comma > from) {
            std::string update = text.substr(from, comma - from);
            std::replace(update.begin(), update.end(), ':', ' ');
            updates.push_back(update);
        }
        from = comma + 1;
    }
    return updates;
}

// The body is a head line with the failure code and the start of the error text, perhaps more
// lines of error text, and the Base64 lines of the log. The log is located from the end, since the
// error text has no fixed length. It has to be unpacked before the installation and update are
// settled, as both may be taken from it.
DecodedReport DecodeReport(const ReceivedRequest& Request) {
    if (!IsErrorReport(Request))
        throw DamagedReport(fmt::format("the request to \"{}\" is no error report (those go to {})",
                                        Request.Path, kReportPath));
    const auto body = Request.Form.find("body");
    if (body == Request.Form.end()) throw DamagedReport("the report has no \"body\" field");
    const std::vector<std::string> lines = SplitCrLf(body->second);
    const std::string& head = lines.front();
    if (head.rfind(kReportStart, 0) != 0)
        throw DamagedReport(fmt::format("the body does not start with \"{}\" but with \"{}\"",
                                        kReportStart, AsUtf8(head.substr(0, 40))));
    DecodedReport report;
    const std::size_t codeAt = std::string(kReportStart).size();
    // In "update failed err:12 no file" the code starts at 18 and the blank is at 20, so the code
    // is "12" and the error text "no file". Without a blank the rest of the line is the code.
    const std::size_t blank = head.find(' ', codeAt);
    const std::string code =
        head.substr(codeAt, blank == std::string::npos ? blank : blank - codeAt);
    // At most nine digits are let through, so the largest value, 999999999, fits a 32-bit int and
    // std::stoi cannot overflow.
    if (code.empty() || code.size() > 9 ||
        !std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c); }))
        throw DamagedReport(fmt::format("the failure code \"{}\" is not a number", AsUtf8(code)));
    report.Code = std::stoi(code);
    report.Message = updaterun::FailureMessage(static_cast<updaterun::Failure>(report.Code));

    // The encoded log closes the body: 76-character lines and a last,
    // shorter one; the error text above it may span lines.
    std::size_t first = lines.size();
    // The last line may have any length or be empty; lines before it belong to the log only if
    // they are full ones. With the head, one line of text, two full lines and a short one, first
    // goes from 5 down to 2. It never reaches 0, so the head is not taken for log.
    if (first > 1 && (IsBase64Line(lines[first - 1]) || lines[first - 1].empty())) {
        --first;
        while (first > 1 && lines[first - 1].size() == 76 && IsBase64Line(lines[first - 1]))
            --first;
    }
    if (first == lines.size())
        throw DamagedReport("the body has no encoded log: its last line is not Base64");
    // The line ends are left out, as they are not part of the Base64 text. A lone empty last line
    // leaves this empty, which means a report without a log and is no error.
    std::string encoded;
    for (std::size_t i = first; i < lines.size(); ++i)
        encoded += lines[i];
    // The CRLFs removed by the split are put back between the error lines, so a text of several
    // lines is kept as it was sent.
    std::string lastError = blank == std::string::npos ? "" : head.substr(blank + 1);
    for (std::size_t i = 1; i < first; ++i)
        lastError += "\r\n" + lines[i];
    report.LastError = AsUtf8(lastError);

    if (!encoded.empty()) {
        const std::optional<std::string> packed = platform::Base64Decode(encoded);
        if (!packed)
            throw DamagedReport(
                fmt::format("the encoded log ({} characters) is not Base64", encoded.size()));
        // The layers come off in reverse order: Base64, gzip, then the code page. The searches in
        // the log below depend on the text being UTF-8 by then.
        std::string log = platform::Cp1251ToUtf8(Gunzip(*packed));
        // Lines ended by LF.
        std::string joined;
        joined.reserve(log.size());
        // A CR is dropped only directly before an LF; one standing alone stays in the log.
        for (std::size_t i = 0; i < log.size(); ++i)
            if (!(log[i] == '\r' && i + 1 < log.size() && log[i + 1] == '\n')) joined += log[i];
        report.Log = std::move(joined);
    }

    // A field that is absent and one that is empty look the same to the code below, and both lead
    // to the search in the log.
    const auto field = [&Request](const char* Name) {
        const auto it = Request.Form.find(Name);
        return it == Request.Form.end() ? std::string() : AsUtf8(it->second);
    };
    report.Installation = field("serverclsid");
    if (report.Installation.empty()) report.Installation = InstallationInLog(report.Log);
    report.Update = field("update");
    // The same replacement as in SucceededUpdates, so an update reads alike in both. A version
    // found in the log is taken as it stands there.
    std::replace(report.Update.begin(), report.Update.end(), ':', ' ');
    if (report.Update.empty()) report.Update = UpdateInLog(report.Log);
    return report;
}

std::string ReportText(const DecodedReport& Report) {
    std::string text;
    text += fmt::format("installation: {}\n",
                        Report.Installation.empty() ? "(unknown)" : Report.Installation);
    text += fmt::format("update: {}\n", Report.Update.empty() ? "(unknown)" : Report.Update);
    text += fmt::format("code: {}{}\n", Report.Code,
                        Report.Message.empty() ? "" : " " + Report.Message);
    text += fmt::format("last error: {}\n", Report.LastError);
    text += "log:\n" + Report.Log;
    // A log that does not end its last line gets an LF here, so the text ends with a complete
    // line.
    if (!Report.Log.empty() && Report.Log.back() != '\n') text += '\n';
    return text;
}

std::string FirstErrorLine(const DecodedReport& Report) {
    // The error text may hold several lines joined by CRLF; only the part before the first line
    // end is given, or all of it if there is none.
    return FirstLine(Report.LastError);
}

} // namespace publish
