// The settings reader on any file: every value is taken, refused as bad
// with its default kept, or the file is refused; never a crash.
#include "platform/IniFile.h"
#include "platform/Settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    static const int fd = ::memfd_create("settings-fuzz", 0);
    if (fd < 0) return 0;
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, Data, Size, 0) != static_cast<ssize_t>(Size))
        return 0;
    const platform::SettingsLoad load =
        platform::LoadSettings("/proc/self/fd/" + std::to_string(fd));
    const platform::RenovalSettings& s = load.settings;
    // What the run relies on whatever the file says.
    if (!s.ServerAddress.empty() && s.ServerAddress.back() != '/') std::abort();
    if (s.DownloadCacheFolder.empty() || s.DownloadCacheFolder.front() != '/') std::abort();
    if (s.CatalogueMaxProducts < 1 || s.DownloadRetries < 0) std::abort();
    // A document written and read again holds the same sections, keys and
    // values (lines it does not understand may lose a trailing carriage return).
    platform::IniFile ini;
    ini.Parse(std::string_view(reinterpret_cast<const char*>(Data), Size));
    platform::IniFile again;
    again.Parse(ini.Text());
    if (again.Sections() != ini.Sections()) std::abort();
    for (const std::string& section : ini.Sections())
        for (const std::string& key : ini.Keys(section))
            if (again.Read(section, key) != ini.Read(section, key)) std::abort();
    return 0;
}
