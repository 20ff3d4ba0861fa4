// The vxsql program run as a child process in a folder of the test's own,
// with what it printed and its exit code.
#pragma once

#include "ChildRun.h"
#include "FirebirdTestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace vxsqltest {

using childrun::Result;
using childrun::ShellQuoted;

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
        return childrun::Run(env + " " + ShellQuoted(VXSQL_PATH) + " " + args, dir.Path(), input);
    }

    fbtest::TempFolder dir;
};

} // namespace vxsqltest
