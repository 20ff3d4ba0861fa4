// The environment of the updater program run as a child on a test
// installation: the installation's settings, offscreen windows, and the
// desktop folders inside the test's own folder.
#pragma once

#include "TestInstallation.h"

#include <QProcessEnvironment>
#include <QString>
#include <filesystem>

inline QProcessEnvironment RenovalEnvironment(const TestInstallation& Installation,
                                              const std::filesystem::path& Dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : Installation.environment)
        env.insert(QString::fromStdString(name), QString::fromStdString(value));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_DATA_HOME", QString::fromStdString((Dir / "xdg/data").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((Dir / "xdg/config").string()));
    return env;
}
