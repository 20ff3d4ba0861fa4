#include "PackageCommand.h"

#include "Secrets.h"
#include "SevenZip.h"

#include <memory>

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

void RunPackage(const PackageOptions& Options) {
    SevenZipRun run;
    std::string password;
    if (!Options.PasswordEnv.empty()) {
        password = SecretFromEnv(Options.PasswordEnv);
        run.DropEnv.push_back(Options.PasswordEnv);
    } else {
        password = SecretFromFile(Options.PasswordFile);
    }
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
