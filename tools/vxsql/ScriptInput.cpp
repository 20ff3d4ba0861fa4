/*
 * Selects the script's stream: the caller's own for "-", otherwise a member file opened here.
 */
#include "ScriptInput.h"

#include "LoadMemory.h"

#include <cerrno>
#include <cstring>

namespace vxsql {

bool TScriptInput::Open(const std::string& Path, std::istream& In, std::ostream& Err) {
    script_ = &In;
    if (Path == "-") return true;
    // Binary mode keeps the script's CR LF bytes unchanged.
    file_.open(Path, std::ios::binary);
    if (!file_) {
        Err << "vxsql: cannot open " << Path << ": " << std::strerror(errno) << "\n";
        return false;
    }
    script_ = &file_;
    ReserveHeapFor(Path);
    return true;
}

} // namespace vxsql
