/*
 * Runs database backups and restores through the Firebird service manager. The constructor loads
 * the entry points and attaches; Backup and Restore each build a request as a byte string and hand
 * it to Run, which starts it and then collects its output until the service ends. The attachment
 * in FHandle is shared by all requests and released by the destructor. Errors reported by attach,
 * start and query come out as exceptions through FClient.Check.
 */
#include "platform/FbService.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

namespace platform {

// The service entry points of one client library. The library is opened a
// second time for them (the loader shares the mapping FbClient holds) and,
// like there, never closed.
struct FbService::Entries {
    // decltype only takes the function's type from the header, so the program need not be linked
    // against the client library.
    decltype(&::isc_service_attach) attach = nullptr;
    decltype(&::isc_service_detach) detach = nullptr;
    decltype(&::isc_service_start) start = nullptr;
    decltype(&::isc_service_query) query = nullptr;
};

namespace {

// Guards the table of loaded libraries in ServiceEntries.
std::mutex gEntriesMutex;

void* OpenAgain(const std::string& path) {
    if (!path.empty()) return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // The versioned name is tried first; if both fail, dlerror describes the last attempt.
    for (const char* name : {"libfbclient.so.2", "libfbclient.so"})
        if (void* h = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return h;
    return nullptr;
}

template <typename F> void Resolve(void* handle, const char* name, F& fn) {
    fn = reinterpret_cast<F>(dlsym(handle, name));
    // A missing function is reported at load time, so the entries handed out hold no null
    // pointers.
    if (!fn)
        throw FbError(std::string("The Firebird client library has no entry point ") + name + ".");
}

// Clumplet of a service parameter block: tag, one length byte, the bytes.
void AddString1(std::string& spb, char tag, const std::string& value) {
    // The length must fit into a single byte.
    if (value.size() > 255) throw FbError("A service parameter is too long.");
    spb += tag;
    spb += static_cast<char>(value.size());
    spb += value;
}

// Clumplet of a service action: tag, two length bytes (little-endian), the bytes.
void AddString2(std::string& spb, char tag, const std::string& value) {
    if (value.size() > 65535) throw FbError("A service parameter is too long.");
    spb += tag;
    // A length of 300 is written as the bytes 44 and 1.
    spb += static_cast<char>(value.size() & 0xFF);
    spb += static_cast<char>((value.size() >> 8) & 0xFF);
    spb += value;
}

} // namespace

static const FbService::Entries& ServiceEntries(const std::string& path) {
    static std::map<std::string, std::unique_ptr<FbService::Entries>> loaded;
    // Held during loading too, so two threads asking for the same path do not both load it.
    std::lock_guard<std::mutex> lock(gEntriesMutex);
    if (auto it = loaded.find(path); it != loaded.end()) return *it->second;
    void* handle = OpenAgain(path);
    if (!handle)
        throw FbError(std::string("Cannot load the Firebird client library: ") + dlerror());
    auto entries = std::make_unique<FbService::Entries>();
    Resolve(handle, "isc_service_attach", entries->attach);
    Resolve(handle, "isc_service_detach", entries->detach);
    Resolve(handle, "isc_service_start", entries->start);
    Resolve(handle, "isc_service_query", entries->query);
    const FbService::Entries& result = *entries;
    // Stored only after all four names were resolved; a failed load leaves no entry and the next
    // call tries again. The reference stays valid because entries are kept on the heap and not
    // removed.
    loaded.emplace(path, std::move(entries));
    return result;
}

FbService::FbService(const std::string& LibraryName, const std::string& Server,
                     const std::string& User, const std::string& Password)
    : FClient(FbClient::Load(LibraryName)), FApi(ServiceEntries(LibraryName)) {
    // Without a server name the local service manager is used; with server "db1" the name becomes
    // "db1:service_mgr".
    const std::string name = Server.empty() ? "service_mgr" : Server + ":service_mgr";
    if (name.size() > 65535) throw FbError("The service name is too long.");
    std::string spb;
    // The two version bytes must come first in the block. User and password are added only when
    // they are given.
    spb += static_cast<char>(isc_spb_version);
    spb += static_cast<char>(isc_spb_current_version);
    if (!User.empty()) AddString1(spb, isc_spb_user_name, User);
    if (!Password.empty()) AddString1(spb, isc_spb_password, Password);
    FbStatus status;
    FApi.attach(status.Vec(), static_cast<unsigned short>(name.size()), name.c_str(), &FHandle,
                static_cast<unsigned short>(spb.size()), spb.data());
    FClient.Check(status.v);
}

FbService::~FbService() {
    if (FHandle) {
        FbStatus status;
        // The status is ignored, since a destructor must not throw.
        FApi.detach(status.Vec(), &FHandle);
    }
}

void FbService::Backup(const std::string& Database, const std::string& BackupFile) {
    std::string request;
    // The action code opens the request and its arguments follow.
    request += static_cast<char>(isc_action_svc_backup);
    AddString2(request, isc_spb_dbname, Database);
    AddString2(request, isc_spb_bkp_file, BackupFile);
    Run(request, "backup");
}

void FbService::Restore(const std::string& BackupFile, const std::string& Database) {
    std::string request;
    request += static_cast<char>(isc_action_svc_restore);
    AddString2(request, isc_spb_bkp_file, BackupFile);
    AddString2(request, isc_spb_dbname, Database);
    // Create only: the server refuses a target that exists.
    const unsigned options = isc_spb_res_create;
    request += static_cast<char>(isc_spb_options);
    // The options have no length field; they are always four bytes, lowest first.
    for (int shift = 0; shift < 32; shift += 8)
        request += static_cast<char>((options >> shift) & 0xFF);
    Run(request, "restore");
}

void FbService::Run(const std::string& Request, const char* What) {
    // The API takes the length as an unsigned 16-bit number, and a longer request would be cut off
    // silently by the cast.
    if (Request.size() > 65535) throw FbError(std::string("The ") + What + " request is too long.");
    // FOutput holds the lines of the latest request only; if that fails midway, those received so
    // far remain.
    FOutput.clear();
    FbStatus status;
    FApi.start(status.Vec(), &FHandle, nullptr, static_cast<unsigned short>(Request.size()),
               Request.data());
    FClient.Check(status.v);
    WaitForEnd();
}

void FbService::WaitForEnd() {
    // One line of output per call; an empty line means the service has
    // ended, and a failed service reports its error through the status of
    // the query.
    const char items[] = {isc_info_svc_line};
    std::string buffer(16384, '\0');
    for (;;) {
        FbStatus status;
        FApi.query(status.Vec(), &FHandle, nullptr, 0, nullptr, sizeof items, items,
                   static_cast<unsigned short>(buffer.size()), buffer.data());
        FClient.Check(status.v);
        const auto* p = reinterpret_cast<const unsigned char*>(buffer.data());
        if (*p != isc_info_svc_line) return;
        // The reply is the item code, two length bytes (low byte first) and the text: bytes 44 and
        // 1 mean 300 characters.
        const std::size_t length = std::size_t(p[1]) | (std::size_t(p[2]) << 8);
        if (length == 0) return;
        // Checked before the text is copied, so a wrong length cannot lead past the end of the
        // buffer.
        if (length + 3 > buffer.size()) throw FbError("The service sent a malformed reply.");
        FOutput.emplace_back(buffer.data() + 3, length);
    }
}

} // namespace platform
