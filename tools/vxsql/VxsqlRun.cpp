#include "VxsqlRun.h"

#include "ScriptInput.h"

#include "VxsqlTarget.h"

#include "engine/exec/dbcIBSQLExec.h"
#include "engine/frame/dbcConnection_FIB.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string_view>
#include <vector>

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
    // isql's default dialect for a new database.
    conn.EngineOptions().SQLDialect =
        static_cast<engine::TIBSQLDialectType>(o.Dialect ? o.Dialect : 3);
    conn.EngineOptions().SetDBCharSet(o.CharSet.empty() ? exec.IBServerOptions->DBCharSet()
                                                        : o.CharSet);
    conn.EngineOptions().DatabaseOptions().PageSize =
        exec.IBServerOptions->DatabaseOptions().PageSize;
    const bool ok = conn.CreateDatabase();
    if (!ok && !reported) err << "vxsql: cannot create " << o.Database << "\n";
    return ok;
}

// The first word of a text, upper-cased ("" when it starts with none).
std::string FirstWord(std::string_view text, std::size_t from = 0) {
    while (from < text.size() &&
           (text[from] == ' ' || text[from] == '\t' || text[from] == '\r' || text[from] == '\n'))
        ++from;
    std::string word;
    for (; from < text.size(); ++from) {
        char c = text[from];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (!((c >= 'A' && c <= 'Z') || c == '_' || (!word.empty() && c >= '0' && c <= '9'))) break;
        word += c;
    }
    return word;
}

// How a statement the parser could not read is run when it goes to the
// server as written: definitions as definitions, anything else as data work
// of the open transaction (EXECUTE's way). False for isql's own commands,
// which no server understands.
bool ServerStatementType(std::string_view text, engine::TStatementType& type) {
    const std::string first = FirstWord(text);
    if (first == "SET") {
        const std::string second = FirstWord(text, 3);
        type = engine::sqlDDL;
        return second == "GENERATOR" || second == "STATISTICS";
    }
    // (A text that starts with no word is none of the server's either.)
    static constexpr const char* kIsql[] = {"",     "SHOW",     "INPUT",   "OUTPUT", "EXIT",
                                            "QUIT", "EDIT",     "HELP",    "SHELL",  "ADD",
                                            "COPY", "BLOBDUMP", "BLOBVIEW"};
    for (const char* w : kIsql)
        if (first == w) return false;
    static constexpr const char* kDefinitions[] = {"CREATE",  "ALTER",   "DROP",  "RECREATE",
                                                   "DECLARE", "COMMENT", "GRANT", "REVOKE"};
    type = engine::sqlExecute;
    for (const char* w : kDefinitions)
        if (first == w) type = engine::sqlDDL;
    return true;
}

// "line N: " of a record.
std::string LineOf(const engine::TStatement& st) {
    return st.Line > 0 ? "line " + std::to_string(st.Line) + ": " : std::string();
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
    if (o.Dialect < 0 || o.Dialect > 3) {
        Err << "vxsql: --dialect must be 1, 2 or 3\n";
        return 2;
    }
    TScriptInput input;
    if (!input.Open(o.Script, In, Err)) return 2;
    std::istream* script = &input.Stream();
    const std::string text((std::istreambuf_iterator<char>(*script)),
                           std::istreambuf_iterator<char>());
    if (script->bad()) {
        Err << "vxsql: cannot read " << o.Script << "\n";
        return 2;
    }

    // The database as it is now decides the level and the connection's
    // dialect, as isql takes the dialect of the database it attaches to.
    const TargetLogin login{o.Database, o.User, password, o.CharSet, o.ClientLibrary};
    TargetFacts target = ProbeTarget(login);
    engine::TIBSQLServerVersionType level = o.ServerVersionGiven ? o.ServerVersion
                                            : target.Opened ? LevelForServer(target.ServerVersion)
                                                            : engine::st_FireBird_3x;
    const int connectionDialect = o.Dialect ? o.Dialect : target.Opened ? target.Dialect : 3;
    if (target.Opened && o.Dialect && o.Dialect != target.Dialect) {
        Err << "WARNING: This database speaks SQL dialect " << target.Dialect
            << " but Client SQL dialect was set to " << o.Dialect << " .\n";
    }

    if (!o.Quiet) {
        Out << "Statement level: " << engine::ServerVersionName(level)
            << ", SQL dialect: " << connectionDialect;
        if (target.Opened && !target.ServerVersion.empty())
            Out << " (server: " << target.ServerVersion << ")";
        Out << "\n";
    }

    ProgressBar bar(Err, o.Progress);
    const char* phase = "Loading  ";
    engine::TIBSQLExec exec;
    exec.BreakOnError = o.BreakOnError;
    // At st_FireBird_3x every message of the load is listed after it, so the
    // parser's report of its first error is not printed on its own.
    bool listingLoad = false;
    exec.OnLogNextLine = [&](engine::TEngineComponent*, const std::string& line) {
        if (o.Quiet) return;
        bar.Hide();
        // The run works on the database of the command line whatever the
        // script's CONNECT or CREATE DATABASE names.
        static constexpr std::string_view kConnect = "Database connect: ";
        if (std::string_view(line).substr(0, kConnect.size()) == kConnect)
            Out << kConnect << o.Database << std::endl;
        else
            Out << AsLines(line) << std::endl;
        bar.Redraw();
    };
    exec.OnErrorMessage = [&](engine::TEngineComponent*, const std::string& message) {
        if (listingLoad) return;
        bar.Hide();
        Out << std::flush;
        Err << AsLines(message) << std::endl;
        bar.Redraw();
    };
    exec.OnProgressUpdate = [&](engine::TEngineComponent*, int value, int max) {
        bar.Show(phase, value, max);
    };

    const auto load = [&] {
        exec.IBServerOptions->SQLServerVersion = level;
        exec.LoadDialect = engine::LoadDialectFor(level, o.Dialect, connectionDialect);
        listingLoad = level == engine::st_FireBird_3x;
        // Loaded from the text itself, so that statements reach the server
        // with the script's own line breaks.
        exec.LoadFromText(text);
        listingLoad = false;
        bar.Hide();
        if (level != engine::st_FireBird_3x) return;
        Out << std::flush;
        for (const auto& m : exec.Messages.Items) {
            Err << (m->Kind == engine::mkError ? "error" : "warning") << ": line " << m->Line
                << ", column " << m->Column + 1 << ": " << AsLines(m->Text) << "\n";
        }
        Err << std::flush;
    };
    load();
    phase = "Executing";

    if (o.Create && !HasCreateDatabase(exec)) {
        if (!CreateTarget(o, password, exec, Err)) return 1;
        // A server below Firebird 3 reads the script at its own level.
        if (!o.ServerVersionGiven) {
            target = ProbeTarget(login);
            const engine::TIBSQLServerVersionType created =
                target.Opened ? LevelForServer(target.ServerVersion) : level;
            if (created != level) {
                level = created;
                load();
            }
        }
    }

    // Statements the parser could not read. At st_FireBird_3x one whose text
    // is certainly the whole statement goes to the server as written, which
    // judges it; the others are not run, and the run fails.
    std::vector<bool> notModelled(exec.Statements.size(), false);
    int notRun = 0;
    for (std::size_t i = 0; i < exec.Statements.size(); ++i) {
        engine::TStatement& st = *exec.Statements[i];
        if (st.StatementType != engine::sqlUnparsed) continue;
        engine::TStatementType type = engine::sqlExecute;
        if (level == engine::st_FireBird_3x && st.CertainExtent &&
            ServerStatementType(st.Text(), type)) {
            st.StatementType = type;
            notModelled[i] = true;
            continue;
        }
        ++notRun;
        Out << std::flush;
        Err << "not run: " << LineOf(st)
            << "the parser could not read the statement: " << engine::StatementHead(st) << "\n";
    }
    Err << std::flush;

    platform::FbDatabase db;
    db.DatabaseName = o.Database;
    db.LibraryName = o.ClientLibrary;
    db.SQLDialect = connectionDialect;
    db.Params.Lines.clear();
    if (!o.User.empty()) db.Params.Add("user_name=" + o.User);
    if (!password.empty()) db.Params.Add("password=" + password);
    if (!o.CharSet.empty()) db.Params.Add("lc_ctype=" + o.CharSet);

    engine::TDBCConnectionFIB connection;
    connection.Name = "Connection";
    connection.SetDatabase(&db);
    // A character set asked for is the connection's, not the database's.
    connection.KeepCharSet = !o.CharSet.empty();
    connection.OnErrorMessage = exec.OnErrorMessage;
    exec.Name = "vxsql";
    exec.SetDBCConnection(&connection);

    // The run always works on the database named on the command line: a
    // CREATE DATABASE of the script creates that one, with the script's
    // options and the command line's login where the script has none.
    exec.OnBeforeStatementExecute = [&](engine::TEngineComponent*, int index) {
        const engine::TStatement& st = *exec.Statements[std::size_t(index)];
        if (notModelled[std::size_t(index)] && !o.Quiet) {
            bar.Hide();
            Out << "not modelled, sent to the server as written: " << LineOf(st)
                << engine::StatementHead(st) << std::endl;
        }
        if (st.StatementType != engine::sqlCreateDatabase) return;
        engine::TConnectionOptions& c = *exec.ConnectionOptions;
        c.DatabaseName = o.Database;
        if (c.UserName.empty()) c.UserName = o.User;
        if (c.Password.empty()) c.Password = password;
    };

    exec.TransactionRule = o.Transactions == "engine"        ? engine::TTransactionRule::Engine
                           : o.Transactions == "script"      ? engine::TTransactionRule::Script
                           : level == engine::st_FireBird_3x ? engine::TTransactionRule::Script
                                                             : engine::TTransactionRule::Engine;
    const bool ok = exec.Execute();
    bar.Hide();
    Out.flush();
    return ok && notRun == 0 ? 0 : 1;
}

} // namespace vxsql
