// The Firebird parser's statement loop: each statement of the script runs up
// to the script's terminator, found by the lexer before the grammar reads
// the statement; a statement the grammar cannot read becomes one record of
// its whole text, and reading goes on after its terminator.
#include "engine/parser/dbcIbParser.h"

#include "engine/model/dbcModel.h"

namespace engine {

namespace {

// Whether the message at Place arose inside Extent. The grammar's messages
// of a statement whose extent depends on the grammar (a routine under ";")
// are the statement's wherever they arose; a character the token reader
// refused belongs to the statement whose extent holds it.
bool InsideExtent(const TStatementExtent& Extent, std::int32_t At, bool Scanned) {
    if (!Extent.Terminated) return true;
    if (!Extent.Certain && !Scanned) return true;
    return At >= 1 && std::size_t(At - 1) < Extent.Next;
}

} // namespace

// script: { statement }
// statement: its text up to the script's terminator (SET TERM changes it)
// outside string literals and comments
// A statement the grammar cannot read is one record (sqlUnparsed) of its
// whole text, reported with its errors; reading goes on after its
// terminator, so that no error reaches beyond the statement it is in, and
// isql's commands (EXIT, SET ..., SHOW ...) are found only where a
// statement starts. A character that starts no token between two statements
// is an error of its own.
void TIbParser::ParseStatements() {
    NextToken();
    for (;;) {
        if (TokenType == tkEOF) {
            if (AtEnd()) break;
            // The token reader has reported a character that starts no
            // token; what follows it is read on.
            NextToken();
            continue;
        }
        StatementStart = TokenStart;
        FExtentFrom = std::size_t(StatementStart - 1);
        FExtentTerminator = Terminator;
        FExtentKnown = false;
        const std::size_t firstMessage = Messages.Items.size();
        FClauseStart = 0;
        FClauseHead.clear();
        FHolding = true;
        const bool exit = Fb3() && EndsScript();
        if (!exit) ParseScriptStatement();
        FHolding = false;
        if (exit) break;
        if (!StatementFailed(firstMessage)) {
            ReleaseHeld();
            continue;
        }
        FHeld.clear();
        // A copy: the recovery reads on, and the next statement's extent
        // takes the place of this one.
        const TStatementExtent extent = StatementExtent();
        RecoverAfter(extent, firstMessage);
    }
    FHolding = false;
    FHeld.clear();
}

const TStatementExtent& TIbParser::StatementExtent() const {
    if (!FExtentKnown) {
        FExtent = FindStatementExtent(FSource, FExtentFrom, FExtentTerminator);
        FExtentKnown = true;
    }
    return FExtent;
}

bool TIbParser::AtClosingSemicolon() const {
    if (TokenType != tkSemicolon || Terminator == ";") return false;
    const TStatementExtent& extent = StatementExtent();
    if (!extent.Terminated) return false;
    // TokenStart is the 1-based place of the ";": the text after it starts
    // at the 0-based index TokenStart.
    const auto after = std::size_t(TokenStart);
    return after <= extent.End && BlanksAndCommentsOnly(FSource.substr(after, extent.End - after));
}

bool TIbParser::StatementFailed(std::size_t FirstMessage) const {
    if (FMessagePlaces.size() != Messages.Items.size()) return Messages.Items.size() > FirstMessage;
    for (std::size_t i = FirstMessage; i < Messages.Items.size(); ++i) {
        if (Messages.Items[i]->Kind != mkError) continue;
        if (InsideExtent(StatementExtent(), FMessagePlaces[i].At, FMessagePlaces[i].Scanned))
            return true;
    }
    return false;
}

void TIbParser::RecoverAfter(const TStatementExtent& Extent, std::size_t FirstMessage) {
    // What the grammar reported beyond the statement's end is found again
    // when the text after it is read.
    if (Extent.Terminated && FMessagePlaces.size() == Messages.Items.size()) {
        std::size_t kept = FirstMessage;
        for (std::size_t i = FirstMessage; i < Messages.Items.size(); ++i) {
            const TMessagePlace place = FMessagePlaces[i];
            if (place.At >= 1 && std::size_t(place.At - 1) >= Extent.Next) continue;
            Messages.Items[kept] = std::move(Messages.Items[i]);
            FMessagePlaces[kept] = place;
            ++kept;
        }
        Messages.Items.resize(kept);
        FMessagePlaces.resize(kept);
    }
    ResetStatementState();
    TStatement* st = nullptr;
    const std::string_view text =
        TrimmedSourceView(StatementStart, std::int32_t(Extent.End + 1) - StatementStart);
    // An empty statement (a terminator alone) has its error and no record.
    if (!text.empty()) AddStatementText(text, sqlUnparsed, "", sotNone, saNone, "", st);
    if (st) st->CertainExtent = Extent.Certain;
    LastStatement = st;
    SeekTo(Extent.Next);
    NextToken();
}

void TIbParser::ReleaseHeld() {
    for (THeldRecord& r : FHeld) {
        TStatement* st = nullptr;
        const std::string_view text =
            r.Count < 0 ? std::string_view(r.Text) : TrimmedSourceView(r.From, r.Count);
        AddStatementText(text, r.StatementType, r.ObjName, r.ObjType, r.Action, r.SubName, st);
        if (st && !r.Description.empty()) st->Description = std::move(r.Description);
        LastStatement = st;
    }
    FHeld.clear();
}

void TIbParser::ParseScriptStatement() {
    switch (TokenType) {
    case tkIdent:
        if (IsWord("CONNECT")) {
            ParseConnect(false);
        } else if (IsWord("RECONNECT")) {
            ParseReconnect();
        } else if (IsWord("DESCRIBE")) {
            ParseDescribe();
        } else if (IsWord("COMMENT")) {
            ParseComment();
        } else if (Fb3() && IsWord("ROLLBACK")) {
            ParseRollback();
        } else if (Fb3() && IsIsqlCommand(false)) {
            PassOverIsqlCommand();
        } else if (IsWord("REINSERT")) {
            SkipToTerminator();
            if (TokenType == tkTerminator) NextToken();
        } else {
            Error("Unknown statement: " + TokenTypeName());
            NextToken();
        }
        break;
    case kwALTER:
        ParseAlter();
        break;
    case kwCOMMIT:
        ParseCommit();
        break;
    case kwCREATE:
        ParseCreate();
        break;
    case kwDECLARE:
        ParseExternalFunction();
        break;
    case kwDELETE:
    case kwINSERT:
    case kwUPDATE:
    case kwSELECT:
        ParseData();
        break;
    case kwDROP:
        ParseDrop();
        break;
    case kwGRANT:
        ParseGrant();
        break;
    case kwREVOKE:
        ParseRevoke();
        break;
    case kwSET:
        ParseSet();
        break;
    case kwDESCRIBE:
        ParseDescribe();
        break; // a keyword only for st_InterBase_75
    case kwRECREATE:
    case kwMERGE:
        // RECREATE, MERGE and EXECUTE {PROCEDURE | BLOCK}: st_FireBird_2x and later
        if (Level2x()) {
            if (TokenType == kwMERGE)
                ParseData();
            else
                ParseRecreate();
            break;
        }
        Error("Missing/unknown: DDL-statement: " + TokenTypeName());
        NextToken();
        break;
    case kwEXECUTE:
        if (Level2x()) {
            ParseExecute();
            break;
        }
        [[fallthrough]];
    default:
        Error("Missing/unknown: DDL-statement: " + TokenTypeName());
        NextToken();
        break;
    }
}

} // namespace engine
