/*
 * Collects the run's secret strings and masks them in text. The collecting functions skip empty
 * values, and the masking works on its own copy of the text.
 */
#include "updaterun/log/LogSecrets.h"

#include "updaterun/core/RunState.h"

#include <algorithm>

namespace updaterun {

namespace {

constexpr char kMask[] = "***";

} // namespace

std::vector<std::string> SettingsSecrets(const platform::RenovalSettings& Settings) {
    std::vector<std::string> secrets;
    for (const std::string* s :
         {&Settings.DatabasePassword, &Settings.PackagePasswordEnciphered, &Settings.CipherKey})
        if (!s->empty()) secrets.push_back(*s);
    return secrets;
}

// A snapshot: a package password set later is missing from a list fetched earlier.
std::vector<std::string> RunSecrets(const TRunState& Run) {
    std::vector<std::string> secrets = SettingsSecrets(Run.Settings);
    if (!Run.PackagePassword.empty()) secrets.push_back(Run.PackagePassword);
    return secrets;
}

std::string HideSecrets(std::string Text, const std::vector<std::string>& Secrets) {
    // The longest first, so that a secret inside another one does not leave
    // the rest of the longer one behind.
    std::vector<const std::string*> order;
    for (const std::string& s : Secrets)
        if (!s.empty()) order.push_back(&s);
    std::sort(order.begin(), order.end(),
              [](const std::string* a, const std::string* b) { return a->size() > b->size(); });
    // With "abc" and "abcdef" as secrets, "abcdef" becomes "***"; the other order would leave
    // "***def".
    for (const std::string* secret : order) {
        std::size_t at = 0;
        while ((at = Text.find(*secret, at)) != std::string::npos) {
            Text.replace(at, secret->size(), kMask);
            // Steps past the mask, so a secret made of asterisks cannot match its own replacement
            // forever. For "x=abc" the search goes on at 5.
            at += sizeof(kMask) - 1;
        }
    }
    return Text;
}

} // namespace updaterun
