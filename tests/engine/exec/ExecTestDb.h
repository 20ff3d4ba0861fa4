// A fresh embedded database, a Firebird connection on it and an executor
// that records what it reports, for the execution tests.
#pragma once

#include "engine/exec/dbcIBSQLExec.h"
#include "engine/frame/dbcConnection_FIB.h"
#include "platform/FbQuery.h"

#include "FbQueries.h"
#include "FirebirdTestEnv.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace exectest {

// What the executor and the connection reported.
struct Record {
    std::vector<std::string> log;
    std::vector<std::string> errors;     // through the executor (counted)
    std::vector<std::string> connErrors; // through the connection (not counted)
    std::vector<std::string> events;     // "before 1", "after 1", ...

    bool Logged(const std::string& line) const {
        for (const auto& l : log)
            if (l == line) return true;
        return false;
    }
};

class ExecDb : public ::testing::Test {
protected:
    void SetUp() override {
        fbtest::UseOwnLockFolder();
        path = dir.File("t.fdb");
        CreateDb(path);
        database.DatabaseName = path;
        database.Params.Lines = {"user_name=SYSDBA", "lc_ctype=WIN1251"};
        connection.SetDatabase(&database);
        connection.OnErrorMessage = [this](engine::TEngineComponent*, const std::string& t) {
            rec.connErrors.push_back(t);
        };
        Attach(exec);
    }

    // Hooks the recorder to an executor and links it to the connection.
    void Attach(engine::TIBSQLExec& e) {
        e.Name = "Exec";
        e.SetDBCConnection(&connection);
        e.OnLogNextLine = [this](engine::TEngineComponent*, const std::string& t) {
            rec.log.push_back(t);
        };
        e.OnErrorMessage = [this](engine::TEngineComponent*, const std::string& t) {
            rec.errors.push_back(t);
        };
        e.OnBeforeStatementExecute = [this](engine::TEngineComponent*, int i) {
            rec.events.push_back("before " + std::to_string(i));
        };
        e.OnAfterStatementExecute = [this](engine::TEngineComponent*, int i) {
            rec.events.push_back("after " + std::to_string(i));
        };
    }

    static void CreateDb(const std::string& file, int dialect = 3) {
        platform::FbDatabase d;
        d.DatabaseName = file;
        d.SQLDialect = dialect;
        d.Params.Lines = {"USER 'SYSDBA'", "DEFAULT CHARACTER SET WIN1251"};
        d.CreateDatabase();
    }

    void Load(const std::string& script, engine::TIBSQLExec* e = nullptr) {
        std::istringstream in(script);
        (e ? e : &exec)->LoadFromStream(in);
        rec = Record{};
    }

    // Loads and executes script; the load's own messages are dropped.
    bool Run(const std::string& script) {
        Load(script);
        return exec.Execute();
    }

    // Rows of a query through a fresh attachment, each as its columns'
    // texts joined with "|" ("<null>" for null).
    std::vector<std::string> Select(const std::string& sql, const std::string& file = {}) {
        std::vector<std::string> rows;
        for (const fbtest::Row& row : fbtest::SelectRows(
                 file.empty() ? path : file, {"user_name=SYSDBA", "lc_ctype=WIN1251"}, sql))
            rows.push_back(fbtest::Joined(row, "|"));
        return rows;
    }

    fbtest::TempFolder dir;
    std::string path;
    platform::FbDatabase database;
    engine::TDBCConnectionFIB connection;
    engine::TIBSQLExec exec;
    Record rec;
};

} // namespace exectest
