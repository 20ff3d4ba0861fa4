// "renoval --check" and "renoval --download" as processes: no window, no
// display needed, the failure's code and message on standard error.
#include "TempDir.h"

#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(CheckProgram, FailsWithoutAWindowWhenNoServerIsInstalled) {
    TempDir dir;
    const std::string program = dir / "app/renoval";
    std::filesystem::create_directories(dir / "app");
    std::filesystem::copy_file(RENOVAL_PROGRAM, program);
    WriteText(dir / "renoval.conf", "[Run]\nUnattended=yes\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("VELTARIN_REGISTRY", QString::fromStdString(dir / "registry.ini"));
    env.insert("RENOVAL_CONFIG", QString::fromStdString(dir / "renoval.conf"));
    env.insert("XDG_DATA_HOME", QString::fromStdString(dir / "data"));
    for (const char* console : {"--check", "--download"}) {
        SCOPED_TRACE(console);
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString(program), {console});
        ASSERT_TRUE(process.waitForFinished(15000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 1);
        EXPECT_EQ(process.readAllStandardOutput().toStdString(), "");
        EXPECT_EQ(process.readAllStandardError().toStdString(),
                  "renoval: 1: Не е намерен пътя до сървъра!\n");
    }
    // Nothing was registered: the association is left alone by a check.
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));
}

} // namespace
