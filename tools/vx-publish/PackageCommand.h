#pragma once

#include "SevenZip.h"

#include "platform/PrivateTempDir.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace publish {

// vx-publish package (--password-env VAR | --password-file FILE) --out FILE.7z
//                    [-C DIR] FILE...
// Makes a password-protected 7z package with encrypted headers through the
// 7-Zip program; each file is stored under its file name alone.
void AddPackageCommand(CLI::App& App);

// The package password as the commands that pack take it: the environment
// variable of --password-env or the first line of --password-file, one of
// them required.
struct PasswordSource {
    std::string Env;
    std::string File;

    // Adds the two options, which exclude each other.
    void AddOptions(CLI::App& Command);
    // Throws CLI::RequiredError when neither option was given.
    void Require() const;
    // The password; its variable is kept from the 7-Zip program of Run.
    std::string Read(SevenZipRun& Run) const;
};

// Links Files (relative to Dir, the current folder when empty) into Stage
// under their file names alone, and gives those names in order. The run
// recognises executables and scripts by name, so a folder part would hide
// them. Refuses with std::runtime_error what is not a regular file, an
// empty file (7-Zip cannot encrypt it) and two files whose names differ
// only in case (the run would see one item).
std::vector<std::string> StageByName(const std::string& Dir, const std::vector<std::string>& Files,
                                     const platform::PrivateTempDir& Stage);

} // namespace publish
