// The Firebird parser's table grammar: CREATE TABLE, ALTER TABLE, column and
// table constraints, CREATE INDEX and ALTER INDEX.
#include "engine/parser/dbcIbParser.h"

#include "engine/model/dbcModel.h"

namespace engine {

// column list: "(" name [, name ...] ")"
void TIbParser::ReadColumnList(TFldList& List) {
    Expect(tkLParen);
    do {
        NextToken();
        NonReservedAsName();
        Expect(tkIdent);
        if (TokenType == tkIdent) {
            List.AddName(TokenText, Objs);
            NextToken();
        }
    } while (TokenType == tkComma);
    Expect(tkRParen);
    NextToken();
}

// index clause: USING [ASC | DESC] INDEX name
void TIbParser::ReadIndexClause(TCtrData* Constraint) {
    if (!IsKeyOrWord(kwUSING, "USING")) return;
    NextToken();
    if (TokenType == kwASC) {
        NextToken();
    } else if (TokenType == kwDESC) {
        Constraint->DescIndex = true;
        NextToken();
    }
    Expect(kwINDEX);
    NextToken();
    Expect(tkIdent);
    if (TokenType == tkIdent) {
        Constraint->IndexName = TokenText;
        NextToken();
    }
}

// rules: { ON {UPDATE | DELETE} {NO ACTION | CASCADE | SET DEFAULT | SET NULL} }
void TIbParser::ReadForeignKeyRules(TCtrData* Constraint) {
    while (TokenType == kwON) {
        NextToken();
        if (TokenType != kwDELETE && TokenType != kwUPDATE) {
            Error("Missing: UPDATE/DELETE");
            break;
        }
        const bool update = TokenType == kwUPDATE;
        NextToken();
        std::uint8_t rule = crNone;
        if (TokenType == kwNO) {
            NextToken();
            if (!IsKeyOrWord(kwACTION, "ACTION")) Error("Must be: ACTION");
        } else if (IsKeyOrWord(kwCASCADE, "CASCADE")) {
            rule = crCascade;
        } else if (TokenType == kwSET) {
            NextToken();
            if (TokenType == kwDEFAULT)
                rule = crSetDefault;
            else if (TokenType == kwNULL)
                rule = crSetNull;
            else
                Error("Missing: DEFAULT/NULL");
        } else {
            Error("Unknown action into UPDATE/DELETE rule.");
        }
        NextToken();
        if (update)
            Constraint->UpdateRule = rule;
        else
            Constraint->DeleteRule = rule;
    }
}

// references: REFERENCES table ["(" column, ... ")"] [rules] [index clause]
// (the REFERENCES token is current)
void TIbParser::ReadReferences(TCtrData* Constraint, TTblData* Table) {
    Expect(kwREFERENCES);
    NextToken();
    Expect(tkIdent);
    if (TokenType == tkIdent) {
        Constraint->SetRefTableName(TokenText);
        NextToken();
    }
    if (TokenType == tkLParen) ReadColumnList(Constraint->RefColumns);
    LinkDepend(Constraint, Table, "");
    if (Objs) LinkDepend(Constraint, Objs->FindTable(Constraint->RefTableName), "");
    ReadForeignKeyRules(Constraint);
    ReadIndexClause(Constraint);
}

void TIbParser::FileConstraint(std::unique_ptr<TCtrData> Constraint) {
    if (IgnoreIBE() && (support::StartsWithText(Constraint->Name, "IBE$") ||
                        support::StartsWithText(Constraint->TableName, "IBE$")))
        return;
    const bool primary = Constraint->ConstraintType == ctPrimaryKey;
    const std::string table = Constraint->TableName;
    auto* filed = static_cast<TCtrData*>(AddObject(std::move(Constraint), true));
    if (filed && primary) FPrimaryKeys[table].push_back(filed);
}

// named constraint: CONSTRAINT name constraint
void TIbParser::ReadNamedConstraint(TFldData* Column, TTblData* Table,
                                    const std::string& TableName) {
    Expect(kwCONSTRAINT);
    auto c = std::make_unique<TCtrData>(Objs);
    NextExpect(tkIdent);
    if (TokenType == tkIdent) c->SetName(TokenText);
    NextToken();
    ReadConstraint(std::move(c), Column, TableName, Table);
}

// constraint: CHECK "(" condition ")"
//           | FOREIGN KEY column-list references | REFERENCES table ... (of a column)
//           | PRIMARY KEY [column-list] [index clause] | UNIQUE [column-list] [index clause]
void TIbParser::ReadConstraint(std::unique_ptr<TCtrData> Constraint, TFldData* Column,
                               const std::string& TableName, TTblData* Table) {
    // A constraint inside a column definition travels with the record of its
    // statement; one added by ALTER TABLE gets a record of its own.
    const bool ownRecord = Column == nullptr;
    auto c = Constraint ? std::move(Constraint) : std::make_unique<TCtrData>(Objs);
    c->SetTableName(Table ? Table->Name : TableName);
    if (Column) {
        c->Columns.AddName(Column->Name, Objs);
        c->SetTableName(Column->TableName);
    }
    bool duplicate = false;
    switch (TokenType) {
    case kwCHECK:
        c->SetConstraintType(ctCheck);
        ReadBody(c.get(), -1);
        LogCreateText("Check: ", *c);
        if (ownRecord) Emit(sqlDDL, c->Name, sotCheck, saCreate);
        break;
    case kwFOREIGN:
    case kwREFERENCES: {
        c->SetConstraintType(ctForeignKey);
        if (TokenType == kwFOREIGN) {
            NextExpect(kwKEY);
            NextToken();
            ReadColumnList(c->Columns);
        }
        ReadReferences(c.get(), Table);
        LogCreateText("Foreign key 1: ", *c);
        if (Objs && Objs->FindConstraint(c->GetKeyName())) {
            AddWarning("Duplicate Foreign Key:");
            AddWarning(c->GetCreateSQL());
            AddWarning("");
        }
        LogCreateText("Foreign key 2: ", *c);
        if (ownRecord) Emit(sqlDDL, c->Name, sotForeignKey, saCreate);
        break;
    }
    case kwPRIMARY: {
        c->SetConstraintType(ctPrimaryKey);
        NextExpect(kwKEY);
        NextToken();
        if (TokenType == tkLParen) ReadColumnList(c->Columns);
        ReadIndexClause(c.get());
        const auto filed = FPrimaryKeys.find(c->TableName);
        if (filed != FPrimaryKeys.end()) {
            for (TCtrData* other : filed->second) {
                AddWarning("Duplicate Primary Key, Table: " + QuoteCurrentName(c->TableName) +
                           " (convert to Unique)");
                AddWarning(other->GetCreateSQL());
                AddWarning(c->GetCreateSQL());
                c->SetConstraintType(ctUnique);
                AddWarning(c->GetCreateSQL());
                AddWarning("");
                duplicate = true;
            }
        }
        LogCreateText("Primary key: ", *c);
        if (ownRecord) Emit(sqlDDL, c->Name, sotPrimaryKey, saCreate);
        break;
    }
    case kwUNIQUE:
        c->SetConstraintType(ctUnique);
        NextToken();
        if (TokenType == tkLParen) ReadColumnList(c->Columns);
        ReadIndexClause(c.get());
        LogCreateText("Unique: ", *c);
        if (ownRecord) Emit(sqlDDL, c->Name, sotUnique, saCreate);
        break;
    default:
        return;
    }
    if (!duplicate) FileConstraint(std::move(c));
}

// table constraint: PRIMARY KEY column-list [index clause] | UNIQUE column-list [index clause]
//                 | FOREIGN KEY column-list references | CHECK "(" condition ")"
// (Constraint carries the name of a CONSTRAINT clause; the log line names the form.)
void TIbParser::ReadTableConstraint(TTblData* Table, std::unique_ptr<TCtrData> Constraint) {
    const bool named = Constraint != nullptr;
    auto c = named ? std::move(Constraint) : std::make_unique<TCtrData>(Objs);
    c->SetTableName(Table->Name);
    const char* log = "Constraint: ";
    switch (TokenType) {
    case kwPRIMARY:
        c->SetConstraintType(ctPrimaryKey);
        NextExpect(kwKEY);
        NextToken();
        ReadColumnList(c->Columns);
        ReadIndexClause(c.get());
        LinkDepend(c.get(), Table, "");
        if (!named) log = "Primary Key: ";
        break;
    case kwUNIQUE:
        c->SetConstraintType(ctUnique);
        NextToken();
        ReadColumnList(c->Columns);
        ReadIndexClause(c.get());
        LinkDepend(c.get(), Table, "");
        if (!named) log = "Unique: ";
        break;
    case kwFOREIGN:
        c->SetConstraintType(ctForeignKey);
        NextExpect(kwKEY);
        NextToken();
        ReadColumnList(c->Columns);
        ReadReferences(c.get(), Table);
        break;
    case kwCHECK:
        c->SetConstraintType(ctCheck);
        ReadBody(c.get(), -1);
        LinkDepend(c.get(), Table, "");
        break;
    default:
        Error("Missing: PRIMARY... or UNIQUE...");
        break;
    }
    LogCreateText(log, *c);
    FileConstraint(std::move(c));
}

bool TIbParser::AtGlobal() const {
    return TokenType == kwGLOBAL || (Level2x() && IsWord("GLOBAL"));
}

// global temporary table: GLOBAL TEMPORARY create-table (GLOBAL and TEMPORARY
// are words of st_FireBird_2x, keywords where the level reserves them)
void TIbParser::ReadGlobalTemporaryTable() {
    NextToken();
    if (!IsKeyOrWord(kwTEMPORARY, "TEMPORARY")) Expect(kwTEMPORARY);
    NextToken();
    ReadCreateTable(true);
}

// create table: CREATE [GLOBAL TEMPORARY] TABLE name [EXTERNAL [FILE] 'file']
//   "(" item [, item ...] ")" [ON COMMIT {DELETE | PRESERVE} ROWS] terminator
// item: column | [CONSTRAINT name] table-constraint
void TIbParser::ReadCreateTable(bool Temporary) {
    Expect(kwTABLE);
    NextExpect(tkIdent);
    const std::string name = TokenType == tkIdent ? TokenText : "";
    LogLine("Table: " + name);
    auto table = std::make_unique<TTblData>(Objs);
    table->SetName(name);
    table->Temporary = Temporary;
    NextToken();
    if (TokenType == kwEXTERNAL) {
        NextToken();
        if (TokenType == kwFILE) NextToken();
        Expect(tkString);
        if (TokenType == tkString) {
            table->ExternalFile = StrValue;
            NextToken();
        }
    }
    Expect(tkLParen);
    NextToken();
    std::int32_t position = 0;
    for (;;) {
        NonReservedAsName();
        switch (TokenType) {
        case tkIdent:
        case tkString: {
            std::unique_ptr<TFldData> column = ReadColumn(table.get());
            column->Position = position++;
            TFldData* added = table->Fields.Add(std::move(column));
            if (!added->DomainName.empty() && Objs)
                LinkDepend(added, Objs->FindDomain(added->DomainName), "");
            break;
        }
        case kwCONSTRAINT: {
            auto c = std::make_unique<TCtrData>(Objs);
            NextExpect(tkIdent);
            if (TokenType == tkIdent) c->SetName(TokenText);
            NextToken();
            ReadTableConstraint(table.get(), std::move(c));
            break;
        }
        case kwPRIMARY:
        case kwUNIQUE:
        case kwFOREIGN:
        case kwCHECK:
            ReadTableConstraint(table.get(), nullptr);
            break;
        default:
            break;
        }
        if (TokenType != tkComma) break;
        NextToken();
    }
    Expect(tkRParen);
    NextToken();
    if (TokenType == kwON) {
        NextExpect(kwCOMMIT);
        NextToken();
        if (TokenType == kwDELETE)
            table->OnCommitAction = ocDeleteRows;
        else if (IsKeyOrWord(kwPRESERVE, "PRESERVE"))
            table->OnCommitAction = ocPreserveRows;
        else
            Error("Must be: DELETE ROWS / PRESERVE ROWS.");
        NextToken();
        if (TokenType == kwROWS)
            NextToken();
        else {
            ExpectWord("ROWS");
            if (TokenType == tkIdent) NextToken();
        }
    }
    Emit(sqlDDL, name, sotTable, saCreate);
    if (!(IgnoreIBE() && support::StartsWithText(name, "IBE$"))) AddObject(std::move(table), false);
    Expect(tkTerminator);
    NextToken();
}

// Firebird servers take a list of ALTER TABLE actions separated by ",".
bool TIbParser::AlterTableList() const {
    switch (IBServerOptions->SQLServerVersion) {
    case st_FireBird_1x:
    case st_FireBird_15:
    case st_FireBird_2x:
    case st_FireBird_3x:
        return true;
    default:
        return false;
    }
}

// The end of an ALTER TABLE action: the terminator, or "," before the next
// action where the level takes a list.
void TIbParser::ExpectClauseEnd() {
    if (TokenType == tkComma && AlterTableList()) return;
    Expect(tkTerminator);
}

// The rest of an ALTER [COLUMN] action, passed to the server as written: up
// to the terminator, or to a "," outside parentheses where the level takes a
// list of actions.
void TIbParser::SkipAlterTableClause() {
    if (!AlterTableList()) {
        SkipToTerminator();
        return;
    }
    int depth = 0;
    while (TokenType != tkTerminator && TokenType != tkEOF) {
        if (TokenType == tkComma && depth == 0) return;
        if (TokenType == tkLParen) ++depth;
        if (TokenType == tkRParen && depth > 0) --depth;
        NextToken();
    }
}

// alter table: ALTER TABLE name clause [, clause ...] terminator
// clause: ADD column | ADD [CONSTRAINT name] constraint | ALTER [COLUMN] name ...
//       | DROP name | DROP CONSTRAINT name
void TIbParser::ReadAlterTable() {
    Expect(kwTABLE);
    NextExpect(tkIdent);
    const std::string name = TokenType == tkIdent ? TokenText : "";
    TTblData* table = Objs ? Objs->FindTable(name) : nullptr;
    // Every clause after the first gets a record of its own: the statement's
    // head followed by that clause alone.
    const std::string head = TrimmedSource(StatementStart, CharPos() - StatementStart);
    bool first = true;
    do {
        NextToken();
        if (!first) {
            FClauseHead = head;
            FClauseStart = TokenStart;
        }
        switch (TokenType) {
        case kwADD:
            NextToken();
            if (AtName()) {
                std::unique_ptr<TFldData> column = ReadColumn(table, name);
                const std::string columnName = column->Name;
                if (table) {
                    column->Position = std::int32_t(table->Fields.Count());
                    table->Fields.Add(std::move(column));
                }
                Emit(sqlDDL, columnName, sotColumn, saCreate, name);
                ExpectClauseEnd();
            } else if (TokenType == kwCHECK || TokenType == kwFOREIGN || TokenType == kwPRIMARY ||
                       TokenType == kwUNIQUE) {
                ReadConstraint(nullptr, nullptr, name, table);
            } else if (TokenType == kwCONSTRAINT) {
                ReadNamedConstraint(nullptr, table, name);
            } else {
                Error("Unknown symbol");
            }
            break;
        case kwALTER: {
            NextToken();
            // COLUMN may be left out, as the server allows.
            if (IsKeyOrWord(kwCOLUMN, "COLUMN")) NextToken();
            Expect(tkIdent);
            const std::string column = TokenType == tkIdent ? TokenText : "";
            if (Fb3() && TokenType == tkIdent) {
                NextToken();
                ReadRestartColumn(table ? table->Fields.Find(column) : nullptr);
            }
            SkipAlterTableClause();
            Emit(sqlDDL, column, sotColumn, saAlter, name);
            ExpectClauseEnd();
            break;
        }
        case kwDROP:
            NextToken();
            if (AtName()) {
                const std::string column = TokenText;
                NextToken();
                Emit(sqlDDL, column, sotColumn, saDrop, name);
                ExpectClauseEnd();
            } else if (TokenType == kwCONSTRAINT) {
                NextExpect(tkIdent);
                const std::string constraint = TokenType == tkIdent ? TokenText : "";
                NextToken();
                Emit(sqlDDL, constraint, sotConstraintByName, saDrop, name);
                ExpectClauseEnd();
            } else {
                Error("Unknown ALTER TABLE <table-name> DROP statement");
            }
            break;
        default:
            Error("Unknown symbol");
            break;
        }
        first = false;
    } while (TokenType != tkTerminator && TokenType != tkEOF);
    FClauseHead.clear();
    FClauseStart = 0;
    if (TokenType == tkTerminator) NextToken();
}

// create index: CREATE [UNIQUE] [ASC | DESC] INDEX name ON table
//   {column-list | COMPUTED BY "(" expression ")"} terminator
void TIbParser::ReadCreateIndex() {
    auto index = std::make_unique<TIdxData>(Objs);
    if (TokenType == kwUNIQUE) {
        index->Unique = true;
        NextToken();
    }
    if (TokenType == kwASC) {
        NextToken();
    } else if (TokenType == kwDESC) {
        index->Descending = true;
        NextToken();
    }
    Expect(kwINDEX);
    NextExpect(tkIdent);
    const std::string name = TokenType == tkIdent ? TokenText : "";
    index->SetName(name);
    NextExpect(kwON);
    NextExpect(tkIdent);
    if (TokenType == tkIdent) index->TableName = TokenText;
    NextToken();
    if (TokenType == kwCOMPUTED) {
        NextExpect(kwBY);
        std::string source;
        ReadParenthesized(source);
        index->SetSource(source);
        NextToken();
    } else {
        ReadColumnList(index->Columns);
    }
    LogCreateText("Index: ", *index);
    Emit(sqlDDL, name, sotIndex, saCreate);
    AddObject(std::move(index), true);
    Expect(tkTerminator);
    NextToken();
}

// alter index: ALTER INDEX name {ACTIVE | INACTIVE} terminator
void TIbParser::ReadAlterIndex() {
    Expect(kwINDEX);
    NextToken();
    Expect(tkIdent);
    const std::string name = TokenType == tkIdent ? TokenText : "";
    TIdxData* index = nullptr;
    if (TokenType == tkIdent && Objs) index = Objs->FindIndex(TokenText);
    NextToken();
    if (TokenType == kwACTIVE || TokenType == kwINACTIVE) {
        if (index) index->Active = TokenType == kwACTIVE;
    } else {
        Error("Must be: ACTIVE/INACTIVE (ALTER INDEX... declaration)");
    }
    if (index) LogCreateText("Alter index: ", *index);
    NextExpect(tkTerminator);
    // Firebird 3 runs it; older levels only mark the index in the structure.
    if (Fb3()) Emit(sqlDDL, name, sotIndex, saAlter);
    NextToken();
}

} // namespace engine
