// The extended parser's data statements inside bodies: INSERT, UPDATE,
// DELETE, MERGE and WITH, each with a context holding its table.
#include "engine/model/dbcModel.h"
#include "engine/parser/dbcIbExParser.h"

namespace engine {

// target table: table [[AS] alias]
std::string TIbExParser::ParseTargetTable(TSelectContext& Context, bool AllowAs) {
    Expect(tkIdent);
    if (TokenType != tkIdent) return {};
    const std::string table = TokenText;
    LinkName(table, {0, 1});
    NextToken();
    std::string alias;
    if (AllowAs && TokenType == kwAS) {
        NextToken();
        Expect(tkIdent);
    }
    if (IsAliasToken()) {
        alias = TokenText;
        NextToken();
    }
    Context.Add(table, alias);
    return table;
}

// column names: "(" [qualifier "."] name {"," [qualifier "."] name} ")"
void TIbExParser::ParseColumnNames() {
    ExpectSkip(tkLParen);
    for (;;) {
        if (!IsQualifiedName()) {
            Expect(tkIdent);
            break;
        }
        const std::string name = NameText();
        if (PeekNonBlank() == '.') {
            NextToken();
            NextToken();
            if (IsQualifiedName()) {
                ResolveName(CurrentObject, name, NameText());
                NextToken();
            } else {
                Expect(tkIdent);
            }
        } else {
            ResolveName(CurrentObject, "", name);
            NextToken();
        }
        if (TokenType != tkComma) break;
        NextToken();
    }
    ExpectSkip(tkRParen);
}

// insert: INSERT [OR UPDATE] insert-tail ";"
void TIbExParser::ParseInsert() {
    NextToken();
    bool orUpdate = false;
    if (TokenType == kwOR) {
        NextToken();
        ExpectSkip(kwUPDATE);
        orUpdate = true;
    }
    ParseInsertTail(orUpdate);
}

// insert-tail: INTO table [[AS] alias] ["(" columns ")"]
//              {VALUES "(" value-list ")" | SELECT select
//              | common-tables SELECT select (st_FireBird_2x and later)}
//              [MATCHING "(" columns ")"] [RETURNING value-list [INTO targets]] ";"
void TIbExParser::ParseInsertTail(bool OrUpdate) {
    ExpectSkip(kwINTO);
    TContextScope context(*this, true);
    const std::string table = ParseTargetTable(*context, true);
    if (TokenType == tkLParen) ParseColumnNames();
    if (TokenType == kwVALUES) {
        NextToken();
        ExpectSkip(tkLParen);
        ParseValueList();
        ExpectSkip(tkRParen);
    } else if (TokenType == kwSELECT) {
        NextToken();
        ParseSelect();
    } else if (Level2x() && TokenType == kwWITH) {
        ParseCommonTables();
        ExpectSkip(kwSELECT);
        ParseSelect();
    } else if (TokenType == kwDEFAULT) {
        NextToken();
        ExpectSkip(kwVALUES);
    } else {
        Expect(kwVALUES);
    }
    if (IsWord("MATCHING")) {
        NextToken();
        ParseColumnNames();
    }
    ParseReturning(OrUpdate ? table : std::string());
    EndStatement();
}

// returning: [RETURNING value-list [INTO targets]]
// With a Table (UPDATE, UPDATE OR INSERT, MERGE) the values may name OLD.column
// and NEW.column of that table, in any body (st_FireBird_2x and later).
void TIbExParser::ParseReturning(const std::string& Table) {
    if (!IsWord("RETURNING")) return;
    NextToken();
    const std::string outer = FReturningTable;
    FReturningTable = Level2x() ? Table : std::string();
    ParseValueList();
    FReturningTable = outer;
    if (TokenType == kwINTO) {
        NextToken();
        ParseTargets();
    }
}

// update: UPDATE OR INSERT insert-tail
//       | UPDATE table [[AS] alias] SET assignments
//         [WHERE {CURRENT OF cursor | expression}] [PLAN plan] [ORDER BY value-list]
//         [ROWS expression [TO expression]] [RETURNING value-list [INTO targets]] ";"
void TIbExParser::ParseUpdate() {
    NextToken();
    if (TokenType == kwOR) {
        NextToken();
        ExpectSkip(kwINSERT);
        ParseInsertTail(true);
        return;
    }
    TContextScope context(*this, true);
    const std::string table = ParseTargetTable(*context, true);
    ExpectSkip(kwSET);
    ParseUpdateSet(table);
    ParseSearchedTail(table);
    EndStatement();
}

// assignments: column "=" expression {"," column "=" expression}
// column: [qualifier "."] name
void TIbExParser::ParseUpdateSet(const std::string& Table) {
    TDbObj* const relation = FindRelation(Table);
    for (;;) {
        if (IsQualifiedName()) {
            std::string column = NameText();
            if (PeekNonBlank() == '.') {
                NextToken();
                NextToken();
                if (IsQualifiedName())
                    column = NameText();
                else
                    Expect(tkIdent);
            }
            Link(relation, column);
            if (TokenType != tkEqual) NextToken();
        } else {
            Expect(tkIdent);
        }
        ExpectSkip(tkEqual);
        ParseExpression();
        if (TokenType != tkComma) break;
        NextToken();
    }
}

// searched tail: [WHERE {CURRENT OF cursor | expression}] [PLAN plan]
//                [ORDER BY value-list] [ROWS expression [TO expression]]
//                [RETURNING value-list [INTO targets]]
// Updated: the table of an UPDATE, whose OLD. and NEW. RETURNING may name.
void TIbExParser::ParseSearchedTail(const std::string& Updated) {
    if (TokenType == kwWHERE) {
        NextToken();
        if (TokenType == kwCURRENT) {
            NextExpect(kwOF);
            NextExpect(tkIdent);
            NextToken();
        } else {
            ParseExpression();
        }
    }
    if (TokenType == kwPLAN) ParsePlan();
    if (TokenType == kwORDER) {
        NextExpect(kwBY);
        NextToken();
        ParseValueList();
    }
    if (IsKeyOrIdent(kwROWS, "ROWS")) {
        NextToken();
        ParseExpression();
        if (TokenType == kwTO) {
            NextToken();
            ParseExpression();
        }
    }
    ParseReturning(Updated);
}

// delete: DELETE FROM table [[AS] alias] searched-tail ";"
void TIbExParser::ParseDelete() {
    NextToken();
    ExpectSkip(kwFROM);
    TContextScope context(*this, true);
    ParseTargetTable(*context, true);
    ParseSearchedTail();
    EndStatement();
}

// merge: MERGE INTO table [[AS] alias]
//        USING {"(" SELECT select ")" | table} [[AS] alias] ON expression
//        { WHEN MATCHED THEN UPDATE SET assignments
//        | WHEN MATCHED THEN DELETE
//        | WHEN NOT MATCHED THEN INSERT ["(" columns ")"] [VALUES "(" value-list ")"] }
//        [RETURNING value-list [INTO targets]] ";"
void TIbExParser::ParseMerge() {
    NextToken();
    ExpectSkip(kwINTO);
    TContextScope context(*this, true);
    const std::string table = ParseTargetTable(*context, true);
    if (IsKeyOrIdent(kwUSING, "USING"))
        NextToken();
    else
        Error("Must be: USING");
    if (TokenType == tkLParen) {
        NextToken();
        ExpectSkip(kwSELECT);
        ParseSelect();
        ExpectSkip(tkRParen);
        if (TokenType == kwAS) NextToken();
        std::string alias;
        if (IsAliasToken()) {
            alias = TokenText;
            NextToken();
        }
        context->Add("", alias);
    } else {
        Expect(tkIdent);
        if (TokenType == tkIdent) {
            const std::string source = TokenText;
            LinkName(source, {0, 1, 5});
            NextToken();
            if (TokenType == kwAS) NextToken();
            std::string alias;
            if (IsAliasToken()) {
                alias = TokenText;
                NextToken();
            }
            context->Add(source, alias);
        }
    }
    ExpectSkip(kwON);
    ParseExpression();
    while (TokenType == kwWHEN) {
        NextToken();
        bool matched = true;
        if (TokenType == kwNOT) {
            matched = false;
            NextToken();
        }
        ExpectWord("MATCHED");
        if (TokenType == tkIdent) NextToken();
        if (TokenType == kwAND) {
            NextToken();
            ParseExpression();
        }
        ExpectSkip(kwTHEN);
        if (matched) {
            if (TokenType == kwDELETE) {
                NextToken();
            } else {
                ExpectSkip(kwUPDATE);
                ExpectSkip(kwSET);
                ParseUpdateSet(table);
            }
        } else {
            ExpectSkip(kwINSERT);
            if (TokenType == tkLParen) ParseColumnNames();
            if (TokenType == kwVALUES) {
                NextToken();
                ExpectSkip(tkLParen);
                ParseValueList();
                ExpectSkip(tkRParen);
            }
        }
    }
    ParseReturning(table);
    EndStatement();
}

// with: WITH [RECURSIVE] name ["(" columns ")"] AS "(" SELECT select ")"
//       {"," name ["(" columns ")"] AS "(" SELECT select ")"}
//       SELECT select [INTO targets] ";"
void TIbExParser::ParseWith() {
    ParseCommonTables();
    ExpectSkip(kwSELECT);
    ParseSelect();
    if (TokenType == kwINTO) {
        NextToken();
        ParseTargets();
    }
    EndStatement();
}

// common tables: WITH [RECURSIVE] name ["(" columns ")"] AS "(" select ")"
//                {"," name ["(" columns ")"] AS "(" select ")"}
// Ends at the word after the last one (the SELECT that uses them).
void TIbExParser::ParseCommonTables() {
    NextToken();
    if (IsWord("RECURSIVE")) NextToken();
    for (;;) {
        Expect(tkIdent);
        if (TokenType == tkIdent) NextToken();
        if (TokenType == tkLParen) {
            NextToken();
            while (AtName()) {
                NextToken();
                if (TokenType != tkComma) break;
                NextToken();
            }
            ExpectSkip(tkRParen);
        }
        ExpectSkip(kwAS);
        ExpectSkip(tkLParen);
        ExpectSkip(kwSELECT);
        ParseSelect();
        ExpectSkip(tkRParen);
        if (TokenType != tkComma) break;
        NextToken();
    }
}

} // namespace engine
