// vxsql: the schema engine on the command line.
#include "ModelCommand.h"
#include "VxsqlList.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    CLI::App app{"vxsql: load Firebird DDL scripts with the schema engine"};
    app.require_subcommand(1);

    vxsql::ListOptions list;
    std::string version = engine::ServerVersionName(list.ServerVersion);
    CLI::App* cmd = app.add_subcommand(
        "list", "Load SCRIPT and print one tab-separated line per statement record: index, "
                "statement type, action, object type, object name, sub-name, description. "
                "Messages go to standard error as kind, line, column (0-based), text. "
                "Tabs, line breaks and backslashes inside fields are written as \\t, \\r, \\n "
                "and \\\\; other bytes pass unchanged.");
    cmd->add_option("--server-version", version,
                    "Server version the script is written for (st_InterBase_4x ... "
                    "st_InterBase_75)")
        ->check([](const std::string& name) {
            engine::TIBSQLServerVersionType v;
            return engine::ServerVersionFromName(name, v)
                       ? std::string()
                       : "unknown server version \"" + name + "\"";
        })
        ->capture_default_str();
    cmd->add_flag("--verbose,-v", list.Verbose, "Also print the log lines on standard error");
    cmd->add_option("SCRIPT", list.Script, "Script file, or - for standard input")->required();
    vxsql::ModelCommand model(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }

    if (model.Selected()) return model.Run(std::cin, std::cout, std::cerr);
    engine::ServerVersionFromName(version, list.ServerVersion);
    list.Progress = isatty(STDERR_FILENO) != 0;
    return vxsql::RunList(list, std::cin, std::cout, std::cerr);
}
