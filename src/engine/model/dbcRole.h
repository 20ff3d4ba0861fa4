// A role (logins and users of other server types share the class).
#pragma once

#include "engine/model/dbcClasses.h"

#include <cstdint>

namespace engine {

enum TRoleKind : std::uint8_t {
    rkRole = 0,
    rkLogin = 1,
    rkUser = 2,
};

class TRolData : public TDbObj {
public:
    explicit TRolData(TObjs* Objs) : TDbObj(Objs) { Kind = okRole; }
    const char* ClassName() const override { return "TRolData"; }

    // "Role: " + name ("Login: ", "User: " for the other kinds).
    std::string GetKeyName() const override {
        switch (RoleKind) {
        case rkLogin:
            return "Login: " + Name;
        case rkUser:
            return "User: " + Name;
        default:
            return "Role: " + Name;
        }
    }

    std::uint8_t RoleKind = rkRole; // always rkRole for InterBase/Firebird
};

} // namespace engine
