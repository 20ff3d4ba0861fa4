#pragma once

// What the run tells the update server: the one-line remote log ("update
// success") and the error report with the gzipped, Base64-encoded log; and the
// run's log file. A report never holds up the end of a run: its transfers
// have short connect and total time-outs, and their failures are ignored.

#include "updaterun/core/RunCodes.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace updaterun {

struct TRunSteps;

// The user agent of the remote log lines: the application's title.
inline constexpr char kApplicationTitle[] = "VX Renoval";

// Time-outs of the report transfers, in seconds.
inline constexpr long kReportConnectTimeout = 3;
inline constexpr long kReportTotalTimeout = 5;

// A multipart form POST of the fields Names[i] = Values[i]: the HTTP status,
// the reply's body in Reply; -1 when the transfer fails (Reply unchanged) or
// the two lists differ in length.
int PostForm(const std::string& URL, const std::vector<std::string>& Names,
             const std::vector<std::string>& Values, std::string& Reply);

// One GET of BaseAddress + "update/logging.php?log=" + Text (code page 1251,
// escaped as a query value) with the user agent Agent; the reply is not
// read and failures are ignored. Each of Extra that has a value follows as
// "&NAME=VALUE" (escaped the same way).
void SendRemoteLog(const std::string& BaseAddress, const std::string& Agent,
                   const std::string& Text,
                   const std::vector<std::pair<std::string, std::string>>& Extra = {});

// The error report's body (code page 1251): "update failed err:" + Code + " "
// + LastError + CR LF + Base64 of the gzipped log (each line ended by CR LF).
// LastError and the log lines are UTF-8 and converted here.
std::string ErrorReportBody(Failure Code, const std::string& LastError,
                            const std::vector<std::string>& LogLines);

// Fills SendRemoteLog, SendErrorReport and LogLineWritten (the run's log
// file). Secrets of the settings and the run never leave in a line. So
// that the maker can tell the sites' outcomes per update, the remote log
// line also names the installation ("serverclsid") and the updates the run
// installed ("updates", "MODULETYPE:VERSION" joined by commas), and the
// error report has the fields "serverclsid" and "update" (the update the
// run was at, when it had begun one); a field without a value is left out.
void InstallReporting(TRunSteps& Steps);

} // namespace updaterun
