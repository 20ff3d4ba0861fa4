// Runs the extended Firebird parser over a script and keeps what it
// produced, plus helpers to read the dependency records of an object.
#pragma once

#include "engine/model/dbcModel.h"
#include "engine/parser/dbcIbExParser.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace engine::extest {

// A statement record's codes: type, object name, action, object type, sub-name.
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

struct ExParsed {
    explicit ExParsed(const std::string& script, TIBSQLServerVersionType version = st_FireBird_2x)
        : Objs(std::make_unique<TObjs>()), Parser(std::make_unique<TIbExParser>(Objs.get())) {
        Parser->IBServerOptions->SQLServerVersion = version;
        Parser->OnErrorMessage = [this](TEngineComponent*, const std::string& t) {
            Reported.push_back(t);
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

    std::unique_ptr<TObjs> Objs;
    std::unique_ptr<TIbExParser> Parser;
    std::vector<std::unique_ptr<TStatement>> Statements;
    std::vector<std::string> Reported;
};

// The DependsOn records of Obj as "NAME" or "OWNER.COLUMN" texts, in
// linking order (a column record names its table or view).
inline std::vector<std::string> Deps(const TDbObj* Obj) {
    std::vector<std::string> r;
    if (!Obj) return r;
    for (const TDependObj* d : Obj->DependsOn) {
        std::string s = d->GetName();
        if (d->Obj && d->Obj->Kind == okField) {
            const auto* f = static_cast<const TFldData*>(d->Obj);
            s = f->TableName + "." + f->Name;
        }
        r.push_back(s);
    }
    return r;
}

} // namespace engine::extest
