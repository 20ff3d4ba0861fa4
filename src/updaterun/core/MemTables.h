#pragma once

// The two in-memory tables of the run: the installed module databases
// (memVers) and the updates to install (memUpdate).

#include "support/MemTable.h"

#include <QDateTime>
#include <cstdint>
#include <string>

namespace updaterun {

struct TVersRow {
    int RecNo = 0;
    int ID = 0;
    std::string Name;
    int Year = 0;
    std::string Directory;
    std::string ModuleName;
    int ModuleType = 0;
    std::string Ver1;
    std::string Ver2;
    int Exist = 1;
};

struct TUpdateRow {
    int RecID = 0;
    int fID = 0;
    int fSubID = 0;
    std::string fName;
    std::string fVersion;
    QDateTime fDate;
    std::string fURL;
    std::string fChanges;
    std::string fFVersion;
    // The product element's optional "sha256" (hex digest of the package)
    // and "edsignature" (Base64 Ed25519 signature of the package) attributes.
    std::string fSha256;
    std::string fEdSignature;
    // The product's optional "size" attribute: the package's bytes; 0 when
    // the list gives none. The download takes no more than this.
    std::uint64_t fSize = 0;
    // The product's "required" text (empty: any lower version), which the
    // signature covers.
    std::string fRequired;
};

using TVersTable = support::TMemTable<TVersRow>;
using TUpdateTable = support::TMemTable<TUpdateRow>;

} // namespace updaterun
