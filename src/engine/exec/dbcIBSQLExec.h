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
    void LoadFromText(std::string Text) override;
    // The load itself, on the script as one buffer.
    void LoadScript(TScriptText Script);

    // SET NAMES takes the character set over; everything else runs as in
    // the base.
    bool ExecuteStatement(TStatement* St) override;
    // Reads CONNECT [DATABASE] 'db' followed by USER 'u', PASSWORD 'p' and
    // ROLE 'r' in any order into ConnectionOptions (database name, user,
    // password and role are cleared first).
    void ParseConnect(const std::string& Text) override;
    // Writes the description of CurrentStatement: a parameterised update of
    // the system table on servers that allow it, COMMENT ON on those that
    // refuse system-table updates.
    bool UpdateDescription() override;
    // How UpdateDescription writes on the connected server: udComment from
    // on-disk structure 12 on, udSysTables before.
    TUpdateDescriptionType DescriptionMode();

protected:
    // The parser of one load.
    virtual std::unique_ptr<TIbParser> CreateParser(TObjs* Structure);
    // Major on-disk structure version of the connected database; 0 when it
    // cannot be told.
    virtual int ServerODSVersion();

private:
    bool RunDescription(bool ParamCheck, const std::vector<std::string>& Lines,
                        const std::vector<std::pair<std::string, std::string>>& Params);
};

} // namespace engine
