/*
 * Loads the update list into the shared catalogue from one of three sources: the run's update
 * file, a local list, or the update server. LoadUpdateList clears the previous result, deciphers
 * the package password and picks the source; all three hand their text to ParseList, which leaves
 * either a parsed document or an empty one. Failures go two ways: a thrown one ends in the error
 * step, while a server failure or an update file without a list only fills LoadError and still
 * posts Step::ReadList. The start-up notifications are independent of this path.
 */
#include "updaterun/steps/CatalogueLoad.h"

#include "platform/BoundedFile.h"
#include "platform/CodePage.h"
#include "platform/Http.h"
#include "platform/SevenZipArchive.h"
#include "support/Cipher.h"
#include "support/StringFuncs.h"
#include "updaterun/core/ListSource.h"
#include "updaterun/core/RunStage.h"

#include <algorithm>
#include <cctype>
#include <fmt/format.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace updaterun {

namespace {

using support::UpperAscii;

// A list file, refused when it is larger than a list can be.
std::string ReadListFile(const std::string& Path) {
    platform::BoundedRead read = platform::ReadBoundedFile(Path, kMaxListBytes);
    if (!read.ok) throw std::runtime_error(read.error);
    return std::move(read.text);
}

// The encoding named in the XML declaration, lower-cased; empty when none.
std::string DeclaredEncoding(const std::string& Text) {
    // The declaration must open the text: a byte order mark or a blank before it yields no name,
    // and ParseList then leaves detection to the parser.
    if (Text.compare(0, 5, "<?xml") != 0) return {};
    const std::size_t end = Text.find("?>");
    const std::string decl = Text.substr(0, end);
    const std::size_t at = decl.find("encoding");
    if (at == std::string::npos) return {};
    const std::size_t open = decl.find_first_of("\"'", at);
    if (open == std::string::npos) return {};
    // The closing quote must be the same character as the opening one, so both quoting styles
    // work: encoding='Windows-1251' gives "windows-1251".
    const std::size_t close = decl.find(decl[open], open + 1);
    if (close == std::string::npos) return {};
    std::string name = decl.substr(open + 1, close - open - 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

platform::HttpOptions ListOptions() {
    platform::HttpOptions options;
    options.ConnectTimeoutSeconds = 15;
    options.LowSpeedSeconds = 60;
    options.TotalTimeoutSeconds = 300;
    options.FollowRedirects = true;
    // The same bound that ParseList and ReadListFile apply, so the three sources share one limit.
    options.MaxBytes = kMaxListBytes;
    return options;
}

// Step::LoadList for an update file: the 7z archive opened with the package
// password, its "UPDATE.XML" item parsed as the list. An update file without
// that item leaves the list empty.
void LoadFromUpdateFile(TRunHost& Host, TCatalogue& Catalogue,
                        std::unique_ptr<platform::SevenZipArchive>& Archive, TRunStage& Stage) {
    TRunState& run = Host.Run();
    Stage.Enter(1, "601:" + run.UpdateFile);
    // Opened only as a test, while the stage is still 1, so an unreadable path is reported apart
    // from an archive that cannot be opened at stage 2.
    if (!std::ifstream(run.UpdateFile, std::ios::binary))
        throw std::runtime_error(run.UpdateFile + ": cannot be opened");
    Stage.Enter(2);
    // The archive is read where it is.
    Archive = std::make_unique<platform::SevenZipArchive>(run.ArchiveLibrary);
    Archive->SetPassword(run.PackagePassword);
    Archive->OpenFile(run.UpdateFile);
    // Only the maker packs encrypted items: an update file with others
    // cannot be opened (602), the reason in the error text.
    Archive->RequireEncryptedItems();
    Stage.Enter(3);
    for (std::size_t i = 0; i < Archive->Count(); ++i) {
        const platform::SevenZipItem& item = Archive->Item(i);
        Host.AddLog("604:" + item.Path, false);
        if (!IsListItem(item)) continue;
        Stage.Enter(4, "6041");
        // Checked against the archive's stated size before anything is unpacked; ParseList checks
        // the extracted text again.
        if (item.Size > kMaxListBytes)
            throw std::runtime_error(
                fmt::format("{} of {} has {} bytes; an update list may have {} at most", item.Path,
                            run.UpdateFile, item.Size, kMaxListBytes));
        // The buffer belongs to the run, so content from earlier use must not precede the list.
        run.ExtractBuffer.clear();
        Archive->ExtractAll(
            [i](std::size_t Index, const platform::SevenZipItem&) { return Index == i; });
        Archive->Extract(i, run.ExtractBuffer);
        Host.AddLog("6042", false);
        Host.AddLog("6043", false);
        ParseList(run.ExtractBuffer, Catalogue.List);
        Host.AddLog("6044", false);
        break;
    }
    // ParseList throws on a document without a root element, so an empty list here means that no
    // item matched. It is recorded, not thrown, and the step still completes.
    if (!Catalogue.List.document_element())
        Catalogue.LoadError = fmt::format("{} holds no {}", run.UpdateFile, kListName);
}

// Step::LoadList from the update server. A list that cannot be had leaves the list
// empty and says why in LoadError (Step::ReadList refuses the empty list).
void LoadFromServer(TRunHost& Host, TCatalogue& Catalogue) {
    TRunState& run = Host.Run();
    Host.AddLog("608", false);
    const platform::HttpOptions options = ListOptions();
    Host.AddLog("609", false);
    const platform::HttpResult reply = platform::HttpGet(run.ListURL, options);
    Host.AddLog("610", false);
    std::string failure;
    // A negative status carries the transport's own error text; otherwise the reply's status is
    // named, for example 404.
    if (reply.Status < 0)
        failure = reply.Error;
    else if (!reply.Ok())
        failure = fmt::format("the update server answered with HTTP status {}", reply.Status);
    Host.AddLog("611", false);
    Host.AddLog("612", false);
    if (failure.empty()) {
        // Caught here so that a malformed reply counts as a failed download. Let through, it would
        // reach LoadUpdateList's handler and post the error step instead of Step::ReadList.
        try {
            ParseList(reply.Body, Catalogue.List);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    if (!failure.empty()) {
        Catalogue.List.reset();
        Catalogue.LoadError = "the update list could not be loaded: " + failure;
        Host.AddLog(
            fmt::format("Информацията за актуализиране не може да бъде заредена: {}", failure),
            true);
    }
    Host.AddLog("613", false);
}

} // namespace

// The whole path is compared: "update.xml" matches, but "data/update.xml" in a subfolder does not.
bool IsListItem(const platform::SevenZipItem& Item) {
    return !Item.IsFolder && UpperAscii(Item.Path) == kListName;
}

void SendServerNotifications(TRunHost& Host) {
    const TRunState& run = Host.Run();
    if (run.Settings.ServerAddress.empty()) return; // no update server
    // The script path is appended as is, so ServerAddress has to end with a slash.
    const std::string url = run.Settings.ServerAddress + "scripts/serverinfo.php";
    // Short time-outs: a dead server must not hold the start up.
    platform::HttpOptions options;
    options.ConnectTimeoutSeconds = 5;
    options.TotalTimeoutSeconds = 10;
    options.LowSpeedSeconds = 0;
    for (const char* action : {"1", "2"})
        platform::PostForm(url, {{"action", action}, {"serverclsid", run.InstallationId}}, options);
}

// Clears the old password first, so a failure cannot leave it in use. LoadUpdateList calls this
// before choosing a source, so an undecipherable password ends the step even when the list would
// come from the server.
void DecipherPackagePassword(TRunState& Run) {
    Run.PackagePassword.clear();
    try {
        Run.PackagePassword =
            support::DecipherText(Run.Settings.PackagePasswordEnciphered, Run.Settings.CipherKey);
    } catch (const support::CipherError& e) {
        throw std::runtime_error(
            fmt::format("the package password of the settings cannot be used: {}", e.what()));
    }
}

void ParseList(const std::string& Text, pugi::xml_document& List) {
    // Emptied before any check, so each throw below leaves List empty and not holding the previous
    // document.
    List.reset();
    // The limit is inclusive: 16,777,216 bytes pass, one more is refused.
    if (Text.size() > kMaxListBytes)
        throw std::runtime_error(fmt::format("the update list has {} bytes; it may have {} at most",
                                             Text.size(), kMaxListBytes));
    const std::string encoding = DeclaredEncoding(Text);
    const bool cp1251 = encoding == "windows-1251" || encoding == "cp1251";
    // pugixml has no decoder for code page 1251, so such text is converted first. Its declaration
    // still names 1251 afterwards, which is why the parser is told UTF-8 outright below.
    // load_buffer copies its input, so the local string may go out of scope.
    const std::string utf8 = cp1251 ? platform::Cp1251ToUtf8(Text) : std::string();
    const std::string& source = cp1251 ? utf8 : Text;
    const pugi::xml_parse_result result =
        List.load_buffer(source.data(), source.size(), pugi::parse_default,
                         cp1251 ? pugi::encoding_utf8 : pugi::encoding_auto);
    if (!result) {
        List.reset();
        // The offset counts bytes of the parsed text. For a converted list that is the UTF-8 copy,
        // where a Cyrillic letter takes two bytes: after ten of them the reported place lies ten
        // bytes beyond the one in the file.
        throw std::runtime_error(
            fmt::format("the update list is not well-formed XML: {} at byte {}",
                        result.description(), result.offset));
    }
}

void LoadUpdateList(TRunHost& Host, TCatalogue& Catalogue) {
    TRunState& run = Host.Run();
    TRunStage stage(Host, FailureBase::LoadList);
    bool failed = false;
    Failure code = Failure::None;
    // Declared outside the try block so that the archive outlives a failure and is released at one
    // place for both outcomes.
    std::unique_ptr<platform::SevenZipArchive> archive;
    try {
        Host.AddLog("600", false);
        run.LastError.clear();
        Catalogue.List.reset();
        Catalogue.LoadError.clear();
        run.ListIsLocal = false;
        // The package password, for the update file here and the packages later.
        DecipherPackagePassword(run);
        if (!run.UpdateFile.empty()) {
            LoadFromUpdateFile(Host, Catalogue, archive, stage);
        } else {
            // A local list wins: the server is not asked.
            const std::string local = LocalListPath(run.AppDir);
            // Emptying the address steers the test below to the local branch; it stays empty in
            // the run state afterwards.
            if (!local.empty()) run.ListURL.clear();
            Host.AddLog("605:" + run.ListURL, false);
            if (!run.ListURL.empty()) {
                stage.Reach(7);
                LoadFromServer(Host, Catalogue);
            } else {
                // Set before the throw because the Failure handler discards the thrown value and
                // the posted code comes from the stage.
                stage.Reach(Failure::ListAddressMissing);
                if (local.empty()) {
                    Host.AddLog("606", false);
                    throw Failure::ListAddressMissing; // no list anywhere
                }
                // Moves on from the missing-address code, so a local list that is too large or
                // malformed is reported as stage 6.
                stage.Reach(6);
                ParseList(ReadListFile(local), Catalogue.List);
                run.ListIsLocal = true;
                Host.AddLog("607", false);
            }
        }
        Host.AddLog("614", false);
        stage.Complete();
    } catch (Failure) {
        // Ended without a list; the stage says where.
        failed = true;
    } catch (const std::exception& e) {
        Host.AddLog("615", false);
        run.LastError = ErrorText(e.what());
        failed = true;
    } catch (...) {
        Host.AddLog("616", false);
        run.LastError = ErrorText("unknown exception");
        failed = true;
    }
    Host.AddLog("617", false);
    // Releases the archive before the next step is posted.
    archive.reset();
    Host.AddLog(fmt::format("618:{}", stage.Number()), false);
    // Exactly one step is posted. A failed server load also counts as success here; Step::ReadList
    // then finds no vendor block and reports LoadError.
    if (!failed)
        Host.PostStep(Step::ReadList);
    else
        Host.PostStep(Step::Error, code != Failure::None ? code : stage.Code());
}

} // namespace updaterun
