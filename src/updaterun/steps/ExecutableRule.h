#pragma once

// Writing a module executable of a package (extracted to Run().ExtractFile) to
// the update folder and the server folder. The server folder's running
// program is not overwritten in place: the old file is moved aside to the
// extension ".tmp" (listed under "DeleteFiles" in the server configuration
// for the server program to delete), and the new one is written beside the
// target, flushed and renamed into place, so the target is at every moment
// either the old or the new file.

#include "platform/Settings.h"

#include <array>
#include <string>

namespace updaterun {

class TRunHost;

// A package item's path as the rules compare it: upper-cased as Unicode text
// (the paths are UTF-8, as 7-Zip lists them).
std::string ItemName(const std::string& Path);

// The first module type whose executable name, upper-cased, is Name (an
// upper-cased item path); -1 when none is.
int ModuleTypeOfItem(const std::array<std::string, platform::kModuleTypeCount>& ModuleFiles,
                     const std::string& Name);

struct TRunState;

// The files the executable rule makes of a package item: its module type
// and its path in the update folder and in the server folder (empty where
// it is not written). A module's executable is written under the module
// table's name whatever the case of the item's name, so that it replaces
// the module's file instead of lying beside it; any other executable keeps
// its stored path.
struct TExecutableTargets {
    int Type = -1;
    std::string UpdateFile;
    std::string ServerFile;
    // renoval, installed from the system's package: written to the update
    // folder only, its package manager updates it.
    bool LeftToPackageManager = false;
};
TExecutableTargets ExecutableTargets(const TRunState& Run, const std::string& Path,
                                     const std::string& Name);

// Applies the executable rule to the item with stored path Path and
// upper-cased path Name. A failed write into the server folder restores
// what this call moved aside and is only logged; a failed write into the
// update folder throws.
void WriteExecutable(TRunHost& Host, const std::string& Path, const std::string& Name);

} // namespace updaterun
