/*
 * Builds the query for the list address and finds a local list in the application folder.
 */
#include "updaterun/core/ListSource.h"

#include "platform/Http.h"
#include "support/StringFuncs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace updaterun {

namespace fs = std::filesystem;

std::string ListQuery(const std::string& InstallationId, const std::string& OwnVersion) {
    // Escaping keeps characters such as & in a value from splitting the query.
    return "?serverclsid=" + platform::UrlEscape(InstallationId) +
           "&renovalver=" + platform::UrlEscape(OwnVersion);
}

std::string LocalListPath(const std::string& AppDir) {
    std::error_code ec;
    const fs::path exact = fs::path(AppDir) / kListName;
    if (fs::is_regular_file(exact, ec)) return exact.string();
    std::vector<std::string> found;
    // An unreadable folder sets ec and ends the loop instead of throwing.
    for (fs::directory_iterator it(AppDir, ec), end; !ec && it != end; it.increment(ec))
        if (support::UpperAscii(it->path().filename().string()) == kListName &&
            it->is_regular_file(ec))
            found.push_back(it->path().string());
    // Folder order is unspecified; sorting makes "Update.xml" win over "update.xml" each time.
    std::sort(found.begin(), found.end());
    return found.empty() ? std::string() : found.front();
}

} // namespace updaterun
