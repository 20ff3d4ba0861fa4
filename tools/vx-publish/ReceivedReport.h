#pragma once

// What the update server receives from the sites, read back for the maker:
// the error report of a failed run (the form fields "to", "subject" and
// "body", where body is "update failed err:CODE LASTERROR" CR LF and the
// run's log, gzipped and Base64-encoded, in code page 1251), the remote log
// line of a successful run and the installation's notifications. Each comes
// either as the stand-in server's request-log line (a JSON object) or, for
// a report, as the URL-encoded body of the form.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace publish {

// A received request that cannot be read; the text names what is wrong.
class DamagedReport : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One received request: its path and its decoded query and form fields.
struct ReceivedRequest {
    std::string Path;
    std::map<std::string, std::string> Query;
    std::map<std::string, std::string> Form;
};

// A request-log line (starting with "{") or a URL-encoded form body.
// Throws DamagedReport when it is neither.
ReceivedRequest ReadRequest(const std::string& Text);

// A failed run's report, decoded; every text UTF-8.
struct DecodedReport {
    std::string Installation; // the installation's identifier; empty when unknown
    std::string Update;       // "MODULE VERSION" (or the version alone); empty when unknown
    int Code = 0;
    std::string Message; // the run's message for Code; empty when it has none
    std::string LastError;
    std::string Log; // the whole log, lines ended by LF
};

// Decodes the report of Request. Throws DamagedReport naming what is wrong:
// no body, a body that is no report, a code that is no number, a log that
// is not Base64, not gzip, cut short or failing its checksum.
DecodedReport DecodeReport(const ReceivedRequest& Request);

// Whether Request is an error report, a successful run's log line, a notification.
bool IsErrorReport(const ReceivedRequest& Request);
bool IsSuccessLine(const ReceivedRequest& Request);
bool IsNotification(const ReceivedRequest& Request);

// The updates a successful run's log line names ("MODULE VERSION" each).
std::vector<std::string> SucceededUpdates(const ReceivedRequest& Request);

// The first line of the report's last error.
std::string FirstErrorLine(const DecodedReport& Report);

// The report as vx-publish report prints it.
std::string ReportText(const DecodedReport& Report);

} // namespace publish
