#pragma once

// The script a vxsql command reads: a file, with the heap grown ahead for
// its load, or standard input ("-").

#include <fstream>
#include <istream>
#include <ostream>
#include <string>

namespace vxsql {

class TScriptInput {
public:
    // Opens Path ("-": In); false with the reason on Err, and the command
    // then ends with status 2.
    bool Open(const std::string& Path, std::istream& In, std::ostream& Err);
    std::istream& Stream() { return *script_; }

private:
    std::ifstream file_;
    std::istream* script_ = nullptr;
};

} // namespace vxsql
