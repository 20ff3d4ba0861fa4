/*
 * Decides whether an installation is offered a product released to a percentage of installations.
 * RolloutShare reads the percentage, RolloutBucket hashes installation, module type and version to
 * a number, and InRollout compares the two unless the share or the policy settles it first.
 */
#include "updaterun/steps/Rollout.h"

#include "platform/Signature.h"
#include "support/StringFuncs.h"

#include <charconv>
#include <cstdint>
#include <fmt/format.h>
#include <stdexcept>

namespace updaterun {

int RolloutShare(const pugi::xml_node& Product) {
    const pugi::xml_attribute attribute = Product.attribute("rollout");
    if (!attribute) return 100;
    const std::string text = support::Trimmed(attribute.value());
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so the end is compared too: "50%"
    // parses as 50 but is refused for what is left over.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > 100)
        throw std::runtime_error(
            fmt::format("\"{}\" is not a rollout share (1 to 100) in \"rollout\"", text));
    return value;
}

int RolloutBucket(const std::string& InstallationId, int SubID, const std::string& Version) {
    // The version in its sortable form, so that "1.1" and "1.1.0.0" are one
    // sample; the identifier as the settings give it.
    const std::string digest =
        platform::Sha256Hex(fmt::format("renoval-rollout-1\n{}\n{}\n{}\n", InstallationId, SubID,
                                        support::SortableVersion(Version)));
    std::uint64_t value = 0;
    // Sixteen hex digits are exactly 64 bits, so the value cannot overflow.
    std::from_chars(digest.data(), digest.data() + 16, value, 16);
    return static_cast<int>(value % 100);
}

bool InRollout(platform::RolloutPolicy Policy, int Share, const std::string& InstallationId,
               int SubID, const std::string& Version) {
    // The share comes first, so at 100 even NeverEarly is offered the product. Below that, share
    // 25 takes buckets 0 to 24.
    if (Share >= 100 || Policy == platform::RolloutPolicy::All) return true;
    if (Policy == platform::RolloutPolicy::NeverEarly) return false;
    return RolloutBucket(InstallationId, SubID, Version) < Share;
}

std::string HeldBackText(int Share) {
    return fmt::format("held back: rollout {}%", Share);
}

} // namespace updaterun
