#include "PackageCommand.h"

#include "Secrets.h"
#include "SevenZip.h"

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace publish {

namespace {

struct PackageOptions {
    std::string PasswordEnv;
    std::string PasswordFile;
    std::string Out;
    std::string Dir;
    std::vector<std::string> Files;
    std::string Archiver;
};

// 7-Zip stores an empty file without encryption, and the updater refuses a
// package with an unencrypted item: an empty file (given, or inside a given
// folder) is refused here rather than there.
void RefuseEmptyFiles(const std::string& Dir, const std::vector<std::string>& Files) {
    namespace fs = std::filesystem;
    const auto refuse = [](const fs::path& File) {
        throw std::runtime_error(File.string() +
                                 " is empty: 7-Zip cannot encrypt an empty file, and renoval "
                                 "refuses a package with an unencrypted item");
    };
    for (const std::string& name : Files) {
        const fs::path path = Dir.empty() ? fs::path(name) : fs::path(Dir) / name;
        std::error_code ec;
        if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == 0 && !ec) refuse(name);
        if (!fs::is_directory(path, ec)) continue;
        for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && it->file_size(ec) == 0 && !ec)
                refuse(fs::path(name) / fs::relative(it->path(), path));
    }
}

void RunPackage(const PackageOptions& Options) {
    SevenZipRun run;
    std::string password;
    if (!Options.PasswordEnv.empty()) {
        password = SecretFromEnv(Options.PasswordEnv);
        run.DropEnv.push_back(Options.PasswordEnv);
    } else {
        password = SecretFromFile(Options.PasswordFile);
    }
    RefuseEmptyFiles(Options.Dir, Options.Files);
    run.WorkDir = Options.Dir;
    if (!Options.Archiver.empty()) run.Programs = {Options.Archiver};
    MakeEncryptedArchive(run, Options.Out, Options.Files, password);
}

} // namespace

void AddPackageCommand(CLI::App& App) {
    auto options = std::make_shared<PackageOptions>();
    CLI::App* package =
        App.add_subcommand("package", "Make a password-protected 7z package (encrypted headers)");
    auto* env = package->add_option("--password-env", options->PasswordEnv,
                                    "environment variable holding the package password");
    auto* file = package->add_option("--password-file", options->PasswordFile,
                                     "file whose first line is the package password");
    file->check(CLI::ExistingFile);
    env->excludes(file);
    package->add_option("--out", options->Out, "the package to write")->required();
    package->add_option("-C,--directory", options->Dir, "folder the file names are relative to")
        ->check(CLI::ExistingDirectory);
    package->add_option("--archiver", options->Archiver, "the 7-Zip program (default: 7zz, 7z)");
    package->add_option("files", options->Files, "files of the package")->required();
    package->callback([options, env, file] {
        if (env->count() + file->count() == 0)
            throw CLI::RequiredError("--password-env or --password-file");
        RunPackage(*options);
    });
}

} // namespace publish
