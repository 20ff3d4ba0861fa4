#pragma once

// An installation for the window of the run: a registry store, a settings
// file, a server folder with a stand-in server program that records how it
// was started, and the dialogs of the run captured instead of shown.

#include "updaterun/core/ServerProgram.h"
#include "updaterun/window/NewMainForm.h"

#include "TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

struct Dialog {
    std::string kind; // "info" or "error"
    QString text;
    int timeout;
};

class RunFixture : public ::testing::Test {
public:
    // A dialog text as the dialog shows it.
    static QString Shown(const std::string& text) {
        return QString::fromStdString(text).replace("\r\n", "\n");
    }

    void SetUp() override {
        ::setenv("VELTARIN_REGISTRY", (dir / "registry.ini").c_str(), 1);
        ::setenv("RENOVAL_CONFIG", (dir / "renoval.conf").c_str(), 1);
        WriteSettings("");
        std::filesystem::create_directories(dir / "app");
        serverDir = dir / "server/";
    }

    // The stand-in server program is started as a detached child; it must be
    // done before the folder goes.
    void TearDown() override {
        const QDeadlineTimer deadline(5000);
        while (!serverDir.empty() && updaterun::ProgramRunning(serverDir + "vxserver") &&
               !deadline.hasExpired())
            QThread::msleep(20);
    }

    // Settings with Text; an update server's address that refuses at once
    // unless Text gives one (without any the run ends before it starts).
    void WriteSettings(const std::string& text) {
        std::string settings = text;
        if (settings.find("Address=") == std::string::npos) {
            const std::string address = "Address=http://127.0.0.1:1/\n";
            const std::size_t server = settings.find("[Server]\n");
            if (server != std::string::npos)
                settings.insert(server + 9, address);
            else
                settings += "\n[Server]\n" + address;
        }
        // The journal of the runs stays in the test's folder.
        WriteText(dir / "renoval.conf", settings + "\n[Journal]\nFolder=" + dir / "journal" + "\n");
        ::chmod((dir / "renoval.conf").c_str(), 0600);
    }

    // The registry value of the server folder, the server program and its
    // configuration file with the system database path.
    void InstallServer(bool program = true, bool ini = true,
                       const std::string& dbPath = "main.fdb") {
        WriteText(dir / "registry.ini",
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Veltarin]\nInstallPath0=" + serverDir + "\n");
        std::filesystem::create_directories(serverDir);
        if (program) {
            WriteText(serverDir + "vxserver",
                      "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/calls.txt\"\n");
            ::chmod((serverDir + "vxserver").c_str(), 0755);
        }
        if (ini)
            WriteText(serverDir + "vxserver.ini",
                      "[General]\nx=1\n[Database]\nPath=" + dbPath + "\n");
    }

    // How the server program was started, once Count starts have happened
    // (a few seconds at most).
    std::string ServerCalls(size_t count) const {
        const QDeadlineTimer deadline(5000);
        std::string calls;
        do {
            calls = ReadText(serverDir + "calls.txt");
            if (static_cast<size_t>(std::count(calls.begin(), calls.end(), '\n')) >= count) break;
            QThread::msleep(20);
        } while (!deadline.hasExpired());
        return calls;
    }

    std::unique_ptr<updaterun::TUpdateForm> MakeForm(updaterun::TRunSteps steps = {},
                                                     std::vector<std::string> params = {}) {
        if (!steps.ShowInformation)
            steps.ShowInformation = [this](const std::string& text, int timeout) {
                dialogs.push_back({"info", Shown(text), timeout});
            };
        if (!steps.ShowErrorMessage)
            steps.ShowErrorMessage = [this](const std::string& text, int timeout) {
                dialogs.push_back({"error", Shown(text), timeout});
            };
        updaterun::TUpdateFormSetup setup;
        setup.Args = {dir / "app/renoval"};
        setup.Args.insert(setup.Args.end(), params.begin(), params.end());
        setup.Steps = std::move(steps);
        auto form = std::make_unique<updaterun::TUpdateForm>(std::move(setup));
        QObject::connect(form.get(), &updaterun::TUpdateForm::StepStarted,
                         [this](updaterun::Step step, updaterun::Failure code) {
                             steps_.push_back({step, code});
                         });
        QObject::connect(form.get(), &updaterun::TUpdateForm::ApplicationEnd,
                         [this] { ended = true; });
        return form;
    }

    // Shows the window and runs the event loop until the run ends.
    void RunToEnd(updaterun::TUpdateForm& form) {
        form.show();
        if (!ended) {
            QEventLoop loop;
            QTimer::singleShot(15000, &loop, &QEventLoop::quit);
            QObject::connect(&form, &updaterun::TUpdateForm::ApplicationEnd, &loop,
                             &QEventLoop::quit, Qt::QueuedConnection);
            loop.exec();
        }
        EXPECT_TRUE(ended) << "the run did not end";
    }

    // Handles the pending events without waiting for the end.
    static void Settle() {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    std::vector<updaterun::Step> Steps() const {
        std::vector<updaterun::Step> steps;
        for (auto [step, code] : steps_)
            steps.push_back(step);
        return steps;
    }
    updaterun::Failure CodeOfStep(updaterun::Step step) const {
        for (auto [s, code] : steps_)
            if (s == step) return code;
        return static_cast<updaterun::Failure>(-1);
    }

    TempDir dir;
    std::string serverDir;
    std::vector<Dialog> dialogs;
    std::vector<std::pair<updaterun::Step, updaterun::Failure>> steps_;
    bool ended = false;
    size_t serverStarts = 0;
};
