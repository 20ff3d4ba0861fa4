#include "updaterun/steps/CatalogueRead.h"
#include "updaterun/core/ModuleTypes.h"
#include "updaterun/core/RunStage.h"
#include "updaterun/steps/InstalledVersion.h"
#include "updaterun/steps/Rollout.h"

#include "platform/unitRegistryFuncs.h"
#include "support/Cipher.h"
#include "support/StringFuncs.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fmt/format.h>
#include <optional>
#include <stdexcept>
#include <strings.h>

namespace updaterun {

namespace {

constexpr std::size_t kMaxProductNodes = 6;

// The deepest nesting of elements a list may have (the root element is
// level 1). A real list has four levels.
constexpr std::size_t kMaxListDepth = 256;

using support::Trimmed;

// The text of an element, without surrounding blanks.
std::string TextOf(const pugi::xml_node& Node) {
    return Trimmed(Node.text().get());
}

using support::ToInt;

// The package size of a product's "size" attribute: a positive number of
// bytes; 0 when the product gives none, or gives one that cannot be read
// (Unreadable then holds its text).
std::uint64_t SizeOf(const pugi::xml_node& Product, std::optional<std::string>& Unreadable) {
    Unreadable.reset();
    const pugi::xml_attribute attribute = Product.attribute("size");
    if (!attribute) return 0;
    const std::string text = Trimmed(attribute.value());
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0) {
        Unreadable = text;
        return 0;
    }
    return value;
}

int IntOf(const pugi::xml_node& Node, const char* What) {
    const std::string text = TextOf(Node);
    if (const std::optional<int> value = ToInt(text)) return *value;
    throw std::runtime_error(fmt::format("\"{}\" is not an integer in \"{}\"", text, What));
}

// What one walk over the whole list finds: the "product" elements below its
// root element in document order (the list's byte bound bounds how many)
// and whether it is nested deeper than kMaxListDepth.
struct TListShape {
    std::vector<pugi::xml_node> Products;
    bool TooDeep = false;
};

// Walks the elements below Under depth first in document order without
// recursion: a hostile list may be nested hundreds of thousands of levels
// deep, and a call per level would overflow the stack. The walk stops at the
// first element deeper than kMaxListDepth.
TListShape WalkList(const pugi::xml_node& Under) {
    TListShape shape;
    std::size_t depth = 1; // of node: Under's children are at level 1
    pugi::xml_node node = Under.first_child();
    while (node && node != Under) {
        if (node.type() == pugi::node_element) {
            if (depth > kMaxListDepth) {
                shape.TooDeep = true;
                return shape;
            }
            if (depth > 1 && ::strcasecmp(node.name(), "product") == 0)
                shape.Products.push_back(node);
            if (node.first_child()) {
                node = node.first_child();
                ++depth;
                continue;
            }
        }
        // Next in document order: the next sibling of the node or of the
        // nearest ancestor that has one.
        while (node != Under && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node != Under) node = node.next_sibling();
    }
    return shape;
}

// The lines of "changes": the text of each child node, joined with CR.
std::string ChangesOf(const pugi::xml_node& Changes) {
    std::string joined;
    bool first = true;
    for (pugi::xml_node line = Changes.first_child(); line; line = line.next_sibling()) {
        if (!first) joined += '\r';
        first = false;
        joined += line.type() == pugi::node_element ? line.text().get() : line.value();
    }
    return joined;
}

// The installed version an offer of Version for module type SubID replaces,
// with the module's name; nothing when no installed module takes it.
struct TMatch {
    std::string ModuleName;
    std::string Installed;
};

bool Takes(const std::string& Installed, const std::string& Version, const std::string& Required) {
    return support::CompareVersion(Installed, Version) == -1 &&
           (Required.empty() || Required == Installed);
}

std::optional<TMatch> Match(const TRunState& Run, int SubID, const std::string& Version,
                            const std::string& Required) {
    for (const TVersRow& row : Run.memVers.Rows)
        if (row.ModuleType == SubID) {
            if (Takes(row.Ver1, Version, Required)) return TMatch{row.ModuleName, row.Ver1};
        }
    if (!IsNoDatabaseType(SubID) || SubID >= platform::kModuleTypeCount) return std::nullopt;
    // A module without a database: the version of its executable.
    const std::string dir = platform::ReadCompanyString(fmt::format("InstallPath{}", SubID));
    const std::string& file = Run.Settings.ModuleFiles[static_cast<std::size_t>(SubID)];
    if (dir.empty() || file.empty()) return std::nullopt;
    const std::string exe = support::IncludeTrailingSlash(dir) + file;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(exe, ec)) return std::nullopt;
    const std::string installed = ExecutableVersion(SubID, exe);
    if (!Takes(installed, Version, Required)) return std::nullopt;
    return TMatch{file, installed};
}

bool Accepted(const std::string& FormatVersion, const std::vector<std::string>& Accepted) {
    return std::find(Accepted.begin(), Accepted.end(), FormatVersion) != Accepted.end();
}

// The memUpdate row of an offered product (its record id left to the caller);
// BadSize, when given, takes the text of a "size" that cannot be read.
TUpdateRow RowOf(const TRunState& Run, const pugi::xml_node& Product, int SubID,
                 const std::string& Version, const std::string& Required,
                 std::optional<std::string>* BadSize = nullptr) {
    TUpdateRow row;
    const pugi::xml_node id = FindElement(Product, "id");
    row.fID = id ? IntOf(id, "id") : 0;
    row.fSubID = SubID;
    row.fName = TextOf(FindElement(Product, "name"));
    row.fVersion = Version;
    row.fDate = ParseYYYYMMDD(TextOf(FindElement(Product, "last-release")));
    row.fURL = !Run.UpdateFile.empty() ? Run.UpdateFile : TextOf(FindElement(Product, "info-url"));
    if (const pugi::xml_node changes = FindElement(Product, "changes"))
        row.fChanges = ChangesOf(changes);
    row.fFVersion = support::SortableVersion(Version);
    row.fSha256 = Trimmed(Product.attribute("sha256").value());
    row.fEdSignature = Trimmed(Product.attribute("edsignature").value());
    std::optional<std::string> badSize;
    row.fSize = SizeOf(Product, badSize);
    if (BadSize) *BadSize = badSize;
    row.fRequired = Required;
    return row;
}

} // namespace

pugi::xml_node FindElement(const pugi::xml_node& Under, const char* Name) {
    return Under.find_node([Name](const pugi::xml_node& Node) {
        return Node.type() == pugi::node_element && ::strcasecmp(Node.name(), Name) == 0;
    });
}

QDateTime ParseYYYYMMDD(const std::string& Text, const QDateTime& Default) {
    const auto part = [&Text](std::size_t From, std::size_t Count) -> std::optional<int> {
        if (Text.size() < From + Count) return std::nullopt;
        const std::string digits = Text.substr(From, Count);
        if (!std::all_of(digits.begin(), digits.end(),
                         [](unsigned char c) { return std::isdigit(c) != 0; }))
            return std::nullopt;
        return std::stoi(digits);
    };
    const std::optional<int> year = part(0, 4), month = part(4, 2), day = part(6, 2);
    if (year && month && day && *year >= 1) {
        const QDate date(*year, *month, *day);
        if (date.isValid()) return QDateTime(date, QTime(0, 0));
    }
    return Default.isNull() ? QDateTime::currentDateTime() : Default;
}

void ReadUpdateList(TRunHost& Host, TCatalogue& Catalogue) {
    TRunState& run = Host.Run();
    TRunStage stage(Host, FailureBase::ReadList);
    Failure code = Failure::None;
    try {
        Host.AddLog("100", false);
        run.LastError.clear();
        run.WrittenExes.clear();
        support::EmptyMemTable(run.memUpdate, true);
        Catalogue.Offers.clear();
        Catalogue.HeldBack.clear();
        const pugi::xml_node root = Catalogue.List.document_element();
        // One walk over the whole list, before any lookup: its depth and its
        // products. Only the products an installed module takes count
        // against MaxProducts.
        const std::size_t maxProducts =
            static_cast<std::size_t>(std::max(run.Settings.CatalogueMaxProducts, 0));
        const TListShape shape = WalkList(Catalogue.List);

        // The publisher block and its three required elements.
        const pugi::xml_node vendor =
            root && !shape.TooDeep ? FindElement(root, "vendor") : pugi::xml_node();
        stage.Enter(2);
        if (shape.TooDeep) {
            run.LastError = ErrorText(
                fmt::format("the update list is nested more than {} levels deep", kMaxListDepth));
            throw Failure::ListTooDeep;
        }
        if (!vendor) {
            // An empty list: say why loading it failed.
            if (!Catalogue.LoadError.empty()) run.LastError = ErrorText(Catalogue.LoadError);
            throw Failure::ListVendorMissing;
        }
        stage.Enter(3);
        if (!FindElement(vendor, "name")) throw Failure::ListNameMissing;
        stage.Enter(4);
        if (!FindElement(vendor, "email")) throw Failure::ListEmailMissing;
        stage.Enter(5);
        const pugi::xml_node key = FindElement(vendor, "key");
        if (!key) throw Failure::ListKeyMissing;

        // The list's format must be one this program reads.
        stage.Enter(6);
        const std::string format = support::DecipherText(TextOf(key), run.Settings.CipherKey);
        if (!Accepted(format, run.Settings.ListFormatVersions)) throw Failure::ListFormatRejected;

        // A list for the other server type does not fit this installation.
        // The check has a code of its own, so the stage stays where it is;
        // the log shows the products' marker from here on.
        Host.AddLog("107", false);
        if (const pugi::xml_node type = FindElement(vendor, "servertypeid")) {
            const std::optional<int> number = ToInt(TextOf(type));
            if (!number) {
                run.LastError = ErrorText(
                    fmt::format("\"{}\" is not a server type in \"servertypeid\"", TextOf(type)));
                code = Failure::ListNotSuitable;
            } else if ((*number == 2 && !run.ServerType2) || (*number == 1 && run.ServerType2)) {
                code = Failure::ListNotSuitable;
            }
            if (code != Failure::None) throw code;
        }

        int counter = 0;
        std::size_t matched = 0;
        for (const pugi::xml_node& product : shape.Products) {
            Host.ProcessMessages();
            stage.Enter(7);
            const auto nodes =
                static_cast<std::size_t>(std::distance(product.begin(), product.end()));
            if (nodes > kMaxProductNodes) throw Failure::ListProductRejected;
            stage.Enter(8);
            const pugi::xml_node subidNode = FindElement(product, "subid");
            const pugi::xml_node versionNode = FindElement(product, "version");
            if (!subidNode || !versionNode) continue;
            const int subid = IntOf(subidNode, "subid");
            const std::string version = TextOf(versionNode);
            const std::string required = TextOf(FindElement(product, "required"));
            const std::optional<TMatch> match = Match(run, subid, version, required);
            if (!match) continue;
            if (++matched > maxProducts) {
                run.LastError = ErrorText(
                    fmt::format("the update list offers more than {} products for the installed "
                                "modules ([Catalogue] MaxProducts)",
                                maxProducts));
                throw Failure::ListProductRejected;
            }
            // A renoval the system's package manager installed is updated
            // by it: an offer of renoval itself would only be fetched and
            // put aside, night after night.
            if (subid == kUpdaterModuleType && run.OwnExeFromSystemPackage) {
                Host.AddLog(fmt::format("Актуализацията на renoval до версия {} е пропусната: "
                                        "renoval е инсталиран от пакет на системата и се "
                                        "актуализира от нейния пакетен мениджър",
                                        version),
                            true);
                continue;
            }
            // A product rolled out to a share of the installations that
            // leaves this one out is passed over; it does not hide a
            // repeated product either. An update file is installed as given.
            if (const int share = RolloutShare(product);
                run.UpdateFile.empty() && !InRollout(run.Settings.CatalogueRollout, share,
                                                     run.InstallationId, subid, version)) {
                Host.AddLog(fmt::format("Актуализация на модул {} към версия {}: {}", subid,
                                        version, HeldBackText(share)),
                            true);
                Catalogue.HeldBack.push_back({RowOf(run, product, subid, version, required),
                                              match->ModuleName, match->Installed, share});
                continue;
            }
            // One update per module type, version and required version: a
            // repeated product would install the same package again, while
            // one for another required version serves other databases.
            if (std::any_of(run.memUpdate.Rows.begin(), run.memUpdate.Rows.end(),
                            [&](const TUpdateRow& Row) {
                                return Row.fSubID == subid &&
                                       support::CompareVersion(Row.fVersion, version) == 0 &&
                                       Row.fRequired == required;
                            })) {
                Host.AddLog(fmt::format("Повторената актуализация на модул {} към версия {} е "
                                        "пропусната",
                                        subid, version),
                            true);
                continue;
            }

            std::optional<std::string> badSize;
            TUpdateRow row = RowOf(run, product, subid, version, required, &badSize);
            row.RecID = ++counter;
            if (badSize)
                Host.AddLog(fmt::format("Размерът \"{}\" на пакета на модул {} версия {} не е "
                                        "число; пакетът се изтегля без него",
                                        *badSize, subid, version),
                            true);
            run.memUpdate.Append(std::move(row));
            Catalogue.Offers.push_back({counter, match->ModuleName, match->Installed});
        }

        // Nothing offered: the products need no update.
        if (run.memUpdate.Rows.empty()) throw Failure::NoUpdatesNeeded;
        // Installed from the lowest version up, whatever the module.
        run.memUpdate.DisableControls();
        std::stable_sort(
            run.memUpdate.Rows.begin(), run.memUpdate.Rows.end(),
            [](const TUpdateRow& a, const TUpdateRow& b) { return a.fFVersion < b.fFVersion; });
        run.memUpdate.EnableControls();
    } catch (Failure detected) {
        code = detected;
    } catch (const std::exception& e) {
        run.LastError = ErrorText(e.what());
        code = stage.Code();
    }
    if (code == Failure::None) {
        Host.PostStep(Step::Start);
    } else {
        // A refused list offers nothing, not the products read before the fault.
        support::EmptyMemTable(run.memUpdate, true);
        Catalogue.Offers.clear();
        Host.PostStep(Step::Error, code);
    }
}

} // namespace updaterun
