#pragma once

// The service manager of a Firebird server, reached through the client
// library: database backups made by the server itself, into files on the
// server's side. No extra program is needed, and it works for local and
// remote servers alike.

#include "platform/FbClient.h"

#include <string>
#include <vector>

namespace platform {

class FbService {
public:
    // Attaches to the service manager of Server ("host", "host/port"; empty:
    // the local engine of the client library) with the login given. Throws
    // FbError with the server's text.
    FbService(const std::string& LibraryName, const std::string& Server, const std::string& User,
              const std::string& Password);
    // Detaches; errors are ignored.
    ~FbService();
    FbService(const FbService&) = delete;
    FbService& operator=(const FbService&) = delete;

    // Backs Database (a path on the server) up into BackupFile (a path on the
    // server) and waits for the server to finish. Throws FbError with the
    // server's text when the backup fails.
    void Backup(const std::string& Database, const std::string& BackupFile);

    // Restores BackupFile (a path on the server) as the new database
    // Database (a path on the server, which must not exist yet) and waits
    // for the server to finish. Throws FbError with the server's text when
    // the restore fails; an existing database is never overwritten.
    void Restore(const std::string& BackupFile, const std::string& Database);

    // The lines the service wrote during the last operation.
    const std::vector<std::string>& Output() const { return FOutput; }

    // The service entry points of a client library (see FbService.cpp).
    struct Entries;

private:
    // Starts the service action Request (What names it in an error) and
    // waits for its end.
    void Run(const std::string& Request, const char* What);
    // Reads the service's output until it has ended; throws on an error.
    void WaitForEnd();

    const FbClient& FClient;
    const Entries& FApi;
    isc_svc_handle FHandle = 0;
    std::vector<std::string> FOutput;
};

} // namespace platform
