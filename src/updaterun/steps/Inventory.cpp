#include "updaterun/steps/Inventory.h"

#include "platform/CodePage.h"
#include "platform/FbDatabase.h"
#include "platform/FbQuery.h"
#include "platform/FbTransaction.h"
#include "support/StringFuncs.h"
#include "updaterun/core/RunHost.h"
#include "updaterun/core/RunSteps.h"

#include <QString>
#include <exception>
#include <filesystem>
#include <fmt/format.h>
#include <memory>

namespace updaterun {

namespace {

bool IsLoopbackName(const std::string& Server) {
    return Server == "127.0.0.1" || QString::fromStdString(Server).toLower() == "localhost";
}

// The inventory connection, its transaction and query, for the whole run.
class TInventory {
public:
    Failure Open(TRunHost& Host);
    // Closes the query's cursor; the connection stays. The error step calls
    // this, so a lost connection must not stop it.
    void CloseQuery() noexcept {
        try {
            dsetVers.Close();
        } catch (const std::exception&) {
        }
    }

private:
    void ReadRows(TRunHost& Host);
    void LogRows(TRunHost& Host);

    // Declared first so that it ends last.
    platform::FbDatabase FBDatabase;
    platform::FbTransaction trInfo;
    platform::FbQuery dsetVers;
};

Failure TInventory::Open(TRunHost& Host) {
    TRunState& run = Host.Run();
    Failure stage = Failure::InventoryConfig;
    try {
        const TInventoryTarget target = InventoryConnectionString(run.SystemDatabasePath);
        if (target.Code != Failure::None) return target.Code;
        stage = Failure::InventoryDatabaseNotFound;
        run.MainDatabase = target.ConnectionString;

        stage = Failure::InventoryConnect;
        if (FBDatabase.Connected()) FBDatabase.Disconnect();
        FBDatabase.DatabaseName = run.MainDatabase;
        ApplyConnectionSettings(InventoryConnectionSettings(run), FBDatabase);
        FBDatabase.Connect();
        // Only reads, and sees what is committed: the transaction holds back
        // no garbage collection while it stays open for the run, and it is
        // never committed (it rolls back when the run ends).
        trInfo.Params.Lines = {"read", "read_committed", "rec_version", "nowait"};
        trInfo.SetDefaultDatabase(&FBDatabase);
        trInfo.StartTransaction();

        stage = Failure::InventoryQuery;
        ReadRows(Host);
        LogRows(Host);
        return Failure::None;
    } catch (const std::exception& e) {
        run.LastError = ErrorText(e.what());
        return stage;
    }
}

// Appends one memVers row per row of the procedure; columns are read by
// name, texts arrive in WIN1251 and are kept in UTF-8.
void TInventory::ReadRows(TRunHost& Host) {
    TVersTable& memVers = Host.Run().memVers;
    dsetVers.SetDatabase(&FBDatabase);
    dsetVers.SetTransaction(&trInfo);
    dsetVers.SetParamCheck(false);
    dsetVers.SetSQL(kInventoryStatement);
    dsetVers.Prepare();
    dsetVers.ExecQuery();
    memVers.Open();
    const auto text = [this](const char* Column) {
        return platform::Cp1251ToUtf8(dsetVers.FieldByName(Column).AsString());
    };
    int recNo = 0;
    while (dsetVers.Open() && !dsetVers.Eof()) {
        TVersRow row;
        row.RecNo = ++recNo;
        row.ID = dsetVers.FieldByName("id").AsInteger();
        row.Name = text("name");
        row.Year = dsetVers.FieldByName("year").AsInteger();
        row.Directory = text("directory");
        row.ModuleName = text("modulename");
        row.ModuleType = dsetVers.FieldByName("moduletype").AsInteger();
        row.Ver1 = text("ver1");
        row.Ver2 = text("ver2");
        row.Exist = dsetVers.FieldByName("exist").AsInteger();
        memVers.Append(std::move(row));
        dsetVers.Next();
    }
}

void TInventory::LogRows(TRunHost& Host) {
    const TVersTable& memVers = Host.Run().memVers;
    Host.AddLog(fmt::format("Инсталирани бази: {}", memVers.Rows.size()), true);
    for (const TVersRow& row : memVers.Rows)
        Host.AddLog(fmt::format("{} ({}): {} [{}] версия {}", row.ModuleName, row.ModuleType,
                                row.Name, row.Year, row.Ver1),
                    true);
}

} // namespace

TConnectionSettings InventoryConnectionSettings(const TRunState& Run) {
    TConnectionSettings settings;
    settings.User = Run.Settings.DatabaseUser;
    settings.Password = Run.Settings.DatabasePassword;
    settings.ClientLibrary = Run.ClientLibrary;
    return settings;
}

void ApplyConnectionSettings(const TConnectionSettings& Settings, platform::FbDatabase& Database) {
    Database.Params.Clear();
    Database.Params.SetValue("user_name", Settings.User);
    Database.Params.SetValue("password", Settings.Password);
    Database.Params.SetValue("lc_ctype", Settings.CharSet);
    Database.SQLDialect = Settings.Dialect;
    Database.LibraryName = Settings.ClientLibrary;
}

// Connection string by kind: a local file must exist and is opened through
// the server on 127.0.0.1; "\\server\path" and "server@path" lose their
// server part; "server:path" stays as it is, and for the loopback names its
// file must exist.
TInventoryTarget InventoryConnectionString(const std::string& Path) {
    TInventoryTarget target;
    support::DatabasePath split;
    if (!support::SplitDatabasePath(Path, split)) {
        target.Code = Failure::InventoryConfig;
        return target;
    }
    using Kind = support::DatabasePathKind;
    switch (split.Kind) {
    case Kind::Local:
        if (!support::FileExists(split.FilePath))
            target.Code = Failure::InventoryDatabaseNotFound;
        else
            target.ConnectionString = "127.0.0.1:" + split.FilePath;
        break;
    case Kind::UncServer:
    case Kind::AtServer:
        target.ConnectionString = split.FilePath;
        break;
    case Kind::ColonServer:
        if (IsLoopbackName(split.Server) && !support::FileExists(split.FilePath))
            target.Code = Failure::InventoryDatabaseNotFound;
        else
            target.ConnectionString = Path;
        break;
    }
    return target;
}

void InstallInventory(TRunSteps& Steps) {
    auto inventory = std::make_shared<TInventory>();
    Steps.OpenInventory = [inventory](TRunHost& Host) { return inventory->Open(Host); };
    Steps.CloseInventory = [inventory](TRunHost&) { inventory->CloseQuery(); };
}

} // namespace updaterun
