#pragma once

// Making real 7z archives for tests with the 7-Zip program.

#include "ChildRun.h"
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

// The 7-Zip program on PATH (7zz, else 7z), or empty.
inline std::string SevenZipProgram() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (const char* name : {"7zz", "7z"}) {
        std::size_t start = 0;
        while (start <= dirs.size()) {
            std::size_t end = dirs.find(':', start);
            if (end == std::string::npos) end = dirs.size();
            const std::string candidate = dirs.substr(start, end - start) + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            start = end + 1;
        }
    }
    return {};
}

using childrun::ShellQuoted;

// Packs Files (path inside the archive -> content, a path ending in "/" is an
// empty folder) in the order 7-Zip chooses, into the bytes of a 7z archive.
// Extra: more switches for the program (e.g. "-mhe=on").
inline std::string MakeSevenZip(const std::map<std::string, std::string>& Files,
                                const std::string& Password, const std::string& Extra = {}) {
    TempDir work;
    const std::string src = work / "src";
    std::filesystem::create_directories(src);
    for (const auto& [name, content] : Files) {
        if (name.ends_with("/"))
            std::filesystem::create_directories(src + "/" + name);
        else
            WriteText(src + "/" + name, content);
    }
    const std::string archive = work / "out.7z";
    std::string command = "cd " + ShellQuoted(src) + " && " + ShellQuoted(SevenZipProgram()) +
                          " a -bso0 -bsp0 " +
                          (Extra.find("-t") == std::string::npos ? "-t7z " : "") + Extra;
    if (!Password.empty()) command += " " + ShellQuoted("-p" + Password);
    command += " " + ShellQuoted(archive);
    // The top-level names; 7-Zip takes folders with what they hold.
    std::set<std::string> top;
    for (const auto& [name, content] : Files)
        top.insert(name.substr(0, name.find('/')));
    for (const std::string& name : top)
        command += " " + ShellQuoted(name);
    if (Files.empty()) command += " -x'!*' .";
    if (std::system(command.c_str()) != 0) return {};
    return ReadText(archive);
}

// An archive whose items are not all encrypted, as someone without the
// password can make one: Encrypted packed with Password, then Plain added to
// the same archive without one.
inline std::string MakeMixedSevenZip(const std::map<std::string, std::string>& Encrypted,
                                     const std::map<std::string, std::string>& Plain,
                                     const std::string& Password) {
    TempDir work;
    const std::string archive = work / "mixed.7z";
    WriteText(archive, MakeSevenZip(Encrypted, Password));
    const std::string src = work / "plain";
    std::filesystem::create_directories(src);
    std::string command = "cd " + ShellQuoted(src) + " && " + ShellQuoted(SevenZipProgram()) +
                          " a -bso0 -bsp0 -t7z " + ShellQuoted(archive);
    for (const auto& [name, content] : Plain) {
        WriteText(src + "/" + name, content);
        command += " " + ShellQuoted(name);
    }
    if (std::system(command.c_str()) != 0) return {};
    return ReadText(archive);
}
