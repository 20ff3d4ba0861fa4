#pragma once

// Where a run finds its update list, short of an update file: a local list
// in the application folder, which wins over the update server, else the
// update server's list address with the query that names the installation.

#include <string>

namespace updaterun {

// The name of the list, as a file and as an item of an update file.
inline constexpr char kListName[] = "UPDATE.XML";

// The query of the list address: installation and program version, escaped.
std::string ListQuery(const std::string& InstallationId, const std::string& OwnVersion);

// The local list of the application folder: "UPDATE.XML" in any case of
// letters ("UPDATE.XML" itself first); empty when there is none.
std::string LocalListPath(const std::string& AppDir);

} // namespace updaterun
