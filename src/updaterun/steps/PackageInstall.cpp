#include "updaterun/steps/PackageInstall.h"

#include "platform/SevenZipArchive.h"
#include "updaterun/core/RunHost.h"
#include "updaterun/core/RunStage.h"
#include "updaterun/core/RunSteps.h"
#include "updaterun/steps/ExecutableRule.h"
#include "updaterun/steps/PackageIntegrity.h"
#include "updaterun/steps/PackageRoom.h"
#include "updaterun/steps/UpdateFileIntegrity.h"

#include <QString>
#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <memory>
#include <set>
#include <stdexcept>

namespace updaterun {
namespace {

const std::string kBeforeScript = "BEFORESQL.TXT";
const std::string kAfterScript = "AFTERSQL.TXT";

// A package item that must never be written: the step fails with 306.
class ItemPathRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Executables that cannot all be written: the step fails with 306 before
// anything is unpacked.
class NoRoomForExecutables : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The extension of a path with its dot, or empty.
std::string ExtractFileExt(const std::string& Path) {
    const auto slash = Path.find_last_of("/\\");
    const auto dot = Path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return Path.substr(dot);
}

// Lines of a script as a string list loads them: CR LF, LF or CR end a
// line; a last line without an end counts, an empty one after the last end
// does not.
std::vector<std::string> TextLines(const std::string& Text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < Text.size()) {
        const std::size_t end = Text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(Text.substr(start));
            break;
        }
        lines.push_back(Text.substr(start, end - start));
        start = end + (Text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// An item the step writes as an executable: the extension ".EXE", or the
// name of a module's executable (Linux programs have no extension).
bool IsExecutable(const TRunState& Run, const std::string& Name, const std::string& Ext) {
    return Ext == ".EXE" || ModuleTypeOfItem(Run.Settings.ModuleFiles, Name) != -1;
}

// The stage of the walk that extracts a script item (2 the before script,
// 3 the after script, 4 a metadata script); 0 for any other item.
int ScriptStage(const std::string& Name, const std::string& Ext) {
    if (Name == kBeforeScript) return 2;
    if (Name == kAfterScript) return 3;
    return Ext == ".SQL" ? 4 : 0;
}

// The folder part of a path, with its slash.
std::string FolderOf(const std::string& Path) {
    const auto slash = Path.find_last_of('/');
    return slash == std::string::npos ? std::string() : Path.substr(0, slash + 1);
}

// Every file the step will write, by the sizes the archive lists: the
// executables, at the places the executable rule writes them to. Scripts
// stay in memory and everything else is not unpacked.
std::vector<TPlannedWrite> PlannedWrites(const TRunState& Run,
                                         const platform::SevenZipArchive& Archive) {
    std::vector<TPlannedWrite> writes;
    for (std::size_t i = 0; i < Archive.Count(); ++i) {
        const platform::SevenZipItem& item = Archive.Item(i);
        const std::string name = ItemName(item.Path);
        const std::string ext = ExtractFileExt(name);
        if (item.IsFolder || ScriptStage(name, ext) != 0 || !IsExecutable(Run, name, ext)) continue;
        const TExecutableTargets targets = ExecutableTargets(Run, item.Path, name);
        for (const std::string& file : {targets.UpdateFile, targets.ServerFile})
            if (!file.empty()) writes.push_back({FolderOf(file), item.Size});
    }
    return writes;
}

// A script item larger than [Package] MaxScriptBytes: the step fails at the
// stage that extracts it before anything is unpacked.
class ScriptTooLarge : public std::runtime_error {
public:
    ScriptTooLarge(int Stage, const std::string& Message)
        : std::runtime_error(Message), stage_(Stage) {}
    int Stage() const { return stage_; }

private:
    int stage_;
};

// Scripts are held in memory whole, so their listed sizes are bounded
// before the one decompression pass.
void CheckScriptSizes(const TRunState& Run, const platform::SevenZipArchive& Archive) {
    const std::uint64_t bound = Run.Settings.PackageMaxScriptBytes;
    for (std::size_t i = 0; i < Archive.Count(); ++i) {
        const platform::SevenZipItem& item = Archive.Item(i);
        const std::string name = ItemName(item.Path);
        const int stage = item.IsFolder ? 0 : ScriptStage(name, ExtractFileExt(name));
        if (stage != 0 && item.Size > bound)
            throw ScriptTooLarge(
                stage, fmt::format("the package's script \"{}\" has {} bytes; a script may have "
                                   "{} at most ([Package] MaxScriptBytes); nothing was written",
                                   item.Path, item.Size, bound));
    }
}

// Item names are compared without regard to case: two items whose names
// differ only in case would be written one over the other, the last one
// winning. An empty executable is no program. Either refuses the package
// (301) before anything is written.
void CheckItemNames(const TRunState& Run, const platform::SevenZipArchive& Archive) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < Archive.Count(); ++i) {
        const platform::SevenZipItem& item = Archive.Item(i);
        if (item.IsFolder) continue;
        const std::string name = ItemName(item.Path);
        if (!names.insert(name).second)
            throw std::runtime_error(fmt::format(
                "the package holds \"{}\" more than once (names are compared without regard "
                "to case); the package is refused",
                item.Path));
        const std::string ext = ExtractFileExt(name);
        if (item.Size == 0 && ScriptStage(name, ext) == 0 && IsExecutable(Run, name, ext))
            throw std::runtime_error(fmt::format(
                "the package's executable \"{}\" is empty; the package is refused", item.Path));
    }
}

class PackageInstaller {
public:
    void ProcessPackage(TRunHost& Host);
    void Release() { PackageArchive.reset(); }

private:
    void Open(TRunHost& Host);
    // A script item into Run().ExtractBuffer.
    void ExtractItem(TRunHost& Host, std::size_t Index);
    // An executable item: its extracted file as Run().ExtractFile.
    void ExtractExecutable(TRunHost& Host, std::size_t Index);

    std::unique_ptr<platform::SevenZipArchive> PackageArchive;
};

void PackageInstaller::Open(TRunHost& Host) {
    TRunState& run = Host.Run();
    // Nothing of a package that fails its digest or signature is opened. An
    // update file is checked against the manifest of its own list instead,
    // once its items are unpacked.
    const bool updateFile = PackageIsUpdateFile(run);
    if (!updateFile) CheckPackageIntegrity(Host);

    PackageArchive = std::make_unique<platform::SevenZipArchive>(run.ArchiveLibrary);
    PackageArchive->SetPassword(run.PackagePassword);
    std::uint64_t shownTotal = 0;
    PackageArchive->SetProgress(
        [&Host, shownTotal](std::uint64_t Total, std::uint64_t Completed) mutable {
            if (Total != shownTotal) {
                shownTotal = Total;
                Host.ReportExtractProgress(true, static_cast<std::int64_t>(Total));
            }
            Host.ReportExtractProgress(false, static_cast<std::int64_t>(Completed));
            Host.ProcessMessages();
        });
    // The package file is read where it is.
    PackageArchive->OpenFile(run.PackageFile);
    // An item that is not encrypted was not packed by the maker.
    PackageArchive->RequireEncryptedItems();

    for (std::size_t i = 0; i < PackageArchive->Count(); ++i)
        if (PackageArchive->Item(i).UnsafePath)
            throw ItemPathRefused("the package item \"" + PackageArchive->Item(i).Path +
                                  "\" has an absolute path or one that climbs out of its "
                                  "folder; the package is refused");

    CheckItemNames(run, *PackageArchive);
    CheckScriptSizes(run, *PackageArchive);
    const std::string shortage =
        RoomShortage(PlannedWrites(run, *PackageArchive), FolderRoom, MaxFileBytes());
    if (!shortage.empty()) throw NoRoomForExecutables(shortage);

    // The one decompression pass keeps only what the step uses, each item
    // in a file of the archive's private folder, and shows a wrong password
    // for archives whose item list is not encrypted.
    const auto used = [&run](std::size_t, const platform::SevenZipItem& Item) {
        if (Item.IsFolder) return false;
        const std::string name = ItemName(Item.Path);
        const std::string ext = ExtractFileExt(name);
        return name == kBeforeScript || name == kAfterScript || ext == ".SQL" ||
               IsExecutable(run, name, ext);
    };
    if (updateFile)
        CheckUpdateFileIntegrity(Host, *PackageArchive, ExtractUpdateFile(*PackageArchive, used));
    else
        PackageArchive->ExtractAll(used);
}

void PackageInstaller::ExtractItem(TRunHost& Host, std::size_t Index) {
    TRunState& run = Host.Run();
    run.ExtractBuffer.clear();
    Host.AddLog("Opening:loop:extract:begin:", false);
    PackageArchive->Extract(Index, run.ExtractBuffer);
    Host.AddLog("Opening:loop:extract:end:", false);
    Host.ProcessMessages();
}

void PackageInstaller::ExtractExecutable(TRunHost& Host, std::size_t Index) {
    TRunState& run = Host.Run();
    run.ExtractFile.clear();
    Host.AddLog("Opening:loop:extract:begin:", false);
    run.ExtractFile = PackageArchive->ExtractedFile(Index);
    Host.AddLog("Opening:loop:extract:end:", false);
    Host.ProcessMessages();
}

void PackageInstaller::ProcessPackage(TRunHost& Host) {
    TRunState& run = Host.Run();
    TRunStage stage(Host, FailureBase::Package);
    Failure code = Failure::None;
    try {
        Host.AddLog("Opening:begin", false);
        run.LastError.clear();
        stage.Reach(1);
        Open(Host);

        Host.AddLog("Opening:loop:begin", false);
        for (std::size_t i = 0; i < PackageArchive->Count(); ++i) {
            stage.Reach(2);
            Host.ProcessMessages();
            const platform::SevenZipItem& item = PackageArchive->Item(i);
            const std::string path = item.Path;
            const std::string name = ItemName(path);
            const std::string ext = ExtractFileExt(name);
            Host.AddLog("Opening:loop:" + name, false);
            if (!item.IsFolder) {
                if (name == kBeforeScript) {
                    run.BeforeScript.clear();
                    ExtractItem(Host, i);
                    run.BeforeScript = TextLines(run.ExtractBuffer);
                    continue;
                }
                stage.Reach(3);
                if (name == kAfterScript) {
                    run.AfterScript.clear();
                    ExtractItem(Host, i);
                    run.AfterScript = TextLines(run.ExtractBuffer);
                    continue;
                }
                stage.Reach(4);
                if (ext == ".SQL") {
                    ExtractItem(Host, i);
                    support::AddScriptStream(
                        run.MetaScripts, path,
                        std::make_unique<support::ScriptStream>(std::move(run.ExtractBuffer)));
                    run.ExtractBuffer.clear();
                    Host.ProcessMessages();
                    continue;
                }
            }
            stage.Reach(5);
            std::error_code ec;
            if (!std::filesystem::is_directory(run.UpdateDir, ec)) {
                std::filesystem::create_directories(run.UpdateDir, ec);
                if (ec) {
                    run.LastError = ErrorText("cannot create the folder " + run.UpdateDir + ": " +
                                              ec.message());
                    break;
                }
            }
            if (item.IsFolder || !IsExecutable(run, name, ext)) continue;
            Host.AddLog("Извличане на приложение: " + name, true);
            ExtractExecutable(Host, i);
            stage.Reach(Failure::ExecutableWrite);
            WriteExecutable(Host, path, name);
        }
        if (run.LastError.empty()) stage.Complete();
    } catch (const ItemPathRefused& e) {
        code = Failure::PackageItemPath;
        run.LastError = ErrorText(e.what());
    } catch (const ScriptTooLarge& e) {
        code = StageFailure(FailureBase::Package, e.Stage());
        run.LastError = ErrorText(e.what());
    } catch (const NoRoomForExecutables& e) {
        code = Failure::NoRoomForExecutables;
        run.LastError = ErrorText(e.what());
    } catch (const std::exception& e) {
        run.LastError = ErrorText(e.what());
    }
    PackageArchive.reset();
    run.ExtractBuffer.clear();
    run.ExtractFile.clear();
    if (stage.Completed())
        Host.PostStep(Step::Databases);
    else
        Host.PostStep(Step::Error, code != Failure::None ? code : stage.Code());
}

} // namespace

void InstallPackageStep(TRunSteps& Steps) {
    auto installer = std::make_shared<PackageInstaller>();
    Steps.ProcessPackage = [installer](TRunHost& Host) { installer->ProcessPackage(Host); };
    Steps.ReleasePackageArchive = [installer](TRunHost&) { installer->Release(); };
}

} // namespace updaterun
