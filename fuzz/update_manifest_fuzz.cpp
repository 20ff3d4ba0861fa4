// The manifest of an update file's list, from any XML: read and turned into
// the text its signature covers, or refused with a reason; never a crash.
#include "platform/Signature.h"
#include "updaterun/steps/CatalogueLoad.h"
#include "updaterun/steps/CatalogueRead.h"
#include "updaterun/steps/PackageIntegrity.h"
#include "updaterun/steps/UpdateFileIntegrity.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    pugi::xml_document list;
    try {
        updaterun::ParseList(std::string(reinterpret_cast<const char*>(Data), Size), list);
    } catch (const std::runtime_error&) {
        return 0;
    }
    const pugi::xml_node element = updaterun::FindElement(list, "manifest");
    if (!element) return 0;
    try {
        std::string signature;
        const platform::UpdateFileManifest manifest =
            updaterun::ReadManifestElement(element, signature);
        platform::UpdateFileSignatureText(manifest);
        platform::Base64Decode(signature);
    } catch (const updaterun::PackageRefused&) {
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
