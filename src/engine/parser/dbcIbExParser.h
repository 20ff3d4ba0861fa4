// The extended Firebird parser: reads what the statement parser treats as a
// body (procedure and trigger bodies, the SELECT of a view, computed and
// CHECK expressions, parenthesised DEFAULT values) with the full procedural
// SQL, SELECT and expression grammar. It finds where a body ends (so ";"
// inside a body needs no SET TERM), reports syntax errors in bodies with the
// kind and name of the object, and records the body's dependencies in the
// structure.
#pragma once

#include "engine/parser/dbcIbParser.h"
#include "engine/parser/dbcLinkSet.h"
#include "engine/parser/dbcSelectContext.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace engine {

class TFldData;

class TIbExParser : public TIbParser {
public:
    explicit TIbExParser(TObjs* Structure);
    ~TIbExParser() override;

    const char* ClassName() const override { return "TIbExParser"; }

    void Parse(const std::vector<std::string>& Strings, TObjs* Structure) override;
    // Stays on the token that ends a body given up for nesting too deeply.
    void NextToken() override;

    // Reads the body of Obj and stores its text as Obj's Source. Start is the
    // 1-based position where the text begins; -1 means just after the
    // current token. While the body is read a ";" terminator becomes "^", so
    // that ";" inside the body is an ordinary token.
    void ReadBody(TDbObj* Obj, std::int32_t Start) override;
    // A "(" starts an expression; the value is the parenthesised expression
    // as written. Other values as the statement parser reads them.
    std::string ReadDefault(TFldData* Item) override;
    // Inside a body every message is prefixed with the object's kind and name.
    void Error(const std::string& Msg) override;
    // Notes the table the column belongs to, so that expressions of the
    // statement that declares the table find its columns before it is filed.
    std::unique_ptr<TFldData> ReadColumn(TTblData* Table, const std::string& TableName) override;
    // The table of a statement is forgotten with the statement.
    void EmitStatement(TStatementType StatementType, const std::string& ObjName,
                       TStmtObjType ObjType, TStatementAction Action, const std::string& SubName,
                       TStatement*& Statement) override;
    // A body given up, a declaration or a pending table of a statement
    // that failed is forgotten.
    void ResetStatementState() override;
    // ";" (defined out of line: g++ 12 warns about the inline string
    // assignment wherever this class's virtual table is emitted).
    void GetTerminatorText(std::string& S) const override;

    // Grammar operations; each starts at the current token.
    void ParseBody(TDbObj* Obj);
    void ParseBlock();
    void ParseStatement();
    // The word SELECT has been skipped.
    void ParseSelect();
    void ParseFromList();
    void ParseValueList();
    void ParseExpression();
    void ParseFactor();
    // Links Object to what Name (qualified by Prefix when not empty) stands
    // for in the current contexts.
    void ResolveName(TDbObj* Object, const std::string& Prefix, const std::string& Name);

    // Text of the message prefix for Obj ("Procedure P: ").
    static std::string ErrorPrefix(const TDbObj* Obj);

    std::unique_ptr<TFldData> ScratchItem;
    std::vector<std::string> LocalNames;
    std::vector<std::unique_ptr<TSelectContext>> Contexts;
    TDbObj* CurrentObject = nullptr;

protected:
    // The reading position, saved for the second pass over a select list.
    struct TReadState {
        char Ch;
        std::int32_t Pos;
        std::uint8_t TokenType;
        std::int32_t TokenStart;
        std::string TokenText;
        std::int32_t IntValue;
        std::string StrValue;
        char QuoteChar;
        double FloatValue;
    };
    TReadState SaveState() const;
    void RestoreState(const TReadState& S);

    // Counts the nesting of the recursive grammar operations. Past
    // kMaxNesting the body is given up: one error, the rest of the body is
    // passed over, and every operation returns at once until the body ends.
    class TNesting {
    public:
        explicit TNesting(TIbExParser& Parser);
        ~TNesting() { --FParser.FNesting; }
        TNesting(const TNesting&) = delete;
        TNesting& operator=(const TNesting&) = delete;
        // False when the body has been given up.
        explicit operator bool() const { return !FParser.FGivenUp; }

    private:
        TIbExParser& FParser;
    };
    static constexpr int kMaxNesting = 200;

    // Pushes a context and pops it when the guard goes.
    class TContextScope {
    public:
        TContextScope(TIbExParser& Parser, bool Resolving);
        ~TContextScope();
        TContextScope(const TContextScope&) = delete;
        TContextScope& operator=(const TContextScope&) = delete;
        TSelectContext* operator->() const { return FContext; }
        TSelectContext& operator*() const { return *FContext; }

    private:
        TIbExParser& FParser;
        TSelectContext* FContext;
    };

    // Declarations and procedural statements (dbcIbExParserPsql.cpp).
    void ParseDeclarations();
    // DECLARE FUNCTION / PROCEDURE inside a body (dbcIbExParserSubRoutines.cpp).
    void ParseSubRoutine();
    void ParseAssignment();
    void ParseTargets();
    void ParseIf();
    void ParseWhile();
    void ParseFor();
    void ParseSingletonSelect();
    void ParseInsert();
    void ParseInsertTail(bool OrUpdate);
    void ParseUpdate();
    void ParseUpdateSet(const std::string& Table);
    void ParseDelete();
    void ParseMerge();
    void ParseWith();
    void ParseCommonTables();
    void ParseExecute();
    void ParseException();
    void ParseWhen();
    void ParseAlterSequence();
    void ParseSetStatement();
    void ParseFetch();
    void ParseCursorStatement();
    void ParseFunctionCall();
    void ParseSearchedTail(const std::string& Updated = {});
    // RETURNING of a DML statement; Table: the target whose OLD. and NEW.
    // the values may name (empty where they are not taken).
    void ParseReturning(const std::string& Table);
    // The DML target: table [[AS] alias]; linked, and added to Context.
    std::string ParseTargetTable(TSelectContext& Context, bool AllowAs);
    // "(" column [, column ...] ")" of an INSERT or MERGE; resolved against
    // the current context.
    void ParseColumnNames();
    // Expects ";" and skips it.
    void EndStatement();
    // Skips tokens up to the next ";" (skipped too) or the end of the body.
    void SkipStatement();

    // Functions and packages (dbcIbExParserRoutines.cpp; st_FireBird_3x).
    // The routines of a package header or body, between BEGIN and END.
    void ParsePackageBody();
    // RETURN expression ";" of a function.
    void ParseReturn();
    // package "." routine at the current token: links the current object to
    // the package and leaves the routine's name current.
    void SkipPackagedName();
    // The parameters and options after EXECUTE STATEMENT's text.
    void ParseExecuteStatementOptions();

    // SELECT parts (dbcIbExParserSelect.cpp).
    void ParseSelectList(TSelectContext& Context);
    void ParseFromItem();
    void ParseTableReference();
    void ParsePlan();
    void ParsePlanExpression();
    void ParseOffsetFetch();
    // At the word that starts a select's OFFSET or FETCH clause, which
    // Firebird 3 reserves (no alias there).
    bool AtOffsetOrFetch() const;
    void ParseRowsClause(bool& WithConsumed);
    void ParseWithClause(bool WithConsumed);

    // Expression levels (dbcIbExParserExpr.cpp).
    void ParsePredicate();
    bool ParseKeywordPredicate();
    void ParsePrimary();
    void ParseSum();
    void ParseTerm();
    void ParseNameFactor();
    void ParseFunctionFactor(std::string Name);
    void ParseExtract();
    void ParseContextVariable();
    void ParseParenthesizedList();
    // [NOT] SIMILAR TO primary [ESCAPE primary] (st_FireBird_2x and later);
    // the current token is SIMILAR.
    void ParseSimilar();
    bool AtSimilar() const;

    // Window functions (dbcIbExParserWindow.cpp).
    void ParseWindowTail(const std::string& Function);
    void ParseWindow();

    // DATEADD and DATEDIFF (dbcIbExParserDates.cpp).
    bool AtDateUnit() const;
    void ParseDateFunction(const std::string& Name);

    // Helpers.
    // Expect(Code), then skip the current token unless it ends the statement
    // or the text (so a missing token never swallows a terminator).
    void ExpectSkip(std::uint8_t Code);
    // The current token is a keyword, or an identifier of that text.
    bool IsKeyOrIdent(int Code, const char* Word) const { return IsKeyOrWord(Code, Word); }
    // True for a token that ends the current statement of a body or the body.
    bool AtStatementEnd() const;
    // An identifier that may serve as an alias (not a word with a meaning
    // where aliases stand); at st_FireBird_3x a word Firebird 3 does not
    // reserve becomes such an identifier first.
    bool IsAliasToken();
    bool InTrigger() const;
    // A name after a qualifier: an identifier, or a word this parser takes as
    // keyword that the server lets stand for a column (TYPE, POSITION, ...).
    bool IsQualifiedName() const;
    // The text of such a name (upper case).
    std::string NameText() const;
    // The token that ends the current body when it is given up: the
    // terminator, the end of the text, or ";" while the terminator is swapped.
    bool AtBodyStop() const {
        return TokenType == tkTerminator || TokenType == tkEOF ||
               (FSwappedTerminator && TokenType == tkSemicolon);
    }
    bool IsLocalName(const std::string& Name) const { return FLocalSet.count(Name) != 0; }
    void AddLocalName(const std::string& Name);
    void ClearLocalNames();

    // Dependency links of body parsing; references to the object itself and
    // to RDB$ names are skipped.
    void Link(TDbObj* Other, const std::string& FieldName = {});
    // Links the current object to the object called Name among the kinds
    // (dependency type numbers: 0 table, 1 view, 5 procedure, 7 exception,
    // 10 index, 14 generator, 15 function, 18 package).
    TDbObj* LinkName(const std::string& Name, std::initializer_list<int> Kinds);
    // The table, view or procedure of that name; the table being declared by
    // the current statement counts as well.
    TDbObj* FindRelation(const std::string& Name) const;
    // Whether Relation has a column (a procedure: a parameter) named Name.
    static bool HasColumn(const TDbObj* Relation, const std::string& Name);
    // Whether OLD. and NEW. name a row here: in a trigger, a CHECK
    // constraint, or the RETURNING of an update.
    bool HasContextRow() const;
    // Links the current object to the table of that row through Field.
    void LinkContextField(const std::string& Field);
    // True when a context below the innermost one is still in its first
    // pass: names inside it are resolved in that context's second pass.
    bool EnclosingInFirstPass() const;

    std::unordered_set<std::string> FLocalSet;
    // Links the current body has asked for.
    TLinkSet FLinked;
    // Errors recorded so far (every message goes through Error).
    std::int32_t FErrorCount = 0;
    // A DEFAULT of a DECLARE is an expression.
    bool FInDeclaration = false;
    // Nesting depth of the grammar operations, and whether the current body
    // was given up for nesting too deeply.
    int FNesting = 0;
    bool FGivenUp = false;
    // BEGIN and CASE read whose END has not come yet in the current body.
    int FOpenEnds = 0;
    // The terminator of the script while a body is read with "^".
    bool FSwappedTerminator = false;
    // The table whose columns the current statement declares (it may not be
    // filed yet); forgotten when the statement's record is made.
    TDbObj* FPendingTable = nullptr;
    // While the RETURNING values of an UPDATE, UPDATE OR INSERT or MERGE are
    // read: its table, whose columns OLD. and NEW. name there.
    std::string FReturningTable;
};

} // namespace engine
