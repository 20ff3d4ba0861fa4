/*
 * Loads settings and refuses those without a cipher key or a format version, so callers can use
 * both unchecked.
 */
#include "PublishSettings.h"

#include "Secrets.h"

namespace publish {

platform::RenovalSettings LoadPublishSettings(const std::string& File) {
    const platform::SettingsLoad load = platform::LoadSettings(File);
    // Settings that came from anywhere but the file are refused.
    if (load.source != platform::SettingsLoad::Source::File)
        throw UsageError("cannot read the settings file " + File);
    if (load.settings.CipherKey.empty()) throw UsageError(File + " sets no [Catalogue] CipherKey");
    if (load.settings.ListFormatVersions.empty())
        throw UsageError(File + " sets no [Catalogue] FormatVersions");
    return load.settings;
}

std::string FormatVersion(const platform::RenovalSettings& Settings) {
    // front() is undefined on an empty list, hence the check while loading.
    return Settings.ListFormatVersions.front();
}

} // namespace publish
