// vx-publish: what the maker publishes for the updater, so that nobody
// writes it by hand: the list key and the enciphered package password,
// password-protected packages, update lists and update files; and, back from
// the sites, their reports. One sub-command per file.
#include "KeyCommand.h"
#include "ListCommand.h"
#include "PackageCommand.h"
#include "ReportCommands.h"
#include "SignCommands.h"
#include "VxrCommand.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    CLI::App app("The maker's side of the Renoval update service", "vx-publish");
    app.require_subcommand(1);
    publish::AddKeyCommand(app);
    publish::AddPackageCommand(app);
    publish::AddListCommand(app);
    publish::AddKeygenCommand(app);
    publish::AddSignCommand(app);
    publish::AddVxrCommand(app);
    publish::AddReportCommands(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const std::exception& e) {
        std::cerr << "vx-publish: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
