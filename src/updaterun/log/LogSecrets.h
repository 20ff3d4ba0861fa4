#pragma once

// Keeps the secrets of the run out of what leaves the window: the log file and
// the error report. Every place a secret could appear in a line is masked.

#include "platform/Settings.h"

#include <string>
#include <vector>

namespace updaterun {

struct TRunState;

// The secrets known from the settings: the database password, the
// enciphered package password, the list key.
std::vector<std::string> SettingsSecrets(const platform::RenovalSettings& Settings);
// Those of the settings and the package password the run deciphered.
std::vector<std::string> RunSecrets(const TRunState& Run);

// Text with every occurrence of each non-empty secret replaced by "***".
std::string HideSecrets(std::string Text, const std::vector<std::string>& Secrets);

} // namespace updaterun
