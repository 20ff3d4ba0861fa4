#pragma once

// Secrets given to vx-publish: never on its command line, only the name of
// an environment variable or of a file that holds them.

#include <CLI/CLI.hpp>

#include <stdexcept>
#include <string>

namespace publish {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value of environment variable Name; UsageError when unset or empty.
std::string SecretFromEnv(const std::string& Name);
// The first line of File (without its line break); UsageError when the file
// cannot be read or the line is empty.
std::string SecretFromFile(const std::string& File);

} // namespace publish
