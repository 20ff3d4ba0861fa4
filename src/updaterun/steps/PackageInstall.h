#pragma once

// Step::Package of the run: the package of the current update, checked against its
// digest and signature, is opened with the package password and walked once.
// The before and after scripts and the metadata scripts stay in memory for
// the database upgrade; module executables are written to the update folder
// and the server folder from the files they are extracted to, so no
// executable is held in memory; everything else is ignored.

namespace updaterun {

struct TRunSteps;

// Fills ProcessPackage and ReleasePackageArchive.
void InstallPackageStep(TRunSteps& Steps);

} // namespace updaterun
