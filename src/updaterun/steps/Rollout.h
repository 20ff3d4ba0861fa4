#pragma once

// Phased rollouts: an update list may offer a product to a share of the
// installations only, through the product's optional "rollout" attribute (a
// whole percentage, 1 to 100; absent means 100). Whether an installation is
// in the share follows from a stable hash of its identifier with the
// product's module type and version: the same installation gets the same
// answer every night, a larger share only adds installations, and another
// version draws a fresh sample.

#include "platform/Settings.h"

#include <pugixml.hpp>

#include <string>

namespace updaterun {

// The share of a product element: 100 without a "rollout" attribute.
// Throws std::runtime_error for a value that is not a whole number from 1
// to 100.
int RolloutShare(const pugi::xml_node& Product);

// The installation's place for the product, 0 to 99: it is in every share
// larger than this.
int RolloutBucket(const std::string& InstallationId, int SubID, const std::string& Version);

// Whether the installation is offered a product at Share under Policy.
bool InRollout(platform::RolloutPolicy Policy, int Share, const std::string& InstallationId,
               int SubID, const std::string& Version);

// The visible line of a product an installation is not offered yet.
std::string HeldBackText(int Share);

} // namespace updaterun
