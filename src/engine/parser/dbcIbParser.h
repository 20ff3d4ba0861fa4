// The InterBase/Firebird script parser: splits a metadata script into
// classified statement records and files the script's objects in the
// database structure it is given.
#pragma once

#include "engine/frame/dbcDBOptions.h"
#include "engine/parser/dbcSQLParser.h"
#include "engine/parser/dbcStatement.h"
#include "engine/parser/dbcStatementExtent.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class TCtrData;
class TDmnData;
class TFldData;
class TFldList;
class TGnrData;
class TPkgData;
class TTblData;
class TTrgData;

class TIbParser : public TCustomSQLParser {
public:
    explicit TIbParser(TObjs* Structure);
    ~TIbParser() override;

    const char* ClassName() const override { return "TIbParser"; }

    void Parse(const std::vector<std::string>& Strings, TObjs* Structure) override;
    void ParseStatements() override;
    void ScanToken() override;
    // Expecting a name at st_FireBird_3x takes a word Firebird 3 does not
    // reserve as that name (dbcIbFb3Names.cpp); expecting the terminator
    // passes over a ";" that closes the statement before it.
    void Expect(std::uint8_t Code) override;
    std::uint8_t KeywordCode() override;
    // A word at Ch: as KeywordCode and ScanWord do it together.
    void ScanIbWord();
    std::string QuoteCurrentName(const std::string& S) const override;
    void EmitStatement(TStatementType StatementType, const std::string& ObjName,
                       TStmtObjType ObjType, TStatementAction Action, const std::string& SubName,
                       TStatement*& Statement) override;
    // Records a statement (Description: the text of a description
    // statement) and keeps the record as LastStatement. While the statement
    // loop reads a statement its records are held until the statement ends.
    void Emit(TStatementType StatementType, const std::string& ObjName, TStmtObjType ObjType,
              TStatementAction Action, const std::string& SubName = {},
              const std::string& Description = {});

    // Reads the body of Obj (procedure or trigger body, view select, computed
    // or check expression) and stores its text as Obj's Source. Start is the
    // 1-based position where the text begins; -1 means just after the
    // current token. The extended parser replaces it.
    virtual void ReadBody(TDbObj* Obj, std::int32_t Start);
    // The text of a DEFAULT value at the current token.
    virtual std::string ReadDefault(TFldData* Item);

    // Column, table, constraint and index grammar.
    // Without a table the column names TableName as its owner.
    virtual std::unique_ptr<TFldData> ReadColumn(TTblData* Table,
                                                 const std::string& TableName = {});
    void ReadType(TFldData* Item, TDmnData* Domain);
    void ReadAttributes(TFldData* Item, bool IsDomain);
    void ReadColumnList(TFldList& List);
    void ReadConstraint(std::unique_ptr<TCtrData> Constraint, TFldData* Column,
                        const std::string& TableName, TTblData* Table);
    void ReadNamedConstraint(TFldData* Column, TTblData* Table, const std::string& TableName);
    void ReadIndexClause(TCtrData* Constraint);
    void ReadCreateTable(bool Temporary);
    void ReadAlterTable();
    void ReadCreateIndex();
    void ReadAlterIndex();

    bool AutoDDL = true;
    // The SQL dialect each parse starts at (a script's SET SQL DIALECT
    // changes it); 1 unless a host knows the connection's dialect.
    TIBSQLDialectType StartDialect = 1;
    std::unique_ptr<TIBServerOptions> IBServerOptions;
    TStatement* LastStatement = nullptr;

protected:
    // The statement loop (dbcIbStatementLoop.cpp): one statement of the
    // script at the current token, by its first word.
    void ParseScriptStatement();
    // Whether an error of the statement that began with message FirstMessage
    // lies inside its extent (found only when there is such an error).
    bool StatementFailed(std::size_t FirstMessage) const;
    // After a failed statement: one record of its whole text, and reading
    // goes on after its terminator.
    void RecoverAfter(const TStatementExtent& Extent, std::size_t FirstMessage);
    // Hands the held records of a statement to the executor.
    void ReleaseHeld();
    // What the grammar of a body leaves behind when a statement is given up.
    virtual void ResetStatementState() {}

    // Statement forms.
    void ParseConnect(bool Create);
    void ParseReconnect();
    void ParseSet();
    void ParseSetTerm();
    void ParseCommit();
    void ParseRollback();
    void ParseData();
    void ParseCreate();
    void ParseAlter();
    void ParseDrop();
    void ParseRevoke();
    void ParseGrant();
    void ParseComment();
    void ParseCommentOnDatabase();
    // IS {'text' | NULL} of COMMENT ON (IS is the next token): the text,
    // empty for NULL.
    std::string ReadCommentText();
    void ParseDescribe();
    void ParseCreateGenerator();
    void ParseCreateRole();
    void ParseException(bool Alter);
    void ParseCreateDomain();
    void ParseAlterSkipped(TStmtObjType ObjType);
    void ParseExternalFunction();
    void ParseAlterExternalFunction();
    void ParseProcedure(bool Alter);
    void ParseTrigger(bool Alter);
    void ReadTriggerPosition(TTrgData* Trigger);
    void ParseView(TStatementAction Action);
    // Firebird 3 forms (st_FireBird_3x only).
    // The first character at or after the cursor that is not a blank.
    char PeekNonBlank() const;
    // The identifier that starts at the first non-blank character after the
    // cursor, upper-cased; empty when none starts there.
    std::string PeekWord() const;
    // Mappings and the events of DDL triggers (st_FireBird_3x), ALTER
    // CHARACTER SET (st_FireBird_2x and later); dbcIbMapping.cpp,
    // dbcIbDdlTriggers.cpp.
    // The current token starts [GLOBAL] MAPPING.
    bool AtMapping();
    // [GLOBAL] MAPPING name ... terminator; GLOBAL or MAPPING is current.
    void ParseMapping(TStatementAction Action);
    // ALTER CHARACTER SET name SET DEFAULT COLLATION name terminator.
    void ParseAlterCharacterSet();
    // The current token starts the events of a DDL trigger.
    bool AtDdlEvent() const;
    void ReadDdlEvents(TTrgData* Trigger);
    // Firebird 2.5 and later (st_FireBird_2x, st_FireBird_3x).
    bool Level2x() const {
        return IBServerOptions->SQLServerVersion == st_FireBird_2x ||
               IBServerOptions->SQLServerVersion == st_FireBird_3x;
    }
    // TYPE OF COLUMN relation.column into Item (COLUMN is current).
    void ReadTypeOfColumn(TFldData* Item);
    // Q'<...>' of st_FireBird_3x into S; the current character is the Q.
    void ReadAlternativeString(std::string& S);
    bool Fb3() const { return IBServerOptions->SQLServerVersion == st_FireBird_3x; }
    void ParseExecute();
    void ParseCreateOrAlter();
    void ParseRecreate();
    // The current token is GLOBAL: a keyword where the level reserves it,
    // else a word st_FireBird_2x reads at the start of GLOBAL TEMPORARY TABLE.
    bool AtGlobal() const;
    // GLOBAL TEMPORARY TABLE ... of CREATE and RECREATE; GLOBAL is current.
    void ReadGlobalTemporaryTable();
    // True when the current token starts a command only isql itself
    // understands (SHOW, INPUT, OUTPUT, SET LIST and the like; After is the
    // word after SET); such a command is logged and passed over.
    bool IsIsqlCommand(bool AfterSet) const;
    void PassOverIsqlCommand();
    // isql's EXIT ends the script: what follows it is not read. True when the
    // current token was that command.
    bool EndsScript();
    // ALTER forms of Firebird 3 (dbcIbAlter.cpp).
    void ParseAlterGenerator();
    void ParseAlterDomain();
    // At st_FireBird_3x a current keyword that Firebird 3 does not reserve
    // becomes a name (dbcIbFb3Names.cpp); a column's name is read after it.
    void NonReservedAsName();
    // True at st_FireBird_3x when the current token is a keyword that
    // Firebird 3 does not reserve, so that it may stand for a name.
    bool AtNonReserved() const;
    // True when the current token is a name; a word Firebird 3 does not
    // reserve becomes one first (st_FireBird_3x).
    bool AtName() {
        NonReservedAsName();
        return TokenType == tkIdent;
    }
    // ALTER DATABASE (dbcIbAlterDatabase.cpp); DATABASE is current.
    void ParseAlterDatabase();
    // [+ | -] n at the current token; its text, empty when n is missing.
    std::string ReadSignedInteger();
    // [START WITH n] [INCREMENT [BY] n] of CREATE SEQUENCE into Generator (may be null).
    void ReadSequenceOptions(TGnrData* Generator);
    // CREATE COLLATION name ... and DROP COLLATION name (COLLATION is current).
    void ParseCollation(TStatementAction Action);
    // Users and roles (dbcIbUsers.cpp); Action is that of the record.
    void ParseUser(TStatementAction Action);
    // Files the user Name in the structure unless it is there.
    void FileUser(const std::string& Name);
    void ParseDropUser();
    void ParseAlterRole();
    // Identity columns (dbcIbAlter.cpp): GENERATED BY DEFAULT AS IDENTITY
    // [(START WITH n)] at the current token; False when the token is not
    // GENERATED.
    bool ReadIdentity(TFldData* Item);
    // GENERATED ALWAYS AS "(" expression ")" of a computed table column at
    // the current token; False when the token does not start it.
    bool ReadGeneratedAlways(TFldData* Item);
    // ALTER TABLE ... ALTER [COLUMN] c RESTART [WITH n] after the column name.
    void ReadRestartColumn(TFldData* Column);
    // ALTER TABLE action lists (dbcIbTables.cpp): whether the level takes
    // several actions separated by ","; the end of one action; the rest of
    // an ALTER [COLUMN] action.
    bool AlterTableList() const;
    void ExpectClauseEnd();
    void SkipAlterTableClause();
    // PSQL functions and packages (dbcIbRoutines.cpp).
    void ParseFunction(TStatementAction Action, bool Reuse);
    void ParsePackage(TStatementAction Action);
    void ParseDropRoutine(TStmtObjType Type);
    // RETURNS type of a PSQL function into Result (the type is read as a
    // column's, with its attributes).
    void ReadFunctionResult(TFldData* Result);
    // EXTERNAL NAME 'name' ENGINE engine [AS 'text'] of a procedure, function
    // or trigger at st_FireBird_3x; False when the current token does not
    // start it.
    bool ReadExternalRoutine();

    // Where the column of a COMMENT ON or DESCRIBE is looked for.
    enum class TColumnOwner : std::uint8_t { Table = 0, View = 1, Either = 2 };
    // The object-type code of the current token as the kind word of DROP,
    // COMMENT ON and DESCRIBE; sotNone when it is none of the shared kinds.
    TStmtObjType ObjectKindOfToken() const;
    // The filed object a COMMENT ON or DESCRIBE names, or null.
    TDbObj* FindDescribed(TStmtObjType Type, const std::string& Owner, const std::string& Name,
                          TColumnOwner ColumnOwner) const;

    // The extent of the statement being read, found from the text when
    // first asked (most statements never need it): the statement loop
    // records where the statement starts and the terminator it starts under.
    const TStatementExtent& StatementExtent() const;
    mutable TStatementExtent FExtent;
    mutable bool FExtentKnown = false;
    std::size_t FExtentFrom = 0;
    std::string FExtentTerminator;
    // Whether the current token is a ";" that closes the statement under a
    // terminator of its own: only blanks and comments lie between it and
    // the terminator. isql sends it with the statement and the server
    // takes it; expecting the terminator passes over it.
    bool AtClosingSemicolon() const;

    // Expects the terminator, makes the record and skips the terminator.
    void EndStatement(TStatementType StatementType, const std::string& ObjName,
                      TStmtObjType ObjType, TStatementAction Action,
                      const std::string& SubName = {});
    // Skips the tokens of the statement up to its terminator (not skipped).
    void SkipToTerminator() { SkipUntil({tkTerminator, tkEOF}); }
    // An unknown form: one error, then the statement is passed over up to
    // and with its terminator.
    void RefuseStatement(const char* Message) {
        Error(Message);
        SkipToTerminator();
        if (TokenType == tkTerminator) NextToken();
    }
    // Logs Prefix and the CREATE text of Obj when log lines are taken.
    void LogCreateText(const char* Prefix, const TDbObj& Obj);
    // Reads the next token, which must be a name, and returns it. A wrong
    // token in the name's place is skipped unless it ends the statement.
    std::string TakeName();
    // The current token's text as it stands in the script.
    std::string TokenSourceText() const;
    // Reads a parameter list "(" column [, column ...] ")" into List.
    void ReadParams(TFldList& List, TDbObj* Owner);
    // True when the current token is the keyword Code or the word Word.
    bool IsKeyOrWord(int Code, const char* Word) const;
    bool IgnoreIBE() const;

    // Constraint grammar helpers.
    void ReadForeignKeyRules(TCtrData* Constraint);
    void ReadReferences(TCtrData* Constraint, TTblData* Table);
    void ReadTableConstraint(TTblData* Table, std::unique_ptr<TCtrData> Constraint);
    void FileConstraint(std::unique_ptr<TCtrData> Constraint);

    // Body scanning of this parser (without the extended grammar).
    void ScanPsqlBody();
    void ScanParenthesizedBody();

    // While a later clause of ALTER TABLE is read: the statement's head and
    // where the clause starts; its record's text is the head and the clause.
    std::string FClauseHead;
    std::int32_t FClauseStart = 0;
    // The next record of a routine or view (st_FireBird_3x) reaches up to its
    // terminator, comments after its last token included: the server keeps
    // them in the stored source, as it does for isql.
    bool FTextToTerminator = false;
    void KeepTrailingComment() { FTextToTerminator = Fb3(); }
    // Primary keys filed per table name, for the duplicate-key check.
    std::unordered_map<std::string, std::vector<TCtrData*>> FPrimaryKeys;

    // A record made while the statement loop reads a statement: it reaches
    // the executor when the statement has been read without an error, and
    // is dropped when the statement fails.
    struct THeldRecord {
        std::string Text;        // a text of its own (a clause of ALTER TABLE)
        std::int32_t From = 0;   // else where the text lies in the source,
        std::int32_t Count = -1; // Count characters from From (trimmed)
        TStatementType StatementType = sqlDDL;
        std::string ObjName;
        TStmtObjType ObjType = sotNone;
        TStatementAction Action = saNone;
        std::string SubName;
        std::string Description;
    };
    std::vector<THeldRecord> FHeld;
    bool FHolding = false;
};

} // namespace engine
