/*
 * Fills the catalogue hooks of the step table with functions that work on one shared catalogue.
 */
#include "updaterun/steps/Catalogue.h"

#include "updaterun/steps/CatalogueLoad.h"
#include "updaterun/steps/CatalogueRead.h"

namespace updaterun {

void InstallCatalogue(TRunSteps& Steps) {
    InstallCatalogue(Steps, nullptr);
}

void InstallCatalogue(TRunSteps& Steps, std::shared_ptr<TCatalogue> Catalogue) {
    // Both list hooks hold this pointer, so reading sees what loading stored, and the catalogue
    // lives as long as they do.
    if (!Catalogue) Catalogue = std::make_shared<TCatalogue>();
    Steps.SendServerNotifications = [](TRunHost& Host) { SendServerNotifications(Host); };
    Steps.LoadUpdateList = [Catalogue](TRunHost& Host) { LoadUpdateList(Host, *Catalogue); };
    Steps.ReadUpdateList = [Catalogue](TRunHost& Host) { ReadUpdateList(Host, *Catalogue); };
}

} // namespace updaterun
