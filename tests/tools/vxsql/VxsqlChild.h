// The vxsql program run as a child process in a folder of the test's own,
// with what it printed and its exit code.
#pragma once

#include "FirebirdTestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace vxsqltest {

struct Result {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// Text quoted for the shell.
inline std::string Shell(const std::string& s) {
    std::string r = "'";
    for (char c : s)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

inline std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class VxsqlChild : public ::testing::Test {
protected:
    // Writes Text to the file Name of the test's folder; its path.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string p = dir.File(name);
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // Runs vxsql with Args (already quoted for the shell) and Input as its
    // standard input; Env (assignments for the shell) goes before it.
    Result Exec(const std::string& args, const std::string& input = "",
                const std::string& env = "") {
        const std::string cmd = env + " " + Shell(VXSQL_PATH) + " " + args + " <" +
                                Shell(Write("stdin", input)) + " >" + Shell(dir.File("out")) +
                                " 2>" + Shell(dir.File("err"));
        const int status = std::system(cmd.c_str());
        Result r;
        r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.Out = Slurp(dir.File("out"));
        r.Err = Slurp(dir.File("err"));
        return r;
    }

    fbtest::TempFolder dir;
};

} // namespace vxsqltest
