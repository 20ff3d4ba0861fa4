// Runs the Firebird parser (or the extended parser) over a script and keeps
// what it produced: the statement records, messages, log lines, reported
// errors and the structure; and checks tables of forms against the records
// and errors they make.
#pragma once

#include "engine/model/dbcModel.h"
#include "engine/parser/dbcIbParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace engine::test {

// A statement record's codes: type, object name, action, object type, sub-name.
struct Rec {
    TStatementType Type;
    std::string Name;
    TStatementAction Action;
    TStmtObjType ObjType;
    std::string SubName;
    bool operator==(const Rec&) const = default;
};

// The one record of a statement the parser could not read.
inline const Rec kUnparsed{sqlUnparsed, "", saNone, sotNone, ""};

inline std::ostream& operator<<(std::ostream& os, const Rec& r) {
    return os << "{" << int(r.Type) << ", \"" << r.Name << "\", " << int(r.Action) << ", "
              << int(r.ObjType) << ", \"" << r.SubName << "\"}";
}

template <class ParserT> struct BasicParsed {
    explicit BasicParsed(const std::string& script,
                         TIBSQLServerVersionType version = st_FireBird_2x)
        : Objs(std::make_unique<TObjs>()), Parser(std::make_unique<ParserT>(Objs.get())) {
        Parser->IBServerOptions->SQLServerVersion = version;
        Parser->OnErrorMessage = [this](TEngineComponent*, const std::string& t) {
            Reported.push_back(t);
        };
        Parser->OnLogNextLine = [this](TEngineComponent*, const std::string& t) {
            Log.push_back(t);
        };
        Parser->OnStatement = [this](TCustomParser*, std::string_view sql, TStatementType type,
                                     const std::string& name, TStmtObjType objType,
                                     TStatementAction action, const std::string& sub,
                                     TStatement*& st) {
            auto s = std::make_unique<TStatement>();
            s->SetText(sql);
            s->StatementType = type;
            s->ObjName = name;
            s->ObjType = objType;
            s->Action = action;
            s->SubName = sub;
            st = s.get();
            Statements.push_back(std::move(s));
        };
        Parser->Parse(SplitScriptLines(script), Objs.get());
    }

    std::vector<Rec> Records() const {
        std::vector<Rec> r;
        for (const auto& s : Statements)
            r.push_back({s->StatementType, s->ObjName, s->Action, s->ObjType, s->SubName});
        return r;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> r;
        for (const auto& s : Statements)
            r.emplace_back(s->Text());
        return r;
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> r;
        for (const auto& m : Parser->Messages.Items)
            if (m->Kind == mkError) r.push_back(m->Text);
        return r;
    }
    std::vector<std::string> Warnings() const {
        std::vector<std::string> r;
        for (const auto& m : Parser->Messages.Items)
            if (m->Kind == mkWarning) r.push_back(m->Text);
        return r;
    }
    bool Logged(const std::string& line) const {
        for (const auto& l : Log)
            if (l == line) return true;
        return false;
    }

    std::unique_ptr<TObjs> Objs;
    std::unique_ptr<ParserT> Parser;
    std::vector<std::unique_ptr<TStatement>> Statements;
    std::vector<std::string> Reported;
    std::vector<std::string> Log;
};

using Parsed = BasicParsed<TIbParser>;

// One row of a table of forms: a script, the records it makes and the
// errors it reports.
struct FormCase {
    const char* Script;
    std::vector<Rec> Records;
    std::vector<std::string> Errors;
};

// Parses each script with P at Version and compares its records and errors.
template <class P = Parsed>
void CheckForms(const std::vector<FormCase>& cases,
                TIBSQLServerVersionType version = st_FireBird_2x) {
    for (const auto& c : cases) {
        P p(c.Script, version);
        EXPECT_EQ(p.Records(), c.Records) << c.Script;
        EXPECT_EQ(p.Errors(), c.Errors) << c.Script;
    }
}

// The statements Table, then a procedure P (X INTEGER) with a local Y whose
// block holds Body, under SET TERM ^.
inline std::string ProcedureAfter(const std::string& Table, const std::string& Body) {
    return Table +
           "SET TERM ^ ;\nCREATE PROCEDURE P (X INTEGER) AS\n"
           "DECLARE Y INTEGER;\nBEGIN\n" +
           Body + "\nEND^\nSET TERM ; ^\n";
}

} // namespace engine::test
