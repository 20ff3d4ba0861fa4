// Runs the Firebird parser over a script and keeps what it produced: the
// statement records, messages, log lines, reported errors and the structure.
#pragma once

#include "engine/model/dbcModel.h"
#include "engine/parser/dbcIbParser.h"

#include <memory>
#include <string>
#include <vector>

namespace engine::test {

struct Rec {
    TStatementType Type;
    std::string Name;
    TStatementAction Action;
    TStmtObjType ObjType;
    std::string SubName;
    bool operator==(const Rec&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rec& r) {
    return os << "{" << int(r.Type) << ", \"" << r.Name << "\", " << int(r.Action) << ", "
              << int(r.ObjType) << ", \"" << r.SubName << "\"}";
}

struct Parsed {
    explicit Parsed(const std::string& script, TIBSQLServerVersionType version = st_FireBird_2x)
        : Objs(std::make_unique<TObjs>()), Parser(std::make_unique<TIbParser>(Objs.get())) {
        Parser->IBServerOptions->SQLServerVersion = version;
        Parser->OnErrorMessage = [this](TEngineComponent*, const std::string& t) {
            Reported.push_back(t);
        };
        Parser->OnLogNextLine = [this](TEngineComponent*, const std::string& t) {
            Log.push_back(t);
        };
        Parser->OnStatement = [this](TCustomParser*, const std::string& sql, TStatementType type,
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
            r.push_back(s->Text());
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
    std::unique_ptr<TIbParser> Parser;
    std::vector<std::unique_ptr<TStatement>> Statements;
    std::vector<std::string> Reported;
    std::vector<std::string> Log;
};

} // namespace engine::test
