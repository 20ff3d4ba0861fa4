/*
 * Decides whether the stored open command for update files must be replaced, and writes the
 * association. main passes the current command to RegistrationNeeded and registers on a yes or on
 * "regonly".
 */
#include "startup/Registration.h"

#include "platform/unitRegistryFuncs.h"
#include "startup/DesktopEntry.h"

namespace startup {

using platform::ClassesWriteInteger;
using platform::ClassesWriteString;

std::string AssociationCommand(const std::string& ExePath) {
    return "\"" + ExePath + "\" %1";
}

bool RegistrationNeeded(const std::string& Command, const std::string& ExePath) {
    if (Command.empty()) return true;
    if (Command == "\"" + ExePath + "\" %s") return true;
    // For /opt/a/renoval, an entry "/old/renoval" %s is rewritten, but "/old/renoval" %1 stays. An
    // empty file name is ruled out because find would match it in every command.
    const size_t slash = ExePath.find_last_of('/');
    const std::string fileName = slash == std::string::npos ? ExePath : ExePath.substr(slash + 1);
    return !fileName.empty() && Command.find(fileName) != std::string::npos &&
           Command.find("%s") != std::string::npos;
}

void RegisterUpdateFiles(const std::string& ExePath, bool SystemWide) {
    const std::string progId = kUpdateFileProgId;
    ClassesWriteString(kUpdateFileExt, "", progId);
    ClassesWriteString(progId, "", kUpdateFileDescription);
    ClassesWriteInteger(progId, "BrowserFlags", 8);
    ClassesWriteInteger(progId, "EditFlags", 0);
    ClassesWriteString(progId + "\\shell", "", "open");
    ClassesWriteString(progId + "\\shell\\open\\command", "", AssociationCommand(ExePath));
    WriteDesktopAssociation(ExePath, SystemWide);
}

} // namespace startup
