// The InterBase/Firebird executor: loads a script with the Firebird parser
// into statement records and takes the script's settings over.
#pragma once

#include "engine/exec/dbcSQL_Exec.h"

#include <memory>

namespace engine {

class TIbParser;
class TObjs;

class TIBSQLExec : public TSQLExec {
public:
    TIBSQLExec();
    ~TIBSQLExec() override;

    const char* ClassName() const override { return "TIBSQLExec"; }

    // Parses Lines into Statements and Messages on a fresh structure; the
    // script's CONNECT, SET SQL DIALECT, SET NAMES and CREATE DATABASE
    // settings become the executor's options.
    void LoadFromStrings(const std::vector<std::string>& Lines) override;

protected:
    // The parser of one load.
    virtual std::unique_ptr<TIbParser> CreateParser(TObjs* Structure);
};

} // namespace engine
