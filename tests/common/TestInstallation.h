#pragma once

// A complete installation on the Firebird server on 127.0.0.1, made by
// scripts/test-installation (the one builder, shared with the demo): the
// registry store, the settings, the server folder with its stand-in server
// program and configuration, the system database and the firm databases.
// Needs the server (check with REQUIRE_FIREBIRD_SERVER first).

#include "ChildRun.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/wait.h>

class TestInstallation {
public:
    // Builds the installation in Dir (what an earlier build left there is
    // replaced); UpdateServer is the update server's address, or empty.
    // Throws std::runtime_error with the script's output when it fails.
    explicit TestInstallation(const std::filesystem::path& Dir,
                              const std::string& UpdateServer = "")
        : dir(std::filesystem::absolute(Dir)) {
        // The maker's tool of the build under test, whatever its folder.
        std::string command = "RENOVAL_BUILD_DIR=" + childrun::ShellQuoted(RENOVAL_BINARY_DIR) +
                              " " + childrun::ShellQuoted(Script()) + " " +
                              childrun::ShellQuoted(dir.string());
        if (!UpdateServer.empty())
            command += " --update-server " + childrun::ShellQuoted(UpdateServer);
        command += " 2>&1";
        std::string output;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) throw std::runtime_error("cannot start " + Script());
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, pipe))
            output += buffer;
        const int status = ::pclose(pipe);
        if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("scripts/test-installation failed:\n" + output);
        // The environment lines: NAME=value, one per line.
        size_t start = 0;
        while (start < output.size()) {
            size_t end = output.find('\n', start);
            if (end == std::string::npos) end = output.size();
            const std::string line = output.substr(start, end - start);
            const size_t equals = line.find('=');
            if (line.starts_with("RENOVAL_") || line.starts_with("VELTARIN_"))
                if (equals != std::string::npos)
                    environment[line.substr(0, equals)] = line.substr(equals + 1);
            start = end + 1;
        }
        if (Env("VELTARIN_REGISTRY").empty() || Env("RENOVAL_CONFIG").empty() ||
            Env("RENOVAL_PACKAGE_PASSWORD").empty())
            throw std::runtime_error("scripts/test-installation printed no environment:\n" +
                                     output);
    }

    // A printed environment line's value ("" when it was not printed).
    std::string Env(const std::string& Name) const {
        const auto found = environment.find(Name);
        return found == environment.end() ? std::string() : found->second;
    }
    std::string Registry() const { return Env("VELTARIN_REGISTRY"); }
    std::string Config() const { return Env("RENOVAL_CONFIG"); }
    std::string PackagePassword() const { return Env("RENOVAL_PACKAGE_PASSWORD"); }

    // Folders end with "/".
    std::string ServerDir() const { return (dir / "server").string() + "/"; }
    std::string DataDir() const { return ServerDir() + "data/"; }
    std::string LogDir() const { return (dir / "logs").string() + "/"; }
    // The system database's file, and the file of each firm database.
    std::string MainDatabase() const { return DataDir() + "main.fdb"; }
    // Module type, firm name and file of the listed module databases, in
    // the order of the procedure.
    struct Base {
        int moduleType;
        const char* name;
        const char* moduleName;
        const char* file;
    };
    static constexpr Base kBases[] = {
        {1, "Фирма Алфа ЕООД", "Търговия", "trade_2026_1.fdb"},
        {1, "Бета-Строй ООД", "Търговия", "trade_2026_2.fdb"},
        {2, "Фирма Алфа ЕООД", "Склад", "store_2026_1.fdb"},
        {2, "Гама и синове АД", "Склад", "store_2026_2.fdb"},
    };

    std::map<std::string, std::string> environment;
    std::filesystem::path dir;

private:
    static std::string Script() {
        return std::string(RENOVAL_TEST_DATA) + "/../../scripts/test-installation";
    }
};
