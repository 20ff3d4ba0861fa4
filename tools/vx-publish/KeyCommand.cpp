/*
 * Registers a subcommand that loads the updater's settings and prints the first accepted format
 * version, and optionally a package password, enciphered with the settings' own cipher key.
 */
#include "KeyCommand.h"

#include "PublishSettings.h"
#include "Secrets.h"
#include "support/Cipher.h"

#include <iostream>
#include <memory>

namespace publish {

namespace {

struct KeyOptions {
    std::string Settings;
    std::string PasswordEnv;
    std::string PasswordFile;
};

void RunKey(const KeyOptions& Options) {
    const platform::RenovalSettings settings = LoadPublishSettings(Options.Settings);
    std::cout << "key=" << support::EncipherText(FormatVersion(settings), settings.CipherKey)
              << '\n';
    std::string password;
    // With neither option given the password stays empty and only the key line is printed.
    if (!Options.PasswordEnv.empty()) password = SecretFromEnv(Options.PasswordEnv);
    if (!Options.PasswordFile.empty()) password = SecretFromFile(Options.PasswordFile);
    if (!password.empty())
        std::cout << "Password=" << support::EncipherText(password, settings.CipherKey) << '\n';
}

} // namespace

void AddKeyCommand(CLI::App& App) {
    // CLI11 writes into these fields during parsing, after this function has returned. The
    // callback holds a copy of the shared pointer, which keeps them alive until then.
    auto options = std::make_shared<KeyOptions>();
    CLI::App* key = App.add_subcommand(
        "key", "Print the list key and the enciphered package password for the settings");
    key->add_option("--settings", options->Settings, "settings file of the updater")
        ->required()
        ->check(CLI::ExistingFile);
    auto* env = key->add_option("--package-password-env", options->PasswordEnv,
                                "environment variable holding the package password");
    key->add_option("--package-password-file", options->PasswordFile,
                    "file whose first line is the package password")
        ->check(CLI::ExistingFile)
        ->excludes(env);
    key->callback([options] { RunKey(*options); });
}

} // namespace publish
