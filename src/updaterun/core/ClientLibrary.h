#pragma once

// The Firebird client library and the 7-Zip program the run uses: the copies
// in the server program's folder when they are there, else the system's. The
// client library's version decides the server version the schema engine
// writes for. (The version is read here through the library's own simple
// version calls; the Firebird access layer can take this over.)

#include "engine/frame/dbcDBOptions.h"

#include <string>
#include <vector>

namespace updaterun {

// File names of the client library looked for in the server folder.
inline const std::vector<std::string> kServerClientLibraries = {"libfbclient.so",
                                                                "libfbclient.so.2"};
// Program names of 7-Zip looked for in the server folder.
inline const std::vector<std::string> kServerArchivers = {"7zz", "7z"};

// The server folder's client library, else the full path of SystemLibrary as
// the dynamic loader finds it; empty when there is none.
std::string FindClientLibrary(const std::string& ServerDir, const std::string& SystemLibrary);
// The server folder's 7-Zip program, else the first of SystemPrograms found
// in PATH; empty when there is none.
std::string FindArchiver(const std::string& ServerDir,
                         const std::vector<std::string>& SystemPrograms);

// "major.minor.release.build" of a Firebird client library (3.0.11.33637
// for the client of Firebird 3.0.11), asked from the library itself;
// "0.0.0.0" when it cannot be loaded or does not say.
std::string ReadClientLibraryVersion(const std::string& Library);

// The version in the client's version text ("LI-V6.3.11.33637 Firebird 3.0"
// gives 3.0.11.33637); empty when the text holds none.
std::string ClientVersionFromText(const std::string& Text);

// st_FireBird_1x by default; st_FireBird_15 above 1.4.9999.9999;
// st_FireBird_2x above 1.9999.9999.9999.
engine::TIBSQLServerVersionType ServerVersionFor(const std::string& ClientVersion);
// The level for a client library and the server it attached to (both as
// "major.minor.release.build"): st_FireBird_3x when both are Firebird 3 or
// later (above 2.9999.9999.9999), else the level of the client as above. An
// unknown server version ("" or "0.0.0.0") never gives st_FireBird_3x.
engine::TIBSQLServerVersionType ServerVersionFor(const std::string& ClientVersion,
                                                 const std::string& ServerVersion);

} // namespace updaterun
