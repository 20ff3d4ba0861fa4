// Reading and changing a test database through an attachment of the test's
// own: the rows of a query as texts, and statements each committed alone.
#pragma once

#include "platform/FbDatabase.h"
#include "platform/FbQuery.h"
#include "platform/FbTransaction.h"

#include <string>
#include <utility>
#include <vector>

namespace fbtest {

using Row = std::vector<std::string>;

// A transaction of its own on a database and a query in it.
struct TransactionQuery {
    explicit TransactionQuery(platform::FbDatabase& Db) {
        t.SetDefaultDatabase(&Db);
        t.StartTransaction();
        q.SetDatabase(&Db);
        q.SetTransaction(&t);
    }
    platform::FbTransaction t;
    platform::FbQuery q;
};

// Every row of Sql on Db (attached here when it is not yet), each as its
// columns' texts, "<null>" for null.
inline std::vector<Row> SelectRows(platform::FbDatabase& Db, const std::string& Sql) {
    if (!Db.Connected()) Db.Connect();
    TransactionQuery s(Db);
    s.q.SetSQL(Sql);
    s.q.ExecQuery();
    std::vector<Row> rows;
    for (; !s.q.Eof(); s.q.Next()) {
        Row row;
        for (std::size_t i = 0; i < s.q.FieldCount(); ++i)
            row.push_back(s.q.Field(i).IsNull() ? "<null>" : s.q.Field(i).AsString());
        rows.push_back(std::move(row));
    }
    s.q.Close();
    s.t.Commit();
    return rows;
}

// The same through a new attachment to Database with the parameter lines
// Params ("user_name=SYSDBA", "lc_ctype=WIN1251", ...).
inline std::vector<Row> SelectRows(const std::string& Database,
                                   const std::vector<std::string>& Params, const std::string& Sql) {
    platform::FbDatabase db;
    db.DatabaseName = Database;
    db.Params.Lines = Params;
    return SelectRows(db, Sql);
}

// The first column of each row.
inline std::vector<std::string> FirstColumn(const std::vector<Row>& Rows) {
    std::vector<std::string> column;
    for (const Row& row : Rows)
        column.push_back(row.empty() ? std::string() : row[0]);
    return column;
}

// The first column of every row of Sql.
inline std::vector<std::string> SelectColumn(platform::FbDatabase& Db, const std::string& Sql) {
    return FirstColumn(SelectRows(Db, Sql));
}

inline std::vector<std::string> SelectColumn(const std::string& Database,
                                             const std::vector<std::string>& Params,
                                             const std::string& Sql) {
    return FirstColumn(SelectRows(Database, Params, Sql));
}

// Texts joined with Separator.
inline std::string Joined(const std::vector<std::string>& Texts, const std::string& Separator) {
    std::string all;
    for (std::size_t i = 0; i < Texts.size(); ++i)
        all += (i ? Separator : std::string()) + Texts[i];
    return all;
}

// Runs each statement on Db (attached) in a transaction of its own; colons
// reach the server as written, as in PSQL bodies.
inline void ExecuteEach(platform::FbDatabase& Db, const std::vector<std::string>& Statements) {
    for (const std::string& sql : Statements) {
        TransactionQuery s(Db);
        s.q.SetParamCheck(false);
        s.q.SetSQL(sql);
        s.q.ExecQuery();
        s.t.Commit();
    }
}

} // namespace fbtest
