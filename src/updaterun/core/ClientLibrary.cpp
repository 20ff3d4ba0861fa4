/*
 * Locates the Firebird client library and the 7-Zip program, and turns the client's version into
 * the server level for the schema engine. Both searches prefer the copy in the server folder and
 * fall back to the system. The version is asked from the loaded library, brought to four numbers,
 * and compared with fixed limits in ServerVersionFor.
 */
#include "updaterun/core/ClientLibrary.h"

#include "support/StringFuncs.h"

#include <QStandardPaths>
#include <QString>
#include <dlfcn.h>
#include <filesystem>
#include <regex>

namespace updaterun {

namespace {

// A library opened with dlopen; stays mapped after closing (the client
// library is not made to unload its runtime while the process lives).
class Library {
public:
    // RTLD_NOW makes a library with unresolved functions fail here instead of at a later call;
    // RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
    explicit Library(const std::string& path)
        : handle_(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}
    ~Library() {
        if (handle_) ::dlclose(handle_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    explicit operator bool() const { return handle_ != nullptr; }
    void* Symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

private:
    void* handle_;
};

// Links are followed, so a link to a library file counts. With ec a path that cannot be examined
// gives false instead of an exception.
bool IsFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

} // namespace

std::string FindClientLibrary(const std::string& ServerDir, const std::string& SystemLibrary) {
    // The name is appended directly, so ServerDir must end with a slash. The order of the list
    // decides which copy wins.
    for (const std::string& name : kServerClientLibraries)
        if (IsFile(ServerDir + name)) return ServerDir + name;
    if (SystemLibrary.empty()) return {};
    // A value with a slash is a path and is only checked for existence; a bare name is left to the
    // loader's own search.
    if (SystemLibrary.find('/') != std::string::npos)
        return IsFile(SystemLibrary) ? SystemLibrary : std::string();
    const Library library(SystemLibrary);
    if (!library) return {};
    // The path the loader chose, from any symbol of the library.
    Dl_info info{};
    // When the symbol is missing or the loader reports no absolute path, the bare name is
    // returned, which dlopen can resolve again.
    void* symbol = library.Symbol("isc_get_client_version");
    if (symbol && ::dladdr(symbol, &info) && info.dli_fname && *info.dli_fname == '/')
        return info.dli_fname;
    return SystemLibrary;
}

std::string FindArchiver(const std::string& ServerDir,
                         const std::vector<std::string>& SystemPrograms) {
    for (const std::string& name : kServerArchivers)
        if (IsFile(ServerDir + name)) return ServerDir + name;
    for (const std::string& name : SystemPrograms) {
        const QString found = QStandardPaths::findExecutable(QString::fromStdString(name));
        if (!found.isEmpty()) return found.toStdString();
    }
    return {};
}

std::string ReadClientLibraryVersion(const std::string& Path) {
    const Library library(Path);
    if (!library) return "0.0.0.0";
    using VersionText = void (*)(char*);
    using VersionNumber = int (*)();
    // The text is asked first because it also holds release and build. The two number calls are
    // the fallback and know neither, so zeros fill those places.
    if (auto text = reinterpret_cast<VersionText>(library.Symbol("isc_get_client_version"))) {
        char buffer[256] = {};
        text(buffer);
        if (std::string version = ClientVersionFromText(buffer); !version.empty()) return version;
    }
    auto major = reinterpret_cast<VersionNumber>(library.Symbol("isc_get_client_major_version"));
    auto minor = reinterpret_cast<VersionNumber>(library.Symbol("isc_get_client_minor_version"));
    if (major && minor) return std::to_string(major()) + "." + std::to_string(minor()) + ".0.0";
    return "0.0.0.0";
}

// Grammar of the client's version text:
//   text    := platform "-V" n "." n "." release "." build [ " " product " " major "." minor ]
// The V-numbers are the compatibility version of the interface (6.3 for
// Firebird 3); the product's own major and minor come after its name. The
// result is major.minor.release.build, like the library's file version.
std::string ClientVersionFromText(const std::string& Text) {
    std::smatch numbers;
    // In "LI-V6.3.11.33637 Firebird 3.0" this finds 6, 3, 11 and 33637. The rest, " Firebird 3.0",
    // then replaces 6 and 3 by 3 and 0, giving 3.0.11.33637.
    if (!std::regex_search(Text, numbers, std::regex(R"(V(\d+)\.(\d+)\.(\d+)\.(\d+))"))) return {};
    std::string major = numbers.str(1);
    std::string minor = numbers.str(2);
    std::smatch product;
    const std::string rest = numbers.suffix().str();
    // The product name must be a single word right after the build number; otherwise the V-numbers
    // stay as major and minor.
    if (std::regex_search(rest, product, std::regex(R"(^\s+\S+\s+(\d+)\.(\d+))"))) {
        major = product.str(1);
        minor = product.str(2);
    }
    return major + "." + minor + "." + numbers.str(3) + "." + numbers.str(4);
}

engine::TIBSQLServerVersionType ServerVersionFor(const std::string& ClientVersion) {
    engine::TIBSQLServerVersionType version = engine::st_FireBird_1x;
    if (support::CompareVersion("1.4.9999.9999", ClientVersion) == -1) {
        version = engine::st_FireBird_15;
        if (support::CompareVersion("1.9999.9999.9999", ClientVersion) == -1)
            version = engine::st_FireBird_2x;
    }
    return version;
}

engine::TIBSQLServerVersionType ServerVersionFor(const std::string& ClientVersion,
                                                 const std::string& ServerVersion) {
    constexpr const char* kLast2x = "2.9999.9999.9999";
    if (!ServerVersion.empty() && support::CompareVersion(kLast2x, ClientVersion) == -1 &&
        support::CompareVersion(kLast2x, ServerVersion) == -1)
        return engine::st_FireBird_3x;
    return ServerVersionFor(ClientVersion);
}

} // namespace updaterun
