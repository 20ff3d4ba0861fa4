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
    // The stream's text is turned into the script buffer as it is read.
    void LoadFromStream(std::istream& Stream) override;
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
    // At st_FireBird_3x the errors of the last load count as errors of the
    // run; none at the older levels.
    std::int32_t CountedLoadErrors() const override;

    // The SQL dialect the parser starts each load at (a script's SET SQL
    // DIALECT changes it). 1, as the engine always did, unless the host
    // knows the dialect of the connection the script will run on.
    TIBSQLDialectType LoadDialect = 1;

    // Whether a load keeps the schema structure it built (in Structure, until
    // the next load or the executor goes) instead of freeing it at its end.
    bool KeepStructure = false;
    std::unique_ptr<TObjs> Structure;

protected:
    // The parser of one load.
    virtual std::unique_ptr<TIbParser> CreateParser(TObjs* Structure);
    // Major on-disk structure version of the connected database; 0 when it
    // cannot be told.
    virtual int ServerODSVersion();

private:
    // Statements are read and carried out as Firebird 3 does (SELECT run,
    // COMMIT and ROLLBACK of the script, SET NAMES on the next attachment).
    bool Fb3Level() const { return IBServerOptions->SQLServerVersion == st_FireBird_3x; }
    // SET NAMES at st_FireBird_3x: the character set of the connection's
    // next attachment.
    void UseConnectionCharSet(const std::string& CharSet);
    // COMMIT or ROLLBACK of the script (st_FireBird_3x) on the open
    // transaction, if any.
    bool EndTransaction(bool Commit);
    bool RunDescription(bool ParamCheck, const std::vector<std::string>& Lines,
                        const std::vector<std::pair<std::string, std::string>>& Params);
};

// The dialect a load starts at (TIBSQLExec::LoadDialect): Dialect when one
// is asked for (1 to 3); else, at st_FireBird_3x, the dialect of the
// connection the script runs on (isql's 3 when none is known); else 1, as
// the engine reads scripts at the older levels.
TIBSQLDialectType LoadDialectFor(TIBSQLServerVersionType Level, int Dialect, int ConnectionDialect);

} // namespace engine
