#pragma once

// The command line of the process: element 0 is the full path of the running
// executable, elements 1.. are the parameters as given. Switches such as
// "regonly" and "quit" may be written bare or behind "-" or "/", in any case.

#include <optional>
#include <string>
#include <vector>

namespace startup {

// Records the command line; element 0 becomes the canonical path of the
// running executable (from /proc/self/exe), whatever argv[0] says.
void SetCmdLine(int argc, const char* const* argv);
// Replaces the whole command line, element 0 included (tests, embedding).
void SetCmdLine(std::vector<std::string> args);

int ParamCount();
// Element Index; empty when out of range.
std::string ParamStr(int Index);

// True when one of the parameters 1..ParamCount, with a leading character of
// Chars dropped (Chars empty: "-" or "/"), equals Switch; ignoring case when
// IgnoreCase. An empty parameter never matches.
bool FindCmdLineParam(const std::string& Switch, const std::string& Chars, bool IgnoreCase);
// The same over a given parameter list (element 0 is not a parameter).
bool FindCmdLineParam(const std::vector<std::string>& Args, const std::string& Switch,
                      const std::string& Chars, bool IgnoreCase);

// The first of Args (element 0 is the program) that the program does not
// take, or nothing when it takes them all: the switches regonly, systemwide
// and quit (bare or behind "-" or "/", in any case), the options in Options
// (written exactly), and as the first parameter an update file that exists,
// relative to AppDir or to the current folder.
std::optional<std::string> UnknownParam(const std::vector<std::string>& Args,
                                        const std::vector<std::string>& Options,
                                        const std::string& AppDir);

// Full path of the running executable.
std::string ExecutablePath();

} // namespace startup
