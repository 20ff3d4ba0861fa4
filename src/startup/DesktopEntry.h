#pragma once

// The association of update files in Linux desktops: a freedesktop MIME type
// for "*.vxr", a desktop entry whose Exec line opens the file with this
// program, and the entry as the type's default application. Written under the
// user's XDG folders ($XDG_DATA_HOME, $XDG_CONFIG_HOME), or under
// /usr/local/share and /etc/xdg when system-wide. Files go only into folders
// whose whole chain belongs to this user or root and is closed to others,
// through a new file renamed into place; an existing mimeapps.list is read
// only when it is this user's own file, not a link. So root started with a
// user's HOME writes nothing there.

#include <optional>
#include <string>

namespace startup {

inline constexpr char kUpdateFileMimeType[] = "application/x-veltarin-renoval";
inline constexpr char kDesktopFileName[] = "veltarin-renoval.desktop";
inline constexpr char kMimePackageFileName[] = "veltarin-renoval.xml";

struct DesktopPaths {
    std::string DataDir;   // holds mime/packages and applications
    std::string ConfigDir; // holds mimeapps.list
};

DesktopPaths UserDesktopPaths();
DesktopPaths SystemDesktopPaths();

// The Exec value that runs ExePath with the file: the path quoted and escaped
// as desktop entries require, then " %f". Nothing for a path that a desktop
// entry cannot hold (a line break).
std::optional<std::string> DesktopExecLine(const std::string& ExePath);

// Writes the three files and refreshes the desktop's caches when their tools
// are installed; false when a file could not be written.
bool WriteDesktopAssociation(const std::string& ExePath, const DesktopPaths& Paths);
bool WriteDesktopAssociation(const std::string& ExePath, bool SystemWide);

} // namespace startup
