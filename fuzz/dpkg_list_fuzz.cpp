// The system package manager's file lists: any bytes as the list of the
// package, looked up for a file as given and with its links resolved.
#include "platform/SystemPackage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view list(reinterpret_cast<const char*>(Data), Size);
    // The first line is the file looked for: it is found as a whole line only.
    const std::string wanted(list.substr(0, list.find('\n')));
    if (!wanted.empty() && wanted.find('\n') == std::string::npos &&
        !platform::FileListHolds(list, {wanted}))
        std::abort();
    platform::FileListHolds(list, {"/usr/bin/renoval", ""});
    // Through the folder, as the run reads it.
    static const std::string folder = [] {
        char pattern[] = "/tmp/renoval-dpkg-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return std::string(made ? made : "/nonexistent");
    }();
    std::ofstream(folder + "/renoval.list", std::ios::binary | std::ios::trunc)
        .write(list.data(), static_cast<std::streamsize>(list.size()));
    platform::ListedInSystemPackage("/usr/bin/renoval", "renoval", folder);
    return 0;
}
