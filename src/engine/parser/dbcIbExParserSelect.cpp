// The extended parser's SELECT: the two passes over the select list and the
// FROM list, the FROM list with joins and derived tables, PLAN, the
// trailing clauses, and value lists.
#include "engine/model/dbcModel.h"
#include "engine/parser/dbcIbExParser.h"

namespace engine {

// select: [DISTINCT | ALL] [FIRST expression] [SKIP expression] [DISTINCT | ALL]
//         value-list FROM from-list
//         [WHERE expression] [GROUP BY value-list] [HAVING expression] [PLAN plan]
//         [UNION [DISTINCT | ALL] SELECT select] [ORDER BY value-list]
//         [ROWS expression [TO expression] [BY expression] [PERCENT] [WITH TIES]]
//         [OFFSET expression {ROW | ROWS}]
//         [FETCH {FIRST | NEXT} [expression] {ROW | ROWS} ONLY] (both st_FireBird_3x)
//         [FOR UPDATE [OF value-list]] [WITH LOCK | WITH CHECK OPTION]
// (the word SELECT has been skipped)
void TIbExParser::ParseSelect() {
    const TNesting nesting(*this);
    if (!nesting) return;
    if (TokenType == kwDISTINCT || TokenType == kwALL) NextToken();
    if (IBServerOptions->SQLServerVersion > st_InterBase_6x) {
        if (IsWord("FIRST")) {
            NextToken();
            ParseFactor();
        }
        if (IsWord("SKIP")) {
            NextToken();
            ParseFactor();
        }
        if (TokenType == kwDISTINCT || TokenType == kwALL) NextToken();
    }

    TContextScope context(*this, false);
    ParseSelectList(*context);

    if (TokenType == kwWHERE) {
        NextToken();
        ParseExpression();
    }
    if (TokenType == kwGROUP) {
        NextExpect(kwBY);
        NextToken();
        ParseValueList();
    }
    if (TokenType == kwHAVING) {
        NextToken();
        ParseExpression();
    }
    if (TokenType == kwPLAN) ParsePlan();
    if (TokenType == kwUNION) {
        NextToken();
        if (TokenType == kwDISTINCT || TokenType == kwALL) NextToken();
        ExpectSkip(kwSELECT);
        ParseSelect();
    }
    if (TokenType == kwORDER) {
        NextExpect(kwBY);
        NextToken();
        ParseValueList();
    }
    bool withConsumed = false;
    if (IsKeyOrIdent(kwROWS, "ROWS")) ParseRowsClause(withConsumed);
    if (Fb3()) ParseOffsetFetch();
    if (!withConsumed && TokenType == kwFOR) {
        NextExpect(kwUPDATE);
        NextToken();
        if (TokenType == kwOF) {
            NextToken();
            ParseValueList();
        }
    }
    if (withConsumed || TokenType == kwWITH) ParseWithClause(withConsumed);
}

// The select list and the FROM list, read twice: the first pass collects the
// FROM items into the context, the second resolves the names of both lists
// against it (the select list names columns of tables that come later).
// Inside the first pass of an enclosing select, or after an error in the
// first pass, they are read once and nothing is resolved: the enclosing
// select reads this one again in its own second pass.
void TIbExParser::ParseSelectList(TSelectContext& Context) {
    const bool nested = EnclosingInFirstPass();
    const TReadState start = SaveState();
    const std::int32_t errors = FErrorCount;
    ParseValueList();
    ExpectSkip(kwFROM);
    ParseFromList();
    if (nested || FErrorCount != errors) return;
    Context.Resolving = true;
    RestoreState(start);
    ParseValueList();
    ExpectSkip(kwFROM);
    ParseFromList();
}

// from-list: from-item {"," from-item}
void TIbExParser::ParseFromList() {
    for (;;) {
        ParseFromItem();
        if (TokenType != tkComma) break;
        NextToken();
    }
}

// from-item: table-reference {join}
// join: [NATURAL] [INNER | {LEFT | RIGHT | FULL} [OUTER] | CROSS] JOIN table-reference
//       [ON expression | USING "(" column {"," column} ")"]
//       (NATURAL and USING: st_FireBird_2x and later)
void TIbExParser::ParseFromItem() {
    ParseTableReference();
    for (;;) {
        const bool natural = Level2x() && TokenType == kwNATURAL;
        if (!(natural || TokenType == kwFULL || TokenType == kwINNER || TokenType == kwJOIN ||
              TokenType == kwLEFT || TokenType == kwRIGHT || IsKeyOrIdent(kwCROSS, "CROSS")))
            break;
        if (natural) NextToken();
        while (TokenType == kwFULL || TokenType == kwLEFT || TokenType == kwRIGHT ||
               TokenType == kwINNER || TokenType == kwOUTER || IsKeyOrIdent(kwCROSS, "CROSS"))
            NextToken();
        Expect(kwJOIN);
        if (TokenType != kwJOIN) break;
        NextToken();
        ParseTableReference();
        if (TokenType == kwON) {
            NextToken();
            ParseExpression();
        } else if (Level2x() && TokenType == kwUSING) {
            NextToken();
            ExpectSkip(tkLParen);
            for (;;) {
                ExpectSkip(tkIdent);
                if (TokenType != tkComma) break;
                NextToken();
            }
            ExpectSkip(tkRParen);
        }
    }
}

// table-reference: "(" SELECT select ")" [AS] [alias] ["(" columns ")"]
//                | "(" from-item ")"
//                | name ["(" value-list ")"] [[AS] alias]
void TIbExParser::ParseTableReference() {
    const TNesting nesting(*this);
    if (!nesting) return;
    TSelectContext& context = *Contexts.back();
    if (TokenType == tkLParen) {
        NextToken();
        if (TokenType == kwSELECT) {
            NextToken();
            ParseSelect();
            ExpectSkip(tkRParen);
            if (TokenType == kwAS) NextToken();
            std::string alias;
            if (IsAliasToken()) {
                alias = TokenText;
                NextToken();
            }
            if (TokenType == tkLParen) {
                NextToken();
                while (AtName()) {
                    NextToken();
                    if (TokenType != tkComma) break;
                    NextToken();
                }
                ExpectSkip(tkRParen);
            }
            if (!context.Resolving) context.Add("", alias);
        } else {
            ParseFromItem();
            ExpectSkip(tkRParen);
        }
        return;
    }
    Expect(tkIdent);
    if (TokenType != tkIdent) return;
    const std::string name = TokenText;
    if (Fb3() && PeekNonBlank() == '.')
        SkipPackagedName(); // a packaged procedure
    else
        LinkName(name, {0, 1, 5});
    NextToken();
    if (TokenType == tkLParen) {
        NextToken();
        if (TokenType != tkRParen) ParseValueList();
        ExpectSkip(tkRParen);
    }
    if (TokenType == kwAS) NextToken();
    std::string alias;
    if (IsAliasToken()) {
        alias = TokenText;
        NextToken();
    }
    if (!context.Resolving) context.Add(name, alias);
}

// plan: PLAN plan-expression
void TIbExParser::ParsePlan() {
    ExpectSkip(kwPLAN);
    ParsePlanExpression();
}

// plan-expression: [JOIN | SORT [MERGE] | MERGE] "(" plan-item {"," plan-item} ")"
// plan-item: plan-expression
//          | table {alias} {NATURAL | INDEX "(" index {"," index} ")"
//                          | ORDER index [INDEX "(" index {"," index} ")"]}
void TIbExParser::ParsePlanExpression() {
    const TNesting nesting(*this);
    if (!nesting) return;
    auto indexList = [this] {
        NextExpect(tkLParen);
        NextToken();
        for (;;) {
            Expect(tkIdent);
            if (TokenType != tkIdent) break;
            LinkName(TokenText, {10});
            NextToken();
            if (TokenType != tkComma) break;
            NextToken();
        }
        ExpectSkip(tkRParen);
    };
    if (TokenType == kwJOIN) {
        NextToken();
    } else if (TokenType == kwSORT) {
        NextToken();
        if (TokenType == kwMERGE) NextToken();
    } else if (TokenType == kwMERGE) {
        NextToken();
    }
    ExpectSkip(tkLParen);
    for (;;) {
        if (TokenType == tkLParen || TokenType == kwJOIN || TokenType == kwSORT ||
            TokenType == kwMERGE) {
            ParsePlanExpression();
        } else if (AtName()) {
            // table [alias]
            while (AtName())
                NextToken();
            if (TokenType == kwNATURAL) {
                NextToken();
            } else if (TokenType == kwINDEX) {
                indexList();
            } else if (TokenType == kwORDER) {
                NextExpect(tkIdent);
                if (TokenType == tkIdent) {
                    LinkName(TokenText, {10});
                    NextToken();
                }
                if (TokenType == kwINDEX) indexList();
            } else {
                Error("Invalid symbol in PLAN-expression: " + TokenTypeName());
                break;
            }
        } else {
            Error("Invalid symbol in PLAN-expression: " + TokenTypeName());
            break;
        }
        if (TokenType != tkComma) break;
        NextToken();
    }
    ExpectSkip(tkRParen);
}

// rows: ROWS expression [TO expression] [BY expression] [PERCENT] [WITH TIES]
void TIbExParser::ParseRowsClause(bool& WithConsumed) {
    NextToken();
    ParseExpression();
    if (TokenType == kwTO) {
        NextToken();
        ParseExpression();
    }
    if (TokenType == kwBY) {
        NextToken();
        ParseExpression();
    }
    if (IsKeyOrIdent(kwPERCENT, "PERCENT")) NextToken();
    if (TokenType == kwWITH) {
        NextToken();
        if (IsKeyOrIdent(kwTIES, "TIES"))
            NextToken();
        else
            WithConsumed = true;
    }
}

// offset-fetch: [OFFSET expression {ROW | ROWS}]
//               [FETCH {FIRST | NEXT} [expression] {ROW | ROWS} ONLY]
void TIbExParser::ParseOffsetFetch() {
    const auto rowWord = [this] {
        if (IsKeyOrIdent(kwROWS, "ROWS") || IsWord("ROW"))
            NextToken();
        else
            Error("Must be: ROW / ROWS");
    };
    if (IsWord("OFFSET")) {
        NextToken();
        ParseSum();
        rowWord();
    }
    if (IsKeyOrIdent(kwFETCH, "FETCH")) {
        NextToken();
        if (IsWord("FIRST") || IsWord("NEXT"))
            NextToken();
        else
            Error("Must be: FIRST / NEXT");
        if (!IsKeyOrIdent(kwROWS, "ROWS") && !IsWord("ROW")) ParseSum();
        rowWord();
        ExpectWord("ONLY");
        if (IsWord("ONLY")) NextToken();
    }
}

// with clause: WITH LOCK | WITH CHECK OPTION
void TIbExParser::ParseWithClause(bool WithConsumed) {
    if (!WithConsumed) NextToken();
    if (IsWord("LOCK")) {
        NextToken();
    } else if (TokenType == kwCHECK) {
        NextExpect(kwOPTION);
        NextToken();
    } else {
        Error("Must be: WITH LOCK / WITH CHECK OPTION");
    }
}

// value-list: value {"," value}
// value: expression [AS] [alias] [ASC | DESC] [ROWS token] [NULLS {FIRST | LAST}]
void TIbExParser::ParseValueList() {
    for (;;) {
        ParseExpression();
        if (TokenType == kwAS) NextToken();
        // An alias may be a word Firebird 3 does not reserve, ASC and DESC
        // excepted.
        if (TokenType != kwASC && TokenType != kwDESC) NonReservedAsName();
        if (TokenType == tkIdent && !IsWord("NULLS") && !IsWord("ROWS") && !AtOffsetOrFetch())
            NextToken();
        if (TokenType == kwASC || TokenType == kwDESC) NextToken();
        if (IsWord("ROWS")) {
            NextToken();
            NextToken();
        }
        if (IsWord("NULLS")) {
            NextToken();
            if (IsWord("FIRST") || IsWord("LAST"))
                NextToken();
            else
                Error("Must be: NULLS FIRST / NULLS LAST (order by clause).");
        }
        if (TokenType != tkComma) break;
        NextToken();
    }
}

} // namespace engine
