// vxsql: the schema engine on the command line.
#include "ModelCommand.h"
#include "RenovalVersion.h"
#include "VxsqlList.h"
#include "VxsqlRun.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <unistd.h>

namespace {

// CLI11 takes an empty string from a validator as acceptance and anything else as the error text,
// so an unknown name ends the parse as a usage error. The converted value v is dropped here; main
// converts the same text again once parsing is over.
CLI::Validator ServerVersionCheck() {
    return CLI::Validator(
        [](const std::string& name) {
            engine::TIBSQLServerVersionType v;
            return engine::ServerVersionFromName(name, v)
                       ? std::string()
                       : "unknown server version \"" + name + "\"";
        },
        "VERSION");
}

// --server-version and --dialect of "list" and "model": st_FireBird_3x and,
// at that level, dialect 3 (isql's) unless given, so that they show what
// "run" does on a Firebird 3 server.
void AddLoadOptions(CLI::App& cmd, std::string& version, int& dialect) {
    // The option writes into the caller's string, which must outlive the parse.
    // capture_default_str copies the string's present content into the help text, so the caller
    // has to fill in the default before calling this.
    cmd.add_option("--server-version", version,
                   "Server version the script is written for (st_InterBase_4x ... "
                   "st_InterBase_75, st_FireBird_3x)")
        ->check(ServerVersionCheck())
        ->capture_default_str();
    // No default is captured for the help, because it depends on the level; without the option,
    // dialect keeps the value the caller gave it. The range includes both ends: 3 passes, 4 is a
    // usage error.
    cmd.add_option("--dialect", dialect,
                   "SQL dialect the script is read from unless it sets one (1 to 3); default 3 "
                   "at st_FireBird_3x, 1 at the older levels")
        ->check(CLI::Range(1, 3));
}

// Everything is bound by reference, so run and version must stay alive until parsing is done.
// Options that are not given leave their fields as RunOptions set them.
void AddRunOptions(CLI::App& cmd, vxsql::RunOptions& run, std::string& version) {
    cmd.add_option("SCRIPT", run.Script, "Script file, or - for standard input")->required();
    cmd.add_option("--database,-d", run.Database,
                   "Database: a local path (embedded engine, no server needed) or host:path. "
                   "A CREATE DATABASE of the script creates this database.")
        ->required();
    cmd.add_option("--user,-u", run.User, "User name")->capture_default_str();
    // Only the variable's name is stored here, which keeps the password itself out of the command
    // line and so out of process listings.
    cmd.add_option("--password-env", run.PasswordEnv,
                   "Name of the environment variable that holds the password");
    cmd.add_option("--charset", run.CharSet,
                   "Character set of the connection (and of a database made by --create)");
    cmd.add_option("--dialect", run.Dialect,
                   "SQL dialect of the connection (1 to 3); default: the database's own (3 for "
                   "a database the run creates). The script is read from this dialect unless it "
                   "sets one.")
        ->check(CLI::Range(1, 3));
    cmd.add_option("--client-library", run.ClientLibrary,
                   "Firebird client library to load instead of the system's");
    // Unlike in AddLoadOptions, no default is shown or preset: the text stays empty unless the
    // option is given, and main relies on that to tell the two cases apart.
    cmd.add_option("--server-version", version,
                   "Server version the script is written for (st_InterBase_4x ... "
                   "st_InterBase_75, st_FireBird_3x); default: st_FireBird_3x on a Firebird 3 "
                   "or later server, else st_FireBird_2x")
        ->check(ServerVersionCheck());
    // IsMember compares case-sensitively here, so "script" passes and "Script" is refused.
    cmd.add_option("--transactions", run.Transactions,
                   "Who ends transactions: engine (every definition committed, a failed data "
                   "statement rolled back with the data statements since the last commit) or "
                   "script (as isql: COMMIT, ROLLBACK and SET AUTODDL decide, a failed statement "
                   "is undone alone); default: script at st_FireBird_3x, else engine")
        ->check(CLI::IsMember({"engine", "script"}));
    cmd.add_flag("--break-on-error", run.BreakOnError, "Stop after the first failed statement");
    cmd.add_flag("--quiet,-q", run.Quiet, "No log lines, only errors");
    cmd.add_flag("--create", run.Create,
                 "Create the database first when the script has no CREATE DATABASE");
}

} // namespace

int main(int argc, char** argv) {
    // Nothing here writes through C stdio: the streams keep their own buffers
    // (a listing of a large script is hundreds of thousands of small writes).
    std::ios::sync_with_stdio(false);
    CLI::App app{"vxsql: load Firebird DDL scripts with the schema engine"};
    app.set_version_flag("--version", std::string("vxsql ") + kRenovalVersion);
    // Exactly one subcommand must be given, which is why the code after the parse can treat
    // "neither run nor model" as list.
    app.require_subcommand(1);

    vxsql::ListOptions list;
    // The text starts as the name of the default level, so the help shows it and the conversion
    // after the parse has a name to work on even without the option.
    std::string version = engine::ServerVersionName(list.ServerVersion);
    CLI::App* cmd = app.add_subcommand(
        "list", "Load SCRIPT and print one tab-separated line per statement record: index, "
                "statement type, action, object type, object name, sub-name, description. "
                "Messages go to standard error as kind, line, column (0-based), text. "
                "Tabs, line breaks and backslashes inside fields are written as \\t, \\r, \\n "
                "and \\\\; other bytes pass unchanged.");
    AddLoadOptions(*cmd, version, list.Dialect);
    cmd->add_flag("--verbose,-v", list.Verbose, "Also print the log lines on standard error");
    cmd->add_option("SCRIPT", list.Script, "Script file, or - for standard input")->required();
    // Handing over AddLoadOptions lets model offer the same version and dialect options as list.
    // It must be constructed before app.parse, like the other subcommands.
    vxsql::ModelCommand model(app, AddLoadOptions);

    vxsql::RunOptions run;
    std::string runVersion;
    CLI::App* runCmd = app.add_subcommand(
        "run", "Load SCRIPT and execute it on a Firebird database. Log lines go to standard "
               "output, errors to standard error. Exit status 0 when the run succeeded, 1 when "
               "a statement failed or an error was reported, 2 for usage or file errors.");
    AddRunOptions(*runCmd, run, runVersion);

    // CLI11 reports help, version and usage errors by throwing. The two help types derive from
    // ParseError, so their handlers must come first to be reached. app.exit prints the message and
    // returns CLI11's own code; a missing SCRIPT gives 106, for example, which the last handler
    // turns into 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // --help and --version end with 0, usage errors with 2.
        return app.exit(e) == 0 ? 0 : 2;
    }

    if (runCmd->parsed()) {
        run.ServerVersionGiven = !runVersion.empty();
        // The result can be ignored because the validator has already accepted the name. Without
        // the option the conversion is skipped and run.ServerVersion keeps its initial value.
        if (run.ServerVersionGiven) engine::ServerVersionFromName(runVersion, run.ServerVersion);
        // Progress is tied to standard error being a terminal; with 2>log.txt it is off.
        run.Progress = isatty(STDERR_FILENO) != 0;
        return vxsql::RunScript(run, std::cin, std::cout, std::cerr);
    }
    if (model.Selected()) return model.Run(std::cin, std::cout, std::cerr);
    // No test for empty text is needed, since version was preset with a level name.
    engine::ServerVersionFromName(version, list.ServerVersion);
    list.Progress = isatty(STDERR_FILENO) != 0;
    return vxsql::RunList(list, std::cin, std::cout, std::cerr);
}
