// The Firebird client library, loaded at run time. Each library path is
// opened once per process and its entry points are kept in a table; the
// library is never unloaded, and at process exit it is shut down (see
// FbClient.cpp).
#pragma once

#include <ibase.h>

#include <stdexcept>
#include <string>

namespace platform {

// An error of the Firebird access layer. For errors reported by the client
// library the message is Firebird's own text (the status vector
// interpreted, one line per entry) and GdsCode/SqlCode carry the codes.
class FbError : public std::runtime_error {
public:
    explicit FbError(const std::string& message, ISC_STATUS gdsCode = 0, long sqlCode = 0)
        : std::runtime_error(message), GdsCode(gdsCode), SqlCode(sqlCode) {}

    ISC_STATUS GdsCode;
    long SqlCode;
};

// Entry points of the client API that the access layer uses, with the
// signatures of ibase.h.
struct FbApi {
    decltype(&::isc_attach_database) attach_database;
    decltype(&::isc_detach_database) detach_database;
    decltype(&::isc_database_info) database_info;
    decltype(&::isc_dsql_execute_immediate) dsql_execute_immediate;
    decltype(&::isc_start_multiple) start_multiple;
    decltype(&::isc_commit_transaction) commit_transaction;
    decltype(&::isc_rollback_transaction) rollback_transaction;
    decltype(&::isc_dsql_allocate_statement) dsql_allocate_statement;
    decltype(&::isc_dsql_prepare) dsql_prepare;
    decltype(&::isc_dsql_describe) dsql_describe;
    decltype(&::isc_dsql_describe_bind) dsql_describe_bind;
    decltype(&::isc_dsql_execute) dsql_execute;
    decltype(&::isc_dsql_execute2) dsql_execute2;
    decltype(&::isc_dsql_fetch) dsql_fetch;
    decltype(&::isc_dsql_free_statement) dsql_free_statement;
    decltype(&::isc_dsql_sql_info) dsql_sql_info;
    decltype(&::isc_create_blob2) create_blob2;
    decltype(&::isc_open_blob2) open_blob2;
    decltype(&::isc_put_segment) put_segment;
    decltype(&::isc_get_segment) get_segment;
    decltype(&::isc_close_blob) close_blob;
    decltype(&::isc_cancel_blob) cancel_blob;
    decltype(&::fb_interpret) interpret;
    decltype(&::isc_sqlcode) sqlcode;
    decltype(&::isc_get_client_version) get_client_version;
    decltype(&::isc_get_client_major_version) get_client_major_version;
    decltype(&::isc_get_client_minor_version) get_client_minor_version;
    decltype(&::fb_shutdown) shutdown;
};

struct FbClientVersion {
    int Major = 0;
    int Minor = 0;
    std::string Text; // as the library reports it, e.g. "LI-V3.0.11.33703 Firebird 3.0"
};

class FbClient {
public:
    // The client library at path, loaded on first use; an empty path means
    // the system's libfbclient. Throws FbError when the library cannot be
    // loaded or lacks an entry point.
    static const FbClient& Load(const std::string& path);

    const std::string& Path() const { return FPath; }
    const FbApi& Api() const { return FApi; }
    FbClientVersion Version() const;

    // Throws FbError with the interpreted status vector when status reports
    // an error.
    void Check(const ISC_STATUS* status) const;
    // The status vector as text, one line per entry, without a final break.
    std::string Interpret(const ISC_STATUS* status) const;

    FbClient(const std::string& path, void* handle, const FbApi& api)
        : FPath(path), FHandle(handle), FApi(api) {}
    FbClient(const FbClient&) = delete;
    FbClient& operator=(const FbClient&) = delete;

private:
    std::string FPath;
    void* FHandle; // dlopen handle, kept for the life of the process
    FbApi FApi;
};

// The version of the client library at path ("" = the system's).
FbClientVersion FbClientLibraryVersion(const std::string& path);

// A status vector, cleared on construction.
struct FbStatus {
    ISC_STATUS_ARRAY v{};
    ISC_STATUS* Vec() { return v; }
    bool Failed() const { return v[0] == 1 && v[1] != 0; }
};

} // namespace platform
