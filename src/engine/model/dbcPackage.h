// A PSQL package: its header (the routines it publishes) and its body. The
// header text is the object's Source; the body's text is BodySource. The
// routines' bodies are not separate objects: what they reference is linked
// to the package, and a reference to a packaged routine links to it too.
#pragma once

#include "engine/model/dbcClasses.h"

#include <string>
#include <vector>

namespace engine {

class TPkgData : public TDbObj {
public:
    explicit TPkgData(TObjs* Objs) : TDbObj(Objs) { Kind = okPackage; }
    const char* ClassName() const override { return "TPkgData"; }

    // Names of the routines the header or the body declares, in order, each once.
    void AddRoutine(const std::string& Name, bool Function) {
        std::vector<std::string>& list = Function ? Functions : Procedures;
        for (const std::string& n : list)
            if (n == Name) return;
        list.push_back(Name);
    }

    std::vector<std::string> Functions;
    std::vector<std::string> Procedures;
    std::string BodySource; // PACKAGE BODY text from AS on; empty until one is read
    bool HasHeader = false;
    bool HasBody = false;
};

} // namespace engine
