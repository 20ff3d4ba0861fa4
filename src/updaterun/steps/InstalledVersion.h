#pragma once

// The installed version of a module without a database is its executable's.
// A Linux program tells it in its package note, a Windows one in its version
// resource; for a program that tells neither, the run keeps what it installed:
// when the executable rule writes a module's executable, the version of the
// update and the SHA-256 of the bytes go into the registry store
// ("InstalledVersion%d", "InstalledSha256%d"), and they count for as long as
// the file is still those bytes.

#include <string>

namespace updaterun {

// Records that Version of module Type was installed as the bytes whose
// SHA-256 digest (lower-case hex) is Sha256.
void RecordInstalledVersion(int Type, const std::string& Version, const std::string& Sha256);

// The version of module Type's executable Exe: its own, else the one
// recorded when the run wrote exactly this file, else "0.0.0.0".
std::string ExecutableVersion(int Type, const std::string& Exe);

} // namespace updaterun
