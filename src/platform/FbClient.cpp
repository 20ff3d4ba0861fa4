#include "platform/FbClient.h"

#include "platform/Termination.h"

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace platform {

namespace {

// Libraries stay loaded until the process ends: the client library starts
// threads and registers exit handlers of its own (the embedded engine in
// particular), and unloading it under them crashes at exit. A path is
// therefore opened once and its table kept.
std::mutex gClientsMutex;
std::map<std::string, std::unique_ptr<FbClient>>& Clients() {
    static std::map<std::string, std::unique_ptr<FbClient>> clients;
    return clients;
}

// At exit every loaded library is shut down: open attachments end and the
// embedded engine flushes its databases and joins its threads before the
// process tears down what those threads use.
void ShutdownClients() {
    std::lock_guard<std::mutex> lock(gClientsMutex);
    for (auto& [path, client] : Clients()) {
        client->Api().shutdown(10000, fb_shutrsn_app_stopped);
    }
}

// The client library reacts to SIGINT and SIGTERM on its own: it chains its
// handler in front of the program's and, on a thread of its own, shuts every
// attachment and itself down while the program still runs (and may be
// tearing itself down at the same time). A program that handles these
// signals itself (it has called PrepareTermination) refuses that shutdown
// here and ends its work in its own order; any other program keeps the
// library's behaviour.
int RefuseSignalShutdown(const int Reason, const int, void*) {
    return Reason == fb_shutrsn_signal && TerminationWakeFd() >= 0 ? 1 : 0;
}

void* OpenLibrary(const std::string& path, std::string& error) {
    if (!path.empty()) {
        void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) error = dlerror();
        return h;
    }
    for (const char* name : {"libfbclient.so.2", "libfbclient.so"}) {
        if (void* h = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return h;
        error = dlerror();
    }
    return nullptr;
}

template <typename F>
void Resolve(void* handle, const std::string& label, const char* name, F& fn) {
    dlerror();
    void* sym = dlsym(handle, name);
    if (!sym) {
        throw FbError("The Firebird client library " + label + " has no entry point " + name + ".");
    }
    fn = reinterpret_cast<F>(sym);
}

} // namespace

const FbClient& FbClient::Load(const std::string& path) {
    std::lock_guard<std::mutex> lock(gClientsMutex);
    auto& clients = Clients();
    if (auto it = clients.find(path); it != clients.end()) return *it->second;

    const std::string label = path.empty() ? "libfbclient" : "\"" + path + "\"";
    std::string error;
    void* handle = OpenLibrary(path, error);
    if (!handle) {
        throw FbError("Cannot load the Firebird client library " + label + ": " + error);
    }
    FbApi api{};
    try {
        Resolve(handle, label, "isc_attach_database", api.attach_database);
        Resolve(handle, label, "isc_detach_database", api.detach_database);
        Resolve(handle, label, "isc_database_info", api.database_info);
        Resolve(handle, label, "isc_dsql_execute_immediate", api.dsql_execute_immediate);
        Resolve(handle, label, "isc_start_multiple", api.start_multiple);
        Resolve(handle, label, "isc_commit_transaction", api.commit_transaction);
        Resolve(handle, label, "isc_rollback_transaction", api.rollback_transaction);
        Resolve(handle, label, "isc_dsql_allocate_statement", api.dsql_allocate_statement);
        Resolve(handle, label, "isc_dsql_prepare", api.dsql_prepare);
        Resolve(handle, label, "isc_dsql_describe", api.dsql_describe);
        Resolve(handle, label, "isc_dsql_describe_bind", api.dsql_describe_bind);
        Resolve(handle, label, "isc_dsql_execute", api.dsql_execute);
        Resolve(handle, label, "isc_dsql_execute2", api.dsql_execute2);
        Resolve(handle, label, "isc_dsql_fetch", api.dsql_fetch);
        Resolve(handle, label, "isc_dsql_free_statement", api.dsql_free_statement);
        Resolve(handle, label, "isc_dsql_sql_info", api.dsql_sql_info);
        Resolve(handle, label, "isc_create_blob2", api.create_blob2);
        Resolve(handle, label, "isc_open_blob2", api.open_blob2);
        Resolve(handle, label, "isc_put_segment", api.put_segment);
        Resolve(handle, label, "isc_get_segment", api.get_segment);
        Resolve(handle, label, "isc_close_blob", api.close_blob);
        Resolve(handle, label, "isc_cancel_blob", api.cancel_blob);
        Resolve(handle, label, "fb_interpret", api.interpret);
        Resolve(handle, label, "isc_sqlcode", api.sqlcode);
        Resolve(handle, label, "isc_get_client_version", api.get_client_version);
        Resolve(handle, label, "isc_get_client_major_version", api.get_client_major_version);
        Resolve(handle, label, "isc_get_client_minor_version", api.get_client_minor_version);
        Resolve(handle, label, "fb_shutdown", api.shutdown);
    } catch (...) {
        // Nothing of this library has run yet, so closing it is safe.
        dlclose(handle);
        throw;
    }
    using ShutdownCallbackFn = decltype(&::fb_shutdown_callback);
    if (auto* callback =
            reinterpret_cast<ShutdownCallbackFn>(dlsym(handle, "fb_shutdown_callback"))) {
        ISC_STATUS_ARRAY status{};
        callback(status, RefuseSignalShutdown, fb_shut_confirmation, nullptr);
    }
    // Registered after the library's own exit handlers, so it runs first.
    static const bool shutdownRegistered = std::atexit(ShutdownClients) == 0;
    (void)shutdownRegistered;
    auto client = std::make_unique<FbClient>(path, handle, api);
    const FbClient& result = *client;
    clients.emplace(path, std::move(client));
    return result;
}

FbClientVersion FbClient::Version() const {
    FbClientVersion v;
    char text[256] = {};
    FApi.get_client_version(text);
    v.Text = text;
    v.Major = FApi.get_client_major_version();
    v.Minor = FApi.get_client_minor_version();
    return v;
}

std::string FbClient::Interpret(const ISC_STATUS* status) const {
    std::string message;
    const ISC_STATUS* p = status;
    char line[1024];
    while (FApi.interpret(line, sizeof line, &p) > 0) {
        if (!message.empty()) message += '\n';
        message += line;
    }
    return message;
}

void FbClient::Check(const ISC_STATUS* status) const {
    if (!(status[0] == 1 && status[1] != 0)) return;
    std::string message = Interpret(status);
    if (message.empty()) message = "Firebird error " + std::to_string(status[1]) + ".";
    throw FbError(message, status[1], FApi.sqlcode(status));
}

FbClientVersion FbClientLibraryVersion(const std::string& path) {
    return FbClient::Load(path).Version();
}

} // namespace platform
