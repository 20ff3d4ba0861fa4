/*
 * Checks an update file, an archive that carries its own update list, against the manifest element
 * of that list. ExtractUpdateFile unpacks the archive and yields the digests that
 * CheckUpdateFileIntegrity later takes, indexed by archive item. The check reads the manifest,
 * verifies its signature when the settings hold a public key, and then compares the run's update
 * rows and the archive's items with it. Without a key a manifest is still compared, and the log
 * says that its signature was not verified.
 */
#include "updaterun/steps/UpdateFileIntegrity.h"

#include "platform/Signature.h"
#include "support/StringFuncs.h"
#include "updaterun/core/RunHost.h"
#include "updaterun/steps/CatalogueLoad.h"
#include "updaterun/steps/CatalogueRead.h"
#include "updaterun/steps/PackageIntegrity.h"

#include <pugixml.hpp>

#include <algorithm>
#include <deque>
#include <fmt/format.h>
#include <map>
#include <optional>
#include <strings.h>

namespace updaterun {
namespace {

// Larger than any index an archive can reach, so when there is no list the comparisons with the
// list's index are false for each item.
constexpr std::size_t kNoItem = static_cast<std::size_t>(-1);

// The most differences one refusal names; the rest are counted.
constexpr std::size_t kNamedProblems = 5;

using support::Trimmed;

using support::ToInt;

// The list item Step::LoadList reads: the first one.
std::size_t ListItemIndex(const platform::SevenZipArchive& Archive) {
    // Extraction and check both find the list through this function and so agree on it. A second
    // item that looks like a list is not exempt: CheckItems expects the manifest to name it.
    for (std::size_t i = 0; i < Archive.Count(); ++i)
        if (IsListItem(Archive.Item(i))) return i;
    return kNoItem;
}

// The manifest element of the list, as it is written; its text refuses what
// cannot be signed.
struct TReadManifest {
    platform::UpdateFileManifest Manifest;
    std::string Signature;
};

// pugixml returns empty text for an absent attribute, so a missing version, required version or
// signature reads the same as an empty one.
TReadManifest ReadManifest(const pugi::xml_node& Element) {
    TReadManifest read;
    platform::UpdateFileManifest& manifest = read.Manifest;
    const std::optional<int> subid = ToInt(Element.attribute("subid").value());
    if (!subid)
        throw PackageRefused(fmt::format("the update file's manifest has no module type "
                                         "(\"subid\" is \"{}\")",
                                         Element.attribute("subid").value()));
    manifest.SubID = *subid;
    manifest.Version = Trimmed(Element.attribute("version").value());
    manifest.Required = Trimmed(Element.attribute("required").value());
    const std::string serverType = Trimmed(Element.attribute("servertypeid").value());
    if (!serverType.empty()) {
        const std::optional<int> type = ToInt(serverType);
        // A written "0" is refused here, so it cannot pass for the 0 that CheckProduct accepts on
        // either server type.
        if (!type || (*type != 1 && *type != 2))
            throw PackageRefused(fmt::format(
                "the update file's manifest names no server type (\"servertypeid\" is \"{}\")",
                serverType));
        manifest.ServerType = *type;
    }
    read.Signature = Trimmed(Element.attribute("signature").value());
    for (const pugi::xml_node& item : Element.children()) {
        if (item.type() != pugi::node_element || ::strcasecmp(item.name(), "item") != 0) continue;
        // Tested before the item is added: a manifest with exactly kMaxArchiveItems items passes,
        // and the next item is refused.
        if (manifest.Items.size() == platform::kMaxArchiveItems)
            throw PackageRefused(fmt::format("the update file's manifest names more than {} items",
                                             platform::kMaxArchiveItems));
        // The name is kept as written, spaces included, because CheckItems looks it up by its
        // exact text; only the digest is trimmed.
        manifest.Items.push_back(
            {item.attribute("name").value(), Trimmed(item.attribute("sha256").value())});
    }
    return read;
}

// Every update the list offers is the product the manifest names, for an
// installation of its server type.
void CheckProduct(const TRunState& Run, const platform::UpdateFileManifest& Manifest) {
    const auto altered = [](const char* Field, const std::string& Listed,
                            const std::string& Signed) {
        return PackageRefused(fmt::format("the update list's \"{}\" is \"{}\", but the update "
                                          "file's manifest says \"{}\": the list was altered",
                                          Field, Listed, Signed));
    };
    // The signature covers the manifest and not the list's products, so an edited row would not
    // break it. Comparing each row with the manifest is what ties the two together.
    for (const TUpdateRow& row : Run.memUpdate.Rows) {
        if (row.fSubID != Manifest.SubID)
            throw altered("subid", std::to_string(row.fSubID), std::to_string(Manifest.SubID));
        // The manifest's values were trimmed when read, so the row's are trimmed as well;
        // otherwise a stray space would count as an alteration.
        if (Trimmed(row.fVersion) != Manifest.Version)
            throw altered("version", row.fVersion, Manifest.Version);
        if (Trimmed(row.fRequired) != Manifest.Required)
            throw altered("required", row.fRequired, Manifest.Required);
    }
    const int installation = Run.ServerType2 ? 2 : 1;
    if (Manifest.ServerType != 0 && Manifest.ServerType != installation)
        throw PackageRefused(fmt::format(
            "the update file's manifest is for server type {}, and this installation is of "
            "server type {} (the list's \"servertypeid\" was altered)",
            Manifest.ServerType, installation));
}

// The items of the archive other than the list, compared with the
// manifest's by name: each one's contents, the ones added and removed, and,
// when the names are the same, their order.
void CheckItems(const platform::SevenZipArchive& Archive, std::size_t ListIndex,
                const std::vector<std::string>& Sha256,
                const std::vector<platform::UpdateFileItem>& Signed, bool Verified) {
    // An archive may hold several items of one name, so each name keeps a queue of its places in
    // the manifest. For a manifest of a, b, a the queues are a: 0, 2 and b: 1; the archive's first
    // a takes place 0, the second takes 2, and a third is reported as added.
    std::map<std::string, std::deque<std::size_t>> signedAt;
    for (std::size_t j = 0; j < Signed.size(); ++j)
        signedAt[Signed[j].Name].push_back(j);
    std::vector<bool> found(Signed.size(), false);
    std::vector<std::size_t> order; // the manifest's place of each item found, in archive order
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < Archive.Count(); ++i) {
        if (i == ListIndex) continue;
        const std::string& name = Archive.Item(i).Path;
        const auto at = signedAt.find(name);
        if (at == signedAt.end() || at->second.empty()) {
            problems.push_back(fmt::format("item \"{}\" was added", name));
            continue;
        }
        const std::size_t j = at->second.front();
        at->second.pop_front();
        found[j] = true;
        order.push_back(j);
        // Sha256 is indexed by the archive's item number, with a slot for the list too, while
        // Signed is indexed by the manifest's place; the two numbers differ as soon as the list
        // precedes an item.
        if (Sha256.at(i) != Signed[j].Sha256)
            problems.push_back(fmt::format("item \"{}\" was changed", name));
    }
    for (std::size_t j = 0; j < Signed.size(); ++j)
        if (!found[j]) problems.push_back(fmt::format("item \"{}\" was removed", Signed[j].Name));
    // Without problems each manifest place was found exactly once, so order must read 0, 1, 2 and
    // so on. For a manifest of a, b, c and an archive of a, c, b it is 0, 2, 1: at k = 1 item c is
    // reported as moved to place 2 from its place 3. The loop ends there, as one move shifts other
    // items too. The list itself is not counted.
    if (problems.empty())
        for (std::size_t k = 0; k < order.size(); ++k)
            if (order[k] != k) {
                problems.push_back(fmt::format("item \"{}\" was moved (to place {}; its place "
                                               "is {})",
                                               Signed[order[k]].Name, k + 1, order[k] + 1));
                break;
            }
    if (problems.empty()) return;
    std::string text = fmt::format("the update file does not hold what its {}manifest names: ",
                                   Verified ? "signed " : "");
    for (std::size_t k = 0; k < problems.size() && k < kNamedProblems; ++k)
        text += (k ? "; " : "") + problems[k];
    // Seven problems give five named ones and "; and 2 more".
    if (problems.size() > kNamedProblems)
        text += fmt::format("; and {} more", problems.size() - kNamedProblems);
    throw PackageRefused(text);
}

} // namespace

// TReadManifest is local to this file, so its two parts are handed out separately. Signature is
// assigned only after the whole element was read; when that throws, the caller's string keeps its
// value.
platform::UpdateFileManifest ReadManifestElement(const pugi::xml_node& Element,
                                                 std::string& Signature) {
    TReadManifest read = ReadManifest(Element);
    Signature = std::move(read.Signature);
    return std::move(read.Manifest);
}

// An empty UpdateFile is ruled out first, because it would otherwise equal the empty fURL of a row
// without an address.
bool PackageIsUpdateFile(const TRunState& Run) {
    return !Run.UpdateFile.empty() && !Run.memUpdate.Rows.empty() &&
           Run.memUpdate.Rows.front().fURL == Run.UpdateFile;
}

std::vector<std::string> ExtractUpdateFile(platform::SevenZipArchive& Archive,
                                           const platform::SevenZipArchive::KeepFilter& Keep) {
    const std::size_t listIndex = ListItemIndex(Archive);
    // The list is kept whatever Keep answers, because CheckUpdateFileIntegrity reads its text
    // afterwards. Keep may be empty; then the list is the only item kept.
    return Archive.ExtractAllWithDigests(
        [&Keep, listIndex](std::size_t Index, const platform::SevenZipItem& Item) {
            return Index == listIndex || (Keep && Keep(Index, Item));
        });
}

void CheckUpdateFileIntegrity(TRunHost& Host, platform::SevenZipArchive& Archive,
                              const std::vector<std::string>& Sha256) {
    TRunState& run = Host.Run();
    const std::size_t listIndex = ListItemIndex(Archive);
    pugi::xml_document list;
    // Stays a null node, which tests as false, when the archive has no list or the list has no
    // manifest; both cases are treated alike below.
    pugi::xml_node element;
    if (listIndex != kNoItem) {
        std::string text;
        Archive.Extract(listIndex, text);
        try {
            ParseList(text, list);
        } catch (const std::exception& e) {
            throw PackageRefused(std::string("the update file's list cannot be read: ") + e.what());
        }
        element = FindElement(list, "manifest");
    }

    const std::string& keyText = run.Settings.PackagePublicKey;
    if (keyText.empty() && !element) {
        Host.AddLog("Opening:update file:not verified (no [Package] PublicKey)", false);
        return;
    }
    // Stays empty without a key in the settings; from here on that alone decides whether the
    // signature is verified and how the result is worded.
    std::optional<std::string> key;
    if (!keyText.empty()) {
        key = platform::Base64Decode(keyText);
        if (!key || key->size() != platform::kEd25519KeySize)
            throw PackageRefused("[Package] PublicKey in the settings is not the Base64 text of "
                                 "an Ed25519 public key");
        if (!element)
            throw PackageRefused("the update file is not signed (its UPDATE.XML has no "
                                 "manifest), and the settings require signed packages");
    }

    // element is not null here: without a key a missing manifest has returned above, and with a
    // key it was refused.
    const TReadManifest read = ReadManifest(element);
    std::string covered;
    // The text is built even when there is no key to verify it with, so a manifest with values
    // that cannot be signed is refused in both cases.
    try {
        covered = platform::UpdateFileSignatureText(read.Manifest);
    } catch (const std::invalid_argument& e) {
        throw PackageRefused(std::string("the update file's manifest cannot be checked: ") +
                             e.what());
    }
    if (key) {
        if (read.Signature.empty())
            throw PackageRefused("the update file's manifest is not signed (no signature), and "
                                 "the settings require signed packages");
        const std::optional<std::string> raw = platform::Base64Decode(read.Signature);
        if (!raw || raw->size() != platform::kEd25519SignatureSize)
            throw PackageRefused("the update file's manifest signature is not the Base64 text of "
                                 "an Ed25519 signature");
        if (!platform::Ed25519Verify(*key, covered, *raw))
            throw PackageRefused("the update file's manifest does not match its signature: the "
                                 "list was altered after signing, or signed with a key other "
                                 "than the public key of the settings");
    }
    // These comparisons come after the signature, so with a key set they rest on manifest values
    // that are already verified.
    CheckProduct(run, read.Manifest);
    CheckItems(Archive, listIndex, Sha256, read.Manifest.Items, key.has_value());
    Host.AddLog(key ? "Opening:update file:signature:ok"
                    : "Opening:update file:manifest:ok, signature not verified (no [Package] "
                      "PublicKey)",
                false);
}

} // namespace updaterun
