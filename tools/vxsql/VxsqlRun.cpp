#include "VxsqlRun.h"

#include "engine/exec/dbcIBSQLExec.h"
#include "engine/frame/dbcConnection_FIB.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

namespace vxsql {

namespace {

// A one-line bar on a terminal, taken away while other lines are written.
class ProgressBar {
public:
    ProgressBar(std::ostream& err, bool enabled) : FErr(err), FEnabled(enabled) {}
    ~ProgressBar() { Hide(); }

    void Show(const char* what, int value, int max) {
        if (!FEnabled || max <= 0) return;
        const int percent = int(std::int64_t(std::clamp(value, 0, max)) * 100 / max);
        if (percent == FPercent && what == FWhat) return;
        FPercent = percent;
        FWhat = what;
        Draw();
    }
    void Hide() {
        if (!FVisible) return;
        FErr << "\r\033[K" << std::flush;
        FVisible = false;
    }
    void Redraw() {
        if (FPercent >= 0 && !FVisible) Draw();
    }

private:
    void Draw() {
        constexpr int width = 30;
        const int filled = FPercent * width / 100;
        FErr << "\r" << FWhat << " [" << std::string(std::size_t(filled), '#')
             << std::string(std::size_t(width - filled), '.') << "] " << FPercent << "%"
             << std::flush;
        FVisible = true;
    }

    std::ostream& FErr;
    bool FEnabled;
    bool FVisible = false;
    int FPercent = -1;
    const char* FWhat = "";
};

// Engine texts use CR LF and may end with a line break; printed as lines.
std::string AsLines(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i] == '\r' ? '\n' : text[i];
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

bool HasCreateDatabase(const engine::TIBSQLExec& exec) {
    for (const auto& st : exec.Statements)
        if (st->StatementType == engine::sqlCreateDatabase) return true;
    return false;
}

// Creates the database with a throw-away connection, so that the run's
// database component keeps its own settings.
bool CreateTarget(const RunOptions& o, const std::string& password, const engine::TIBSQLExec& exec,
                  std::ostream& err) {
    platform::FbDatabase db;
    db.LibraryName = o.ClientLibrary;
    engine::TDBCConnectionFIB conn;
    conn.SetDatabase(&db);
    bool reported = false;
    conn.OnErrorMessage = [&](engine::TEngineComponent*, const std::string& text) {
        err << AsLines(text) << "\n";
        reported = true;
    };
    conn.ConnectionOptions().DatabaseName = o.Database;
    conn.ConnectionOptions().UserName = o.User;
    conn.ConnectionOptions().Password = password;
    conn.EngineOptions().SQLDialect = static_cast<engine::TIBSQLDialectType>(o.Dialect);
    conn.EngineOptions().SetDBCharSet(o.CharSet.empty() ? exec.IBServerOptions->DBCharSet()
                                                        : o.CharSet);
    conn.EngineOptions().DatabaseOptions().PageSize =
        exec.IBServerOptions->DatabaseOptions().PageSize;
    const bool ok = conn.CreateDatabase();
    if (!ok && !reported) err << "vxsql: cannot create " << o.Database << "\n";
    return ok;
}

} // namespace

int RunScript(const RunOptions& o, std::istream& In, std::ostream& Out, std::ostream& Err) {
    std::string password;
    if (!o.PasswordEnv.empty()) {
        const char* value = std::getenv(o.PasswordEnv.c_str());
        if (!value) {
            Err << "vxsql: the environment variable " << o.PasswordEnv << " is not set\n";
            return 2;
        }
        password = value;
    }
    if (o.Dialect < 1 || o.Dialect > 3) {
        Err << "vxsql: --dialect must be 1, 2 or 3\n";
        return 2;
    }
    std::ifstream file;
    std::istream* script = &In;
    if (o.Script != "-") {
        file.open(o.Script, std::ios::binary);
        if (!file) {
            Err << "vxsql: cannot open " << o.Script << ": " << std::strerror(errno) << "\n";
            return 2;
        }
        script = &file;
    }

    ProgressBar bar(Err, o.Progress);
    const char* phase = "Loading  ";
    engine::TIBSQLExec exec;
    exec.IBServerOptions->SQLServerVersion = o.ServerVersion;
    exec.BreakOnError = o.BreakOnError;
    exec.OnLogNextLine = [&](engine::TEngineComponent*, const std::string& text) {
        if (o.Quiet) return;
        bar.Hide();
        Out << AsLines(text) << std::endl;
        bar.Redraw();
    };
    exec.OnErrorMessage = [&](engine::TEngineComponent*, const std::string& text) {
        bar.Hide();
        Out << std::flush;
        Err << AsLines(text) << std::endl;
        bar.Redraw();
    };
    exec.OnProgressUpdate = [&](engine::TEngineComponent*, int value, int max) {
        bar.Show(phase, value, max);
    };

    exec.LoadFromStream(*script);
    if (script->bad()) {
        Err << "vxsql: cannot read " << o.Script << "\n";
        return 2;
    }
    bar.Hide();
    phase = "Executing";

    platform::FbDatabase db;
    db.DatabaseName = o.Database;
    db.LibraryName = o.ClientLibrary;
    db.SQLDialect = o.Dialect;
    db.Params.Lines.clear();
    if (!o.User.empty()) db.Params.Add("user_name=" + o.User);
    if (!password.empty()) db.Params.Add("password=" + password);
    if (!o.CharSet.empty()) db.Params.Add("lc_ctype=" + o.CharSet);

    engine::TDBCConnectionFIB connection;
    connection.Name = "Connection";
    connection.SetDatabase(&db);
    connection.OnErrorMessage = exec.OnErrorMessage;
    exec.Name = "vxsql";
    exec.SetDBCConnection(&connection);

    // The run always works on the database named on the command line: a
    // CREATE DATABASE of the script creates that one, with the script's
    // options and the command line's login where the script has none.
    exec.OnBeforeStatementExecute = [&](engine::TEngineComponent*, int index) {
        const engine::TStatement& st = *exec.Statements[std::size_t(index)];
        if (st.StatementType != engine::sqlCreateDatabase) return;
        engine::TConnectionOptions& c = *exec.ConnectionOptions;
        c.DatabaseName = o.Database;
        if (c.UserName.empty()) c.UserName = o.User;
        if (c.Password.empty()) c.Password = password;
    };

    if (o.Create && !HasCreateDatabase(exec)) {
        if (!CreateTarget(o, password, exec, Err)) return 1;
    }
    const bool ok = exec.Execute();
    bar.Hide();
    Out.flush();
    return ok ? 0 : 1;
}

} // namespace vxsql
