#pragma once

// The module types the run treats apart: the server program, renoval
// itself, and the modules without a database (their installed version is
// the version of their executable, which goes to the server folder only).

namespace updaterun {

inline constexpr int kServerModuleType = 0;
inline constexpr int kUpdaterModuleType = 13;

constexpr bool IsNoDatabaseType(int ModuleType) {
    switch (ModuleType) {
    case kServerModuleType:
    case 9:
    case 10:
    case 11:
    case 12:
    case kUpdaterModuleType:
        return true;
    default:
        return false;
    }
}

} // namespace updaterun
