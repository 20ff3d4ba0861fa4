#pragma once

// The update-file association: ".vxr" files open with this program.

#include <string>

namespace startup {

inline constexpr char kUpdateFileExt[] = ".vxr";
inline constexpr char kUpdateFileProgId[] = "Veltarin.Renoval";
inline constexpr char kUpdateFileDescription[] = "Veltarin Renoval File";

// The open command this program registers: the quoted executable path and %1.
std::string AssociationCommand(const std::string& ExePath);

// Whether the association must be (re)written, given the current command:
// none, the older form with %s, or a command naming this program's file name
// together with %s. A command with %1, or for another program, is left alone.
bool RegistrationNeeded(const std::string& Command, const std::string& ExePath);

// Writes the six association values in order (extension, identifier name,
// BrowserFlags, EditFlags, shell verb, command), then the desktop's MIME type
// and desktop entry (see DesktopEntry.h). Failures are silent.
void RegisterUpdateFiles(const std::string& ExePath, bool SystemWide);

} // namespace startup
