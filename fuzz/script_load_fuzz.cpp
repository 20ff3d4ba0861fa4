// The whole load of a script: any bytes, any server version, dialect 1 or 3.
// A load never stops at an error and never crashes.
#include "engine/exec/dbcIBSQLExec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0) return 0;
    // The first byte chooses the server version and the starting dialect.
    const std::uint8_t choice = Data[0];
    std::vector<std::string> lines(1);
    for (std::size_t i = 1; i < Size; ++i) {
        if (Data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(Data[i]);
    }
    engine::TIBSQLExec exec;
    exec.IBServerOptions->SQLServerVersion = static_cast<engine::TIBSQLServerVersionType>(
        (choice & 0x0F) % (engine::st_InterBase_75 + 1));
    exec.IBServerOptions->SQLDialect = (choice & 0x10) ? 1 : 3;
    exec.OnErrorMessage = [](engine::TEngineComponent*, const std::string&) {};
    exec.LoadFromStrings(lines);
    return 0;
}
