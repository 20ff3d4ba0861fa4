/*
 * Sends the outcome of a run to its update server and passes the run's log lines to the log file.
 * InstallReporting fills three hooks in Steps, and the two senders among them return at once
 * without a server address. They hide the run's secrets in the message and log text, then send it
 * in code page 1251: the remote log as one GET, the error report as a form POST with a readable
 * first line and the packed log.
 */
#include "updaterun/steps/RemoteReport.h"

#include "platform/CodePage.h"
#include "platform/Http.h"
#include "platform/Settings.h"
#include "support/Gzip.h"
#include "support/MimeBase64.h"
#include "updaterun/core/RunHost.h"
#include "updaterun/core/RunSteps.h"
#include "updaterun/log/LogSecrets.h"
#include "updaterun/log/RunLogFile.h"

#include <memory>

namespace updaterun {

namespace {

constexpr char kCrLf[] = "\r\n";

platform::HttpOptions ReportOptions(const std::string& Agent = {}) {
    platform::HttpOptions options;
    options.UserAgent = Agent;
    options.ConnectTimeoutSeconds = kReportConnectTimeout;
    options.TotalTimeoutSeconds = kReportTotalTimeout;
    options.LowSpeedSeconds = 0;
    // Replies are a few words; a server that sends more is not listened to.
    options.MaxBytes = 64 * 1024;
    return options;
}

// The log text as the report carries it: each line ended by CR LF, code page 1251.
std::string LogText(const std::vector<std::string>& LogLines) {
    std::string text;
    for (const std::string& line : LogLines) {
        text += line;
        text += kCrLf;
    }
    return platform::Utf8ToCp1251(text);
}

} // namespace

int PostForm(const std::string& URL, const std::vector<std::string>& Names,
             const std::vector<std::string>& Values, std::string& Reply) {
    // Checked before the loop, which bounds its index by Names alone and would read past the end
    // of a shorter Values.
    if (Names.size() != Values.size()) return -1;
    platform::FormFields fields;
    for (std::size_t i = 0; i < Names.size(); ++i)
        fields.emplace_back(Names[i], Values[i]);
    platform::HttpResult result = platform::PostForm(URL, fields, ReportOptions());
    // Only a negative status counts as a failed transfer; any other, such as 404, is returned
    // together with the body the server sent.
    if (result.Status < 0) return -1;
    Reply = std::move(result.Body);
    return static_cast<int>(result.Status);
}

void SendRemoteLog(const std::string& BaseAddress, const std::string& Agent,
                   const std::string& Text,
                   const std::vector<std::pair<std::string, std::string>>& Extra) {
    // Converted first and escaped second, so the escapes stand for code page 1251 bytes: a
    // Cyrillic capital A goes out as the one byte C0, not as the UTF-8 pair D0 90.
    std::string url =
        BaseAddress + "update/logging.php?log=" + platform::UrlEscape(platform::Utf8ToCp1251(Text));
    // The names go into the address unescaped, so callers must pass names that need no escaping.
    for (const auto& [name, value] : Extra)
        if (!value.empty())
            url += "&" + name + "=" + platform::UrlEscape(platform::Utf8ToCp1251(value));
    // Only the request matters; a failure changes nothing for the run.
    (void)platform::HttpGet(url, ReportOptions(Agent));
}

std::string ErrorReportBody(Failure Code, const std::string& LastError,
                            const std::vector<std::string>& LogLines) {
    std::string log = LogText(LogLines);
    // Packs log in place; Base64 then turns the binary result into text that can follow the
    // readable first line.
    support::GzipText(log);
    return "update failed err:" + std::to_string(Number(Code)) + " " +
           platform::Utf8ToCp1251(LastError) + kCrLf + support::Base64Encode(log);
}

void InstallReporting(TRunSteps& Steps) {
    // Two of the hooks capture this pointer by value, so the log file lives as long as either of
    // them and both work on the same object.
    auto logFile = std::make_shared<TRunLogFile>(
        [] { return platform::LoadSettings(platform::DefaultSettingsPath()).settings; });

    Steps.LogLineWritten = [logFile](const std::string& Line) { return logFile->Write(Line); };

    Steps.SendRemoteLog = [](TRunHost& Host, const std::string& Text) {
        const TRunState& run = Host.Run();
        if (run.Settings.ServerAddress.empty()) return; // no update server
        std::string updates;
        // Joins with commas and puts none in front: "1:2.0" and "3:1.4" become "1:2.0,3:1.4". With
        // no update begun the text stays empty and SendRemoteLog leaves the field out.
        for (const std::string& update : run.UpdatesBegun)
            updates += (updates.empty() ? "" : ",") + update;
        SendRemoteLog(run.Settings.ServerAddress, kApplicationTitle,
                      HideSecrets(Text, RunSecrets(run)),
                      {{"serverclsid", run.InstallationId}, {"updates", updates}});
    };

    Steps.SendErrorReport = [logFile](TRunHost& Host, Failure Code, const std::string& LastError) {
        const TRunState& run = Host.Run();
        if (run.Settings.ServerAddress.empty()) return; // no update server
        const std::vector<std::string> secrets = RunSecrets(run);
        logFile->AddSecrets(secrets);
        std::vector<std::string> lines;
        lines.reserve(run.LogLines.size());
        // Secrets have to be hidden before ErrorReportBody packs the lines, since they cannot be
        // found as text in gzipped data.
        for (const std::string& line : run.LogLines)
            lines.push_back(HideSecrets(line, secrets));
        std::string body;
        try {
            body = ErrorReportBody(Code, HideSecrets(LastError, secrets), lines);
        } catch (const std::exception&) {
            return; // out of memory: no report
        }
        Host.ProcessMessages();
        std::string reply;
        std::vector<std::string> names = {"to", "subject", "body"};
        // Only the address is converted here: body comes from ErrorReportBody already in code page
        // 1251, and a second conversion would garble it.
        std::vector<std::string> values = {platform::Utf8ToCp1251(run.Settings.ReportAddress),
                                           "Renoval", body};
        // Appends to both lists or to neither, which keeps them equal in length as PostForm
        // requires.
        const auto add = [&names, &values](const char* Name, const std::string& Value) {
            if (Value.empty()) return;
            names.emplace_back(Name);
            values.push_back(platform::Utf8ToCp1251(Value));
        };
        add("serverclsid", run.InstallationId);
        if (!run.UpdatesBegun.empty()) add("update", run.UpdatesBegun.back());
        PostForm(run.Settings.ServerAddress + "scripts/sendmail.php", names, values, reply);
    };
}

} // namespace updaterun
