/*
 * Checks the command-line helpers: the search for a switch, access to the stored arguments by
 * index, and the search for the first argument the program does not take. The argument lists
 * follow the layout of argv, with the program at element zero, so the tables hold only the
 * parameters and the loops put a program path in front.
 */
#include "startup/CmdLine.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <optional>

using startup::FindCmdLineParam;

TEST(FindCmdLineParam, SwitchesBareOrBehindDashOrSlashInAnyCase) {
    struct Case {
        std::vector<std::string> params;
        // The prefix characters allowed before the switch. Empty means dash and slash; a given set
        // replaces these, so with "+" the form "-regonly" is no longer found.
        std::string chars;
        bool ignoreCase;
        bool found;
    };
    // At most one prefix character is taken off, so "--regonly" fails, and the rest must match as
    // a whole, so "regonlyx" fails too.
    const Case cases[] = {
        {{"regonly"}, "", true, true},
        {{"-regonly"}, "", true, true},
        {{"/regonly"}, "", true, true},
        {{"REGONLY"}, "", true, true},
        {{"/RegOnly"}, "", true, true},
        {{"RegOnly"}, "", false, false},
        {{"regonly"}, "", false, true},
        {{"--regonly"}, "", true, false},
        {{"+regonly"}, "", true, false},
        {{"+regonly"}, "+", true, true},
        {{"-regonly"}, "+", true, false},
        {{"regonlyx"}, "", true, false},
        {{"update.vxr", "-x", "regonly"}, "", true, true},
        {{""}, "", true, false},
        {{"-"}, "", true, false},
        {{}, "", true, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"/opt/vx/renoval"};
        args.insert(args.end(), c.params.begin(), c.params.end());
        EXPECT_EQ(FindCmdLineParam(args, "regonly", c.chars, c.ignoreCase), c.found)
            << ::testing::PrintToString(c.params) << " chars '" << c.chars << "'";
    }
}

TEST(FindCmdLineParam, ElementZeroIsNotAParameterAndEmptyParametersNeverMatch) {
    EXPECT_FALSE(FindCmdLineParam({"quit"}, "quit", "", true));
    // A lone dash has nothing left after its prefix, yet it does not match an empty name either.
    EXPECT_FALSE(FindCmdLineParam({"x", "", "-"}, "", "", true));
    EXPECT_TRUE(FindCmdLineParam({"x", "Quit"}, "quit", "", true));
    // Case folding covers the Cyrillic letters of the user interface.
    EXPECT_TRUE(FindCmdLineParam({"x", "/ИЗХОД"}, "изход", "", true));
}

TEST(CmdLine, ElementZeroIsTheRunningExecutable) {
    const char* argv[] = {"relative-name", "a", ""};
    startup::SetCmdLine(3, argv);
    // Element zero is not counted, but the empty argument is.
    EXPECT_EQ(startup::ParamCount(), 2);
    EXPECT_EQ(startup::ParamStr(0), startup::ExecutablePath());
    EXPECT_EQ(startup::ParamStr(0).front(), '/');
    EXPECT_EQ(startup::ParamStr(1), "a");
    EXPECT_EQ(startup::ParamStr(2), "");
    // An index out of range gives the same empty string as an empty argument; only ParamCount
    // tells them apart.
    EXPECT_EQ(startup::ParamStr(3), "");
    EXPECT_EQ(startup::ParamStr(-1), "");
}

// What the program takes: its switches in every form, its options exactly,
// and an update file that is there as the first parameter; the first other
// argument is named.
TEST(CmdLine, UnknownParamNamesTheFirstArgumentTheProgramDoesNotTake) {
    TempDir dir;
    WriteText(dir / "app/in-app.vxr", "x");
    WriteText(dir / "elsewhere.vxr", "x");
    // The bare name "in-app.vxr" is found through this folder, while a file elsewhere needs its
    // full path.
    const std::string appDir = dir / "app/";
    const std::vector<std::string> options = {"--check", "--help", "--version"};
    struct Case {
        std::vector<std::string> params;
        // No value means that everything was accepted. An empty string is a real answer: the last
        // row's empty argument is the unknown one.
        std::optional<std::string> unknown;
    } cases[] = {
        {{}, std::nullopt},
        {{"regonly", "-SystemWide", "/quit"}, std::nullopt},
        {{"--check"}, std::nullopt},
        {{"in-app.vxr", "quit"}, std::nullopt},
        {{dir / "elsewhere.vxr", "--check"}, std::nullopt},
        {{"--check", "in-app.vxr"}, std::nullopt},
        {{"--check", "regonly", "in-app.vxr"}, "in-app.vxr"},
        {{"--downlaod"}, "--downlaod"},
        {{"--Check"}, "--Check"},
        {{"--regonly"}, "--regonly"},
        {{"-x"}, "-x"},
        {{"missing.vxr"}, "missing.vxr"},
        {{"regonly", "in-app.vxr"}, "in-app.vxr"},
        {{"in-app.vxr", dir / "elsewhere.vxr"}, dir / "elsewhere.vxr"},
        {{""}, ""},
    };
    // Options may stand before the update file but switches may not: "--check in-app.vxr" passes,
    // while with "regonly" between them the file is named as unknown. A second update file is
    // named as well.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"/usr/bin/renoval"};
        args.insert(args.end(), c.params.begin(), c.params.end());
        SCOPED_TRACE(testing::PrintToString(c.params));
        EXPECT_EQ(startup::UnknownParam(args, options, appDir), c.unknown);
    }
}
