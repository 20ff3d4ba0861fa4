#pragma once

// The routes of the stand-in update server:
//   POST /scripts/serverinfo.php     the installation's notifications; "OK"
//   GET  /scripts/updatexmldata.php  UPDATE.XML of the data folder; 404 without one
//   GET  /update/logging.php         one remote log line; "OK"
//   POST /scripts/sendmail.php       an error report; "OK"
//   GET  any other path              the file of the data folder at that path
//                                    (never outside it; 404 when missing)
// Every request goes to the request log. Files are served whole or, for a
// Range request, from the asked offset (206 with Content-Range). For tests a
// path can be answered with a chosen status, the first transfers of a path
// cut off after some bytes of their body, and every transfer slowed to a rate.

#include "ReportFolder.h"
#include "RequestLog.h"

#include <httplib.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace vxserver {

struct ServerConfig {
    std::filesystem::path DataDir;
    // Path (with leading "/") -> status to answer with.
    std::map<std::string, int> Statuses;
    // Path -> how its first transfers are cut off.
    struct Drop {
        std::size_t Bytes = 0; // of the body sent before the connection is dropped
        int Times = 1;         // transfers cut; later ones are whole
    };
    std::map<std::string, Drop> Drops;
    // The most body bytes a transfer sends per second; 0: no limit.
    std::size_t RateBytesPerSecond = 0;
};

// A path as given on the command line, with a leading "/".
std::string NormalizePath(const std::string& Path);

// Installs the routes on Server; Config, Log and Reports must outlive it.
void InstallRoutes(httplib::Server& Server, const ServerConfig& Config, RequestLog& Log,
                   ReportFolder& Reports);

} // namespace vxserver
