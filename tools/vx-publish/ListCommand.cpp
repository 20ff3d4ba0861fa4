/*
 * Builds an update list as an XML tree in memory and writes it out only once every product has
 * been accepted, so a bad description produces no output. A product description goes through
 * ParseProductSpec into a key map, which AddProduct checks and turns into an element under the
 * root that StartList made. StartList must therefore run first, and the document must outlive the
 * root, which is only a handle into it. The list subcommand runs both for its options, and both
 * can also be called from outside with ProductPackage telling where the package lies.
 */
#include "ListCommand.h"

#include "SignCommands.h"
#include "platform/Signature.h"

#include "PublishSettings.h"
#include "Secrets.h"
#include "support/Cipher.h"

#include <pugixml.hpp>

#include <cctype>
#include <fmt/format.h>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace publish {

namespace {

// Children a product element may have; the updater refuses more.
constexpr int kMaxProductNodes = 6;

struct ListOptions {
    std::string Settings;
    // Zero stands for "not given": the option itself admits only 1 and 2, and StartList leaves out
    // the element for zero.
    int ServerType = 0;
    std::string Out;
    std::vector<std::string> Products;
    std::string SignKey;
};

std::string ReadPackage(const std::string& Path) {
    // Binary mode keeps the bytes as they are on disk, since the digest, the size and the
    // signature are taken from this string.
    std::ifstream in(Path, std::ios::binary);
    if (!in) throw UsageError("cannot read " + Path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool AllDigits(const std::string& Text) {
    // Empty text is refused, so "subid=" without a value fails the number checks too. The
    // characters are taken as unsigned char because std::isdigit is undefined for negative values.
    return !Text.empty() && std::all_of(Text.begin(), Text.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; });
}

} // namespace

// The key checks come before the element is appended, but a package that cannot be read or too
// many children throw afterwards. Root then already holds a partial product, so a caller must drop
// the document after an exception.
void AddProduct(pugi::xml_node& Root, const std::string& Product, const std::string& SignKey,
                ProductPackage Package) {
    const bool listed = Package == ProductPackage::Listed;
    std::map<std::string, std::string> items = ParseProductSpec(Product);
    // A missing "url" is an error only for a listed product; in an update file the package is the
    // file itself.
    for (const char* required : {"subid", "version", "url"})
        if (!items.count(required) && (listed || std::string(required) != "url"))
            throw UsageError(fmt::format("product \"{}\" has no {}=", Product, required));
    // For an update file "file" and "rollout" count as unknown keys, and the message adds why they
    // make no sense there. A mistyped key is refused rather than silently left out of the list.
    for (const auto& [key, value] : items)
        if (key != "subid" && key != "version" && key != "url" && key != "required" &&
            key != "name" && key != "date" && key != "id" && key != "changes" &&
            ((key != "file" && key != "rollout") || !listed))
            throw UsageError(fmt::format("product \"{}\": unknown key {}{}", Product, key,
                                         key == "file" ? " (the update file is the package)"
                                         : key == "rollout"
                                             ? " (an update file is installed as given)"
                                             : ""));
    if (!AllDigits(items["subid"]) || std::stoi(items["subid"]) > 14)
        throw UsageError(fmt::format("product \"{}\": subid must be 0 to 14", Product));
    // Optional keys are looked up with count() before operator[], which would insert an empty
    // entry for a missing key. The code below would then take the key as given and write an empty
    // child.
    if (items.count("date") && (items["date"].size() != 8 || !AllDigits(items["date"])))
        throw UsageError(fmt::format("product \"{}\": date must be YYYYMMDD", Product));
    if (items.count("id") && !AllDigits(items["id"]))
        throw UsageError(fmt::format("product \"{}\": id must be a number", Product));

    // The length is tested before std::stoi, so a long run of digits cannot overflow it. "1" and
    // "100" pass, while "0", "101" and "1000" are refused.
    if (items.count("rollout") &&
        (!AllDigits(items["rollout"]) || items["rollout"].size() > 3 ||
         std::stoi(items["rollout"]) < 1 || std::stoi(items["rollout"]) > 100))
        throw UsageError(fmt::format("product \"{}\": rollout must be 1 to 100", Product));

    pugi::xml_node product = Root.append_child("product");
    // The share of the installations offered the product now; a reader
    // that does not know the attribute offers it to all.
    if (items.count("rollout") && std::stoi(items["rollout"]) < 100)
        product.append_attribute("rollout") = std::stoi(items["rollout"]);
    if (items.count("file")) {
        // The package is read once, and the digest, size and signature all come from that one
        // copy, so they describe the same bytes even if the file changes meanwhile.
        const std::string package = ReadPackage(items["file"]);
        product.append_attribute("sha256") = platform::Sha256Hex(package).c_str();
        product.append_attribute("size") = static_cast<unsigned long long>(package.size());
        if (!SignKey.empty()) {
            // A missing "required" is signed as empty text. The version and the required version
            // go into the signature exactly as written in the description, so editing them in the
            // finished list breaks it.
            const std::string required = items.count("required") ? items.at("required") : "";
            product.append_attribute("edsignature") =
                SignPackage(SignKey, package, std::stoi(items.at("subid")), items.at("version"),
                            required)
                    .c_str();
        }
    }
    // The lambda captures the product node by reference and appends in call order, so the calls
    // below fix the order of the children.
    const auto child = [&product](const char* name, const std::string& text) {
        product.append_child(name).text() = text.c_str();
    };
    if (items.count("id")) child("id", items["id"]);
    child("subid", items["subid"]);
    child("version", items["version"]);
    if (items.count("required")) child("required", items["required"]);
    if (items.count("name")) child("name", items["name"]);
    if (items.count("date")) child("last-release", items["date"]);
    if (items.count("url")) child("info-url", items["url"]);
    // All lines sit under one child, so "changes=A|B" gives two "line" elements but adds just one
    // to the count checked below. An empty value gives a "changes" element without lines.
    if (items.count("changes")) {
        pugi::xml_node changes = product.append_child("changes");
        std::istringstream lines(items["changes"]);
        for (std::string line; std::getline(lines, line, '|');)
            changes.append_child("line").text() = line.c_str();
    }
    // Attributes are not counted, only direct children. With a url, three are taken by subid,
    // version and info-url, which leaves room for three of id, required, name, last-release and
    // changes; a fourth makes 7 and throws.
    const auto nodes = std::distance(product.begin(), product.end());
    if (nodes > kMaxProductNodes)
        throw UsageError(fmt::format("product \"{}\" would have {} elements; the updater reads "
                                     "{} at most (leave out id, changes, name or date)",
                                     Product, nodes, kMaxProductNodes));
}

namespace {

void RunList(const ListOptions& Options) {
    const platform::RenovalSettings settings = LoadPublishSettings(Options.Settings);
    pugi::xml_document document;
    pugi::xml_node root = StartList(document, settings, Options.ServerType);
    for (const std::string& product : Options.Products)
        AddProduct(root, product, Options.SignKey, ProductPackage::Listed);

    // Without an output file the list goes to standard output, with the same two-blank indent as
    // the file.
    if (Options.Out.empty()) {
        document.save(std::cout, "  ");
        return;
    }
    if (!document.save_file(Options.Out.c_str(), "  "))
        throw UsageError("cannot write " + Options.Out);
}

} // namespace

pugi::xml_node StartList(pugi::xml_document& Document, const platform::RenovalSettings& Settings,
                         int ServerType) {
    // This discards whatever the document held, and node handles taken from it earlier become
    // invalid.
    Document.reset();
    pugi::xml_node decl = Document.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = Document.append_child("updates");
    pugi::xml_node vendor = root.append_child("vendor");
    vendor.append_child("name").text() = Settings.SupportWeb.c_str();
    vendor.append_child("email").text() = Settings.SupportEmail.c_str();
    // This is the same value the key subcommand prints after "key=". It needs settings with at
    // least one format version, which LoadPublishSettings makes sure of.
    vendor.append_child("key").text() =
        support::EncipherText(FormatVersion(Settings), Settings.CipherKey).c_str();
    if (ServerType != 0) vendor.append_child("servertypeid").text() = ServerType;
    return root;
}

// Scans the text once, with "at" as the position of the next unread character. For subid=1 name="A
// B" it gives subid as 1 and name as A B. The values are not judged here; AddProduct does that.
std::map<std::string, std::string> ParseProductSpec(const std::string& Product) {
    std::map<std::string, std::string> items;
    std::size_t at = 0;
    const auto blank = [&Product](std::size_t i) {
        return std::isspace(static_cast<unsigned char>(Product[i])) != 0;
    };
    while (true) {
        while (at < Product.size() && blank(at))
            ++at;
        // This is the only normal way out. It is reached after trailing blanks as well, and an
        // empty description gives an empty map, which AddProduct then refuses for its missing
        // keys.
        if (at == Product.size()) return items;
        const std::size_t equals = Product.find('=', at);
        std::string key =
            Product.substr(at, equals == std::string::npos ? std::string::npos : equals - at);
        // A blank or a quote inside the key shows a stray word: in "foo subid=1" the text before
        // the first "=" is "foo subid", which is refused instead of being taken as a key.
        if (equals == std::string::npos || key.empty() ||
            key.find_first_of(" \t\r\n\"") != std::string::npos)
            throw UsageError(fmt::format("product \"{}\": expected key=value at \"{}\"", Product,
                                         Product.substr(at)));
        at = equals + 1;
        std::string value;
        if (at < Product.size() && Product[at] == '"') {
            // There is no escape for a quote inside a quoted value; the next quote ends it. Two
            // quotes in a row give an empty value.
            const std::size_t close = Product.find('"', at + 1);
            if (close == std::string::npos)
                throw UsageError(fmt::format("product \"{}\": unclosed quote", Product));
            value = Product.substr(at + 1, close - at - 1);
            at = close + 1;
            // Text directly after the closing quote, as in name="A"B, is refused so that it is not
            // read as the start of the next key.
            if (at < Product.size() && !blank(at))
                throw UsageError(
                    fmt::format("product \"{}\": blank expected after a quote", Product));
        } else {
            // Only a blank ends an unquoted value, so it may contain further "=" signs:
            // "url=x?a=1" gives "x?a=1". A blank straight after the "=" gives an empty value.
            const std::size_t start = at;
            while (at < Product.size() && !blank(at))
                ++at;
            value = Product.substr(start, at - start);
        }
        // emplace keeps the first value and reports false for a key that is already there, which
        // exposes the repetition.
        if (!items.emplace(key, value).second)
            throw UsageError(fmt::format("product \"{}\": {} given twice", Product, key));
    }
}

void AddListCommand(CLI::App& App) {
    auto options = std::make_shared<ListOptions>();
    CLI::App* list = App.add_subcommand("list", "Print an update list (UPDATE.XML)");
    list->add_option("--settings", options->Settings, "settings file of the updater")
        ->required()
        ->check(CLI::ExistingFile);
    list->add_option("--server-type", options->ServerType, "server type the list is meant for")
        ->check(CLI::Range(1, 2));
    list->add_option("--out", options->Out, "write the list to this file instead");
    list->add_option("--sign-key", options->SignKey,
                     "sign each package given with file= with this key of vx-publish keygen")
        ->check(CLI::ExistingFile);
    // The vector collects every product given, and RunList adds them to the list in that order.
    list->add_option("--product", options->Products,
                     "'subid=N version=V url=URL [required=V] [name=TEXT] [date=YYYYMMDD] "
                     "[id=N] [changes=LINE|LINE] [file=PATH] [rollout=PERCENT]'");
    list->callback([options] { RunList(*options); });
}

} // namespace publish
