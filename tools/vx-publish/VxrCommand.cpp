/*
 * Builds an update file: an encrypted 7z archive of the given files and a list, UPDATE.XML, whose
 * manifest names the items with their SHA-256 and is signed when a key is given. RunVxr packs
 * twice. The first archive, without the list, is read back for the order and digests of the items,
 * and the manifest is made from these. The second archive adds the list, is read back too, and
 * must yield the same items before Publish copies it to the requested path.
 */
#include "VxrCommand.h"

#include "ListCommand.h"
#include "PackageCommand.h"
#include "PublishSettings.h"
#include "Secrets.h"
#include "SevenZip.h"
#include "SignCommands.h"

#include "platform/PrivateTempDir.h"
#include "platform/SevenZipArchive.h"
#include "platform/Signature.h"
#include "support/StringFuncs.h"

#include <pugixml.hpp>

#include <filesystem>
#include <fmt/format.h>
#include <memory>
#include <stdexcept>

namespace publish {

namespace {

namespace fs = std::filesystem;

constexpr char kListName[] = "UPDATE.XML";

struct VxrOptions {
    std::string Settings;
    PasswordSource Password;
    std::string Product;
    int ServerType = 0;
    std::string SignKey;
    std::string Out;
    std::string Dir;
    std::string Archiver;
    std::vector<std::string> Files;
};

// Ignores ASCII case, so "update.xml" counts as the list too.
bool IsListName(const std::string& Name) {
    return support::UpperAscii(Name) == kListName;
}

// The items of the archive other than its list, in archive order, with the
// SHA-256 of what the archive holds: read back as the updater reads it.
std::vector<platform::UpdateFileItem>
ArchiveItems(const std::string& Program, const std::string& Archive, const std::string& Password) {
    platform::SevenZipArchive archive(Program);
    archive.SetPassword(Password);
    archive.OpenFile(Archive);
    archive.RequireEncryptedItems();
    const std::vector<std::string> digests = archive.ExtractAllWithDigests(
        [](std::size_t, const platform::SevenZipItem&) { return false; });
    std::vector<platform::UpdateFileItem> items;
    // The digests are indexed like the archive's items, the list among them, so the list is
    // skipped here without shifting the index.
    for (std::size_t i = 0; i < archive.Count(); ++i)
        if (!IsListName(archive.Item(i).Path)) items.push_back({archive.Item(i).Path, digests[i]});
    return items;
}

// The manifest element of the list: the product's fields as attributes,
// one "item" element per item, and the signature when there is a key.
void AddManifest(pugi::xml_node& Root, const platform::UpdateFileManifest& Manifest,
                 const std::string& SignKey) {
    pugi::xml_node element = Root.append_child("manifest");
    element.append_attribute("subid") = Manifest.SubID;
    element.append_attribute("version") = Manifest.Version.c_str();
    element.append_attribute("required") = Manifest.Required.c_str();
    // Server type 0 means none was given and is written as an empty attribute; 2 is written as
    // "2".
    element.append_attribute("servertypeid") =
        Manifest.ServerType == 0 ? "" : std::to_string(Manifest.ServerType).c_str();
    // The signed text is made from Manifest, not from the XML, so the items must be complete and
    // in their final order before this call.
    const std::string text = platform::UpdateFileSignatureText(Manifest);
    if (!SignKey.empty())
        element.append_attribute("signature") = SignWithKeyFile(SignKey, text).c_str();
    for (const platform::UpdateFileItem& item : Manifest.Items) {
        pugi::xml_node node = element.append_child("item");
        node.append_attribute("name") = item.Name.c_str();
        node.append_attribute("sha256") = item.Sha256.c_str();
    }
}

// Copies the finished file to Out under a temporary name first, so that
// Out is either the whole file or not there.
void Publish(const std::string& Made, const std::string& Out) {
    const fs::path out = fs::absolute(Out);
    // The temporary name lies in the same folder as Out, so the rename stays within one file
    // system and replaces Out in one step. The source may lie on another, hence the copy.
    const fs::path part = out.string() + ".part";
    std::error_code ec;
    fs::copy_file(Made, part, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(part, out, ec);
    if (ec) {
        // A separate code, so that the removal does not overwrite the error reported below.
        std::error_code ignored;
        fs::remove(part, ignored);
        throw std::runtime_error("cannot write " + out.string() + ": " + ec.message());
    }
}

void RunVxr(const VxrOptions& Options) {
    const platform::RenovalSettings settings = LoadPublishSettings(Options.Settings);
    SevenZipRun run;
    // A given archiver replaces both default names, so there is no falling back to 7zz or 7z.
    if (!Options.Archiver.empty()) run.Programs = {Options.Archiver};
    const std::string password = Options.Password.Read(run);

    // The product, checked as a list checks it before anything is packed.
    pugi::xml_document list;
    pugi::xml_node root = StartList(list, settings, Options.ServerType);
    AddProduct(root, Options.Product, {}, ProductPackage::UpdateFile);
    std::map<std::string, std::string> fields = ParseProductSpec(Options.Product);
    platform::UpdateFileManifest manifest;
    manifest.SubID = std::stoi(fields["subid"]);
    manifest.Version = fields["version"];
    // A field missing from the map reads as an empty string, so a product without "required" gets
    // an empty Required.
    manifest.Required = fields["required"];
    manifest.ServerType = Options.ServerType;

    const platform::PrivateTempDir stage("vx-publish-vxr");
    // The archives are made outside the staging folder, which is the child's working folder and
    // holds what is to be packed.
    const platform::PrivateTempDir work("vx-publish-vxr-out");
    std::vector<std::string> names = StageByName(Options.Dir, Options.Files, stage);
    for (const std::string& name : names)
        if (IsListName(name))
            throw UsageError(fmt::format("{} is the update file's list, which vx-publish writes; "
                                         "no other item may have that name",
                                         name));
    run.WorkDir = stage.Path();
    // MakeEncryptedArchive looks the program up again from the same run; this path is for reading
    // the archives back.
    const std::string program = ArchiverPath(run);

    // 7-Zip puts the items in an order of its own, the same with or without
    // the list among them: the manifest takes it from the items packed alone.
    const std::string items = work.Path() + "/items.7z";
    MakeEncryptedArchive(run, items, names, password);
    manifest.Items = ArchiveItems(program, items, password);
    AddManifest(root, manifest, Options.SignKey);
    // Written to the staging folder only now, because the manifest needs the digests from the
    // first archive. The list cannot hold a digest of itself, so ArchiveItems leaves it out.
    if (!list.save_file((stage.Path() + "/" + kListName).c_str(), "  "))
        throw std::runtime_error("cannot write the update list");

    names.push_back(kListName);
    const std::string made = work.Path() + "/update.vxr";
    MakeEncryptedArchive(run, made, names, password);
    // The comparison includes the order. With a.dll and b.exe, the second archive also holds
    // UPDATE.XML, but both readings must give the same two items in the same sequence.
    if (ArchiveItems(program, made, password) != manifest.Items)
        throw std::runtime_error("7-Zip stored the items of the update file otherwise than its "
                                 "manifest names them; nothing was written");
    // The last step, so a failure in anything before it leaves Out untouched.
    Publish(made, Options.Out);
}

} // namespace

void AddVxrCommand(CLI::App& App) {
    auto options = std::make_shared<VxrOptions>();
    CLI::App* vxr = App.add_subcommand(
        "vxr", "Make an update file (.vxr): the files and their update list in one package");
    vxr->add_option("--settings", options->Settings, "settings file of the updater")
        ->required()
        ->check(CLI::ExistingFile);
    options->Password.AddOptions(*vxr);
    vxr->add_option("--product", options->Product,
                    "'subid=N version=V [required=V] [name=TEXT] [date=YYYYMMDD] [id=N] "
                    "[changes=LINE|LINE] [url=URL]'")
        ->required();
    // The range applies only to a value that is given; without the option ServerType stays 0.
    vxr->add_option("--server-type", options->ServerType, "server type the file is meant for")
        ->check(CLI::Range(1, 2));
    vxr->add_option("--sign-key", options->SignKey,
                    "sign the file's manifest with this key of vx-publish keygen")
        ->check(CLI::ExistingFile);
    vxr->add_option("--out", options->Out, "the update file to write")->required();
    vxr->add_option("-C,--directory", options->Dir, "folder the file names are relative to")
        ->check(CLI::ExistingDirectory);
    vxr->add_option("--archiver", options->Archiver, "the 7-Zip program (default: 7zz, 7z)");
    vxr->add_option("files", options->Files, "files of the update, each stored under its file name")
        ->required();
    vxr->callback([options] {
        // Called before RunVxr, so this check comes before any settings are loaded or files
        // staged.
        options->Password.Require();
        RunVxr(*options);
    });
}

} // namespace publish
