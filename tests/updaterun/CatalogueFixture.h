#pragma once

// A run ready for the catalogue steps without a window: settings with a
// cipher key and accepted list formats, an application folder, a registry
// store of its own, the 7-Zip program; lists written with the list key, and
// update files made by vx-publish.

#include "support/Cipher.h"
#include "updaterun/core/ClientLibrary.h"
#include "updaterun/steps/Catalogue.h"
#include "updaterun/steps/CatalogueLoad.h"
#include "updaterun/steps/CatalogueRead.h"

#include "TempDir.h"
#include "TestHost.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <stdlib.h>

class CatalogueTest : public ::testing::Test {
public:
    static constexpr char kCipherKey[] = "test-cipher-key-1";
    static constexpr char kPackagePassword[] = "pack word";

    void SetUp() override {
        ::setenv("VELTARIN_REGISTRY", (dir / "registry.ini").c_str(), 1);
        WriteText(dir / "registry.ini", "");
        updaterun::TRunState& run = host.Run();
        run.Settings.CipherKey = kCipherKey;
        run.Settings.ListFormatVersions = {"3.0", "3.1"};
        run.Settings.PackagePasswordEnciphered =
            support::EncipherText(kPackagePassword, kCipherKey);
        run.AppDir = dir / "app/";
        std::filesystem::create_directories(run.AppDir);
        run.ArchiveLibrary = updaterun::FindArchiver("", {"7zz", "7z"});
    }

    // An update list: the vendor block (with Vendor's extra elements) and
    // the products, with the key of Format under Key.
    static std::string List(const std::string& Products, const std::string& Vendor = "",
                            const std::string& Format = "3.1",
                            const std::string& Key = kCipherKey) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<updates><vendor><name>Maker</name>"
               "<email>upd@maker.example</email><key>" +
               support::EncipherText(Format, Key) + "</key>" + Vendor + "</vendor>" + Products +
               "</updates>\n";
    }

    static std::string Product(int SubID, const std::string& Version,
                               const std::string& Extra = "") {
        return "<product><subid>" + std::to_string(SubID) + "</subid><version>" + Version +
               "</version>" + Extra + "</product>";
    }

    // Runs vx-publish with Args (the package password in its environment);
    // its exit code.
    int Publish(const QStringList& Args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TEST_PACKAGE_PASSWORD", kPackagePassword);
        process.setProcessEnvironment(env);
        process.start(VX_PUBLISH, Args);
        process.waitForFinished(30000);
        publishErrors = process.readAllStandardError().toStdString();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // An update file of the given files (name, content), made by vx-publish.
    std::string UpdateFile(const std::vector<std::pair<std::string, std::string>>& Files,
                           const std::string& Name = "update.vxr") {
        const std::string folder = dir / ("content-" + Name);
        QStringList args = {"package",
                            "--password-env",
                            "TEST_PACKAGE_PASSWORD",
                            "--out",
                            QString::fromStdString(dir / Name),
                            "-C",
                            QString::fromStdString(folder)};
        for (const auto& [name, content] : Files) {
            WriteText(folder + "/" + name, content);
            args << QString::fromStdString(name);
        }
        EXPECT_EQ(Publish(args), 0) << publishErrors;
        return dir / Name;
    }

    // Step::LoadList then, when it posted Step::ReadList, Step::ReadList; the last step posted.
    std::pair<updaterun::Step, updaterun::Failure> LoadAndRead() {
        updaterun::LoadUpdateList(host, catalogue);
        auto posted = host.OnlyPost();
        if (posted.first != updaterun::Step::ReadList) return posted;
        host.posted.clear();
        updaterun::ReadUpdateList(host, catalogue);
        return host.OnlyPost();
    }

    std::vector<std::string> OfferedVersions() {
        std::vector<std::string> versions;
        for (const updaterun::TUpdateRow& row : host.Run().memUpdate.Rows)
            versions.push_back(row.fVersion);
        return versions;
    }

    void AddInstalled(int ModuleType, const std::string& Ver1, const std::string& Name = "m") {
        updaterun::TVersRow row;
        row.RecNo = static_cast<int>(host.Run().memVers.Rows.size()) + 1;
        row.ModuleType = ModuleType;
        row.Ver1 = Ver1;
        row.ModuleName = Name;
        host.Run().memVers.Append(row);
    }

    TempDir dir;
    TestHost host;
    updaterun::TCatalogue catalogue;
    std::string publishErrors;
};
