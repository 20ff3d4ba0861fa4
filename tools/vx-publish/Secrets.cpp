/*
 * Reads a secret from an environment variable or a file's first line; a missing or empty one
 * becomes a UsageError, so callers never get an empty string.
 */
#include "Secrets.h"

#include <cstdlib>
#include <fstream>

namespace publish {

std::string SecretFromEnv(const std::string& Name) {
    const char* value = std::getenv(Name.c_str());
    if (!value || !*value)
        throw UsageError("environment variable " + Name + " is not set or empty");
    return value;
}

std::string SecretFromFile(const std::string& File) {
    std::ifstream in(File, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) throw UsageError("cannot read " + File);
    // getline removes only the LF, so a CR LF line end would leave its CR in the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) throw UsageError(File + " holds no password on its first line");
    return line;
}

} // namespace publish
