#pragma once

// The routes of the stand-in update server:
//   POST /scripts/serverinfo.php     the installation's notifications; "OK"
//   GET  /scripts/updatexmldata.php  UPDATE.XML of the data folder; 404 without one
//   GET  /update/logging.php         one remote log line; "OK"
//   POST /scripts/sendmail.php       an error report; "OK"
//   GET  any other path              the file of the data folder at that path
//                                    (never outside it; 404 when missing)
// Every request goes to the request log. For tests a path can be answered
// with a chosen status, or its answer cut off after some bytes of its body.

#include "RequestLog.h"

#include <httplib.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

namespace vxserver {

struct ServerConfig {
    std::filesystem::path DataDir;
    // Path (with leading "/") -> status to answer with.
    std::map<std::string, int> Statuses;
    // Path -> bytes of the body sent before the connection is dropped.
    std::map<std::string, std::size_t> Drops;
};

// A path as given on the command line, with a leading "/".
std::string NormalizePath(const std::string& Path);

// Installs the routes on Server; Config and Log must outlive it.
void InstallRoutes(httplib::Server& Server, const ServerConfig& Config, RequestLog& Log);

} // namespace vxserver
