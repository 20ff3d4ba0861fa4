/*
 * Packs files into an encrypted archive by running the 7-Zip program on a temporary folder of
 * links. The password comes from a PasswordSource, which also tells the run which environment
 * variable to withhold from the program. StageByName checks each file and links it into the folder
 * under its bare name, and the resulting names are what the archiver is given. PasswordSource and
 * StageByName are usable by other commands too; Require has to pass before Read is called.
 */
#include "PackageCommand.h"

#include "Secrets.h"
#include "SevenZip.h"

#include "platform/PrivateTempDir.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace publish {

namespace {

struct PackageOptions {
    PasswordSource Password;
    std::string Out;
    std::string Dir;
    std::vector<std::string> Files;
    std::string Archiver;
};

// The run matches item names without regard to case, so two items whose
// names differ only in case would be one item to it.
std::string NameKey(const std::string& Name) {
    std::string key = Name;
    // The folding goes byte by byte: "Setup.exe" and "SETUP.EXE" both become "SETUP.EXE". The
    // result serves only for comparison; the item keeps its name as given.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return key;
}

void RunPackage(const PackageOptions& Options) {
    SevenZipRun run;
    // Without the option the default programs of SevenZipRun stay in place; a given one replaces
    // the whole list.
    if (!Options.Archiver.empty()) run.Programs = {Options.Archiver};
    const std::string password = Options.Password.Read(run);
    // The folder object has to live until the archive is made, as the archiver reads the files
    // through the links in it. The password is read first, so a failure there leaves nothing
    // staged.
    const platform::PrivateTempDir stage("vx-publish-package");
    const std::vector<std::string> names = StageByName(Options.Dir, Options.Files, stage);
    run.WorkDir = stage.Path();
    // The archiver works inside the stage folder, so a relative output such as "out.7z" is made
    // absolute beforehand; otherwise it would be resolved against that folder.
    MakeEncryptedArchive(run, std::filesystem::absolute(Options.Out).string(), names, password);
}

} // namespace

void PasswordSource::AddOptions(CLI::App& Command) {
    auto* env = Command.add_option("--password-env", Env,
                                   "environment variable holding the package password");
    auto* file = Command.add_option("--password-file", File,
                                    "file whose first line is the package password");
    file->check(CLI::ExistingFile);
    env->excludes(file);
}

void PasswordSource::Require() const {
    // The parser already refuses both options together, so only the case of neither is left.
    // Throwing a CLI11 error lets it be handled like any other parse error.
    if (Env.empty() && File.empty()) throw CLI::RequiredError("--password-env or --password-file");
}

std::string PasswordSource::Read(SevenZipRun& Run) const {
    // Relies on Require: with both names empty this would try to read a file with an empty name.
    if (Env.empty()) return SecretFromFile(File);
    // Listing the variable here is what keeps the password out of the child's environment, so Read
    // must be given the same run that later makes the archive.
    Run.DropEnv.push_back(Env);
    return SecretFromEnv(Env);
}

// The files are linked by name into a private folder that 7-Zip packs from
// (it stores what a link points to).
std::vector<std::string> StageByName(const std::string& Dir, const std::vector<std::string>& Files,
                                     const platform::PrivateTempDir& Stage) {
    namespace fs = std::filesystem;
    const fs::path base = Dir.empty() ? fs::current_path() : fs::path(Dir);
    std::vector<std::string> names;
    std::vector<std::string> keys;
    for (const std::string& file : Files) {
        // Joining with an absolute file name drops the base, so absolute names work whatever the
        // folder. The result must be absolute because a relative link target would be resolved
        // from the stage folder.
        const fs::path source = fs::absolute(base / file);
        const std::string name = source.filename().string();
        // A name ending in a slash, such as "dir/", has an empty file name and could not be
        // linked.
        if (name.empty() || name == "." || name == "..")
            throw std::runtime_error("\"" + file + "\" does not name a file");
        std::error_code ec;
        // With the error code overload a missing file gives false instead of a filesystem
        // exception, so it gets the same message as a folder.
        if (!fs::is_regular_file(source, ec))
            throw std::runtime_error("cannot read " + source.string() + ": not a regular file");
        // 7-Zip stores an empty file without encryption, and the updater
        // refuses a package with an unencrypted item.
        if (fs::file_size(source, ec) == 0 && !ec)
            throw std::runtime_error(file +
                                     " is empty: 7-Zip cannot encrypt an empty file, and renoval "
                                     "refuses a package with an unencrypted item");
        const std::string key = NameKey(name);
        // The names lose their folders, so "a/Run.exe" and "b/run.exe" meet here and are refused,
        // even where the file system could hold both links.
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            throw std::runtime_error("two files of the package are named " + name +
                                     " (item names must differ, also in case)");
        fs::create_symlink(source, fs::path(Stage.Path()) / name, ec);
        if (ec) throw std::runtime_error("cannot stage " + source.string() + ": " + ec.message());
        keys.push_back(key);
        names.push_back(name);
    }
    return names;
}

void AddPackageCommand(CLI::App& App) {
    auto options = std::make_shared<PackageOptions>();
    CLI::App* package =
        App.add_subcommand("package", "Make a password-protected 7z package (encrypted headers)");
    options->Password.AddOptions(*package);
    package->add_option("--out", options->Out, "the package to write")->required();
    package->add_option("-C,--directory", options->Dir, "folder the file names are relative to")
        ->check(CLI::ExistingDirectory);
    package->add_option("--archiver", options->Archiver, "the 7-Zip program (default: 7zz, 7z)");
    package
        ->add_option("files", options->Files,
                     "files of the package, each stored under its file name")
        ->required();
    package->callback([options] {
        // The password check waits for the callback because CLI11's own required() would demand
        // one particular option, not either of the two.
        options->Password.Require();
        RunPackage(*options);
    });
}

} // namespace publish
