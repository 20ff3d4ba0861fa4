// Process entry of the updater: one instance per executable path, the
// update-file association, then the window of the run until the run ends.
#include "startup/CheckPrevious.h"
#include "startup/CmdLine.h"
#include "startup/InstanceChannel.h"
#include "startup/Registration.h"
#include "startup/TerminationSignals.h"
#include "startup/unitRegistryFuncs.h"
#include "updaterun/Catalogue.h"
#include "updaterun/CheckRun.h"
#include "updaterun/NewMainForm.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace {

constexpr char kCheckSwitch[] = "--check";

// The step groups of the run.
updaterun::TRunSteps RunSteps() {
    updaterun::TRunSteps steps;
    updaterun::InstallCatalogue(steps);
    return steps;
}

// "renoval --check [UPDATEFILE]": prints the updates a run would install, no
// window, no dialog, nothing changed. Exit 0: none; 100: some; 1: a failure.
int Check(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<const char*> params;
    for (int i = 0; i < argc; ++i)
        if (i == 0 || std::strcmp(argv[i], kCheckSwitch) != 0) params.push_back(argv[i]);
    startup::SetCmdLine(static_cast<int>(params.size()), params.data());
    struct Finalize {
        ~Finalize() { startup::FinalizeCheckPrevious(); }
    } finalize;
    // One instance per program: a run in progress is not checked alongside.
    if (startup::CheckPreviousInstance(static_cast<std::int32_t>(::getpid()), 1)) {
        std::cerr << "renoval: another instance of this program is running\n";
        return static_cast<int>(updaterun::CheckExit::Failed);
    }
    std::vector<std::string> args;
    for (int i = 0; i <= startup::ParamCount(); ++i)
        args.push_back(startup::ParamStr(i));
    return static_cast<int>(updaterun::RunCheck(args, RunSteps(), std::cout, std::cerr));
}

int Run(int argc, char** argv) {
    // 1. The application object and its title.
    QApplication app(argc, argv);
    QApplication::setApplicationName("VX Renoval");
    QApplication::setApplicationDisplayName("VX Renoval");
    startup::SetCmdLine(argc, argv);
    // A termination request ends the run like its last step does.
    startup::TTerminationSignals termination;
    QObject::connect(&termination, &startup::TTerminationSignals::Terminate, &app,
                     &QApplication::quit);

    // 2. Another instance in charge, or a "quit" request with nothing running.
    struct Finalize {
        ~Finalize() { startup::FinalizeCheckPrevious(); }
    } finalize;
    if (startup::CheckPreviousInstance(static_cast<std::int32_t>(::getpid()), 1)) return 0;

    // 3 to 5. The update-file association.
    const std::string exe = startup::ParamStr(0);
    const bool regonly = startup::FindCmdLineParam("regonly", "", true);
    const std::string command = startup::ReadAssociationCommand(startup::kUpdateFileExt);
    if (startup::RegistrationNeeded(command, exe) || regonly)
        startup::RegisterUpdateFiles(exe, startup::FindCmdLineParam("systemwide", "", true));
    if (regonly) return 0;

    // 6. The window of the run; step 9 ends the application.
    startup::TInstanceChannel channel(startup::InstanceChannelName(exe));
    std::vector<std::string> args;
    for (int i = 0; i <= startup::ParamCount(); ++i)
        args.push_back(startup::ParamStr(i));
    updaterun::TUpdateFormSetup setup;
    setup.Args = std::move(args);
    setup.Channel = &channel;
    setup.Steps = RunSteps();
    updaterun::TUpdateForm form(std::move(setup));
    QObject::connect(&form, &updaterun::TUpdateForm::ApplicationEnd, &app, &QApplication::quit,
                     Qt::QueuedConnection);

    form.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    try {
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], kCheckSwitch) == 0) return Check(argc, argv);
        return Run(argc, argv);
    } catch (const std::exception& e) {
        // The single-instance record could not be set up.
        std::fprintf(stderr, "renoval: %s\n", e.what());
        return 1;
    }
}
