// The Firebird parser: keywords by server version, the token reader, the
// hand-over of records and the script-level statements (CONNECT, SET,
// COMMIT, data statements); the statement loop is in dbcIbStatementLoop.cpp.
#include "engine/parser/dbcIbParser.h"

#include "engine/model/dbcModel.h"
#include "engine/parser/dbcIbKeywordIndex.h"
#include "platform/FbSqlParams.h"

#include <algorithm>

namespace engine {

namespace {

bool IsBlankChar(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

TIbParser::TIbParser(TObjs* Structure)
    : TCustomSQLParser(Structure), IBServerOptions(std::make_unique<TIBServerOptions>()) {
    SetServerType(stIBServer);
    for (const TIbKeywordEntry& e : IbKeywordTable())
        ResWords.Add(e.Word, std::uint8_t(e.Code));
    IBServerOptions->SQLDialect = 1;
}

TIbParser::~TIbParser() = default;

void TIbParser::Parse(const std::vector<std::string>& Strings, TObjs* Structure) {
    AutoDDL = true;
    IBServerOptions->SQLDialect = StartDialect;
    FPrimaryKeys.clear();
    if (Structure && Structure != Objs) {
        Objs = Structure;
        SetServerType(stIBServer);
    }
    TCustomSQLParser::Parse(Strings, Structure);
    if (Objs) Objs->IBServerOptions.Assign(*IBServerOptions);
}

std::uint8_t TIbParser::KeywordCode() {
    // No keyword is longer than this; longer words are identifiers.
    constexpr std::size_t kLongest = 32;
    if (TokenText.size() > kLongest) return tkIdent;
    // A word is a keyword only for the server versions that reserve it.
    const TIbKeywordEntry* entry = FindIbKeyword(TokenText);
    if (entry == nullptr || !IsKeywordFor(*entry, IBServerOptions->SQLServerVersion))
        return tkIdent;
    return std::uint8_t(entry->Code);
}

// A word at Ch (a letter): read, hashed and looked up in one pass over the
// text; a keyword's code with the word as written in TokenText, or tkIdent
// with the word in upper case.
void TIbParser::ScanIbWord() {
    // No keyword is longer than this; longer words are identifiers.
    constexpr std::size_t kLongest = 32;
    const char* const text = FSource.data();
    const std::size_t size = FSource.size();
    const std::size_t first = CursorIndex() - 1;
    std::uint32_t hash = kIbKeywordHashSeed;
    std::size_t next = first;
    do {
        hash = IbKeywordHashStep(hash, text[next]);
        ++next;
    } while (next < size && IsIdentChar(text[next]));
    const std::string_view word(text + first, next - first);
    const TIbKeywordEntry* entry = word.size() <= kLongest ? FindIbKeyword(word, hash) : nullptr;
    // clear and append: a plain copy into the buffer the text already has.
    TokenText.clear();
    TokenText.append(word.data(), word.size());
    if (entry != nullptr && IsKeywordFor(*entry, IBServerOptions->SQLServerVersion)) {
        TokenType = std::uint8_t(entry->Code);
    } else {
        TokenType = tkIdent;
        for (char& t : TokenText)
            if (t >= 'a' && t <= 'z') t = char(t - 'a' + 'A');
    }
    JumpTo(next);
}

// token: "_" charset-name (the introducer of a string literal)
//      | {X | x} "'" hex-digits "'" (st_FireBird_2x, st_FireBird_3x)
//      | {Q | q} "'" open { character } close "'" (st_FireBird_3x)
//      | base token;
// a non-empty double-quoted literal is a case-sensitive identifier in dialect 3
void TIbParser::ScanToken() {
    // Most tokens are words: a letter that starts no literal and no
    // terminator is read here at once.
    if (((Ch >= 'A' && Ch <= 'Z') || (Ch >= 'a' && Ch <= 'z')) && PeekChar() != '\'' &&
        (TermLen == 0 || Ch != Terminator[0])) {
        TokenStart = Pos - 1;
        ScanIbWord();
        return;
    }
    // So are the commonest marks when they start no terminator.
    if ((Ch == '(' || Ch == ')' || Ch == ',') && (TermLen == 0 || Ch != Terminator[0])) {
        TokenStart = Pos - 1;
        TokenType = Ch == '(' ? tkLParen : Ch == ')' ? tkRParen : tkComma;
        NextChar();
        return;
    }
    if (Ch == '_') {
        TokenStart = Pos - 1;
        ReadIdentifier();
        TokenType = kwCharsetIntroducer;
        return;
    }
    if (PeekChar() == '\'') {
        const bool hex = (Ch == 'X' || Ch == 'x') && Level2x();
        if (hex || ((Ch == 'Q' || Ch == 'q') && Fb3())) {
            TokenStart = Pos - 1;
            TokenType = tkString;
            QuoteChar = '\'';
            if (hex) {
                NextChar();
                ReadString(StrValue);
            } else {
                ReadAlternativeString(StrValue);
            }
            return;
        }
    }
    TCustomSQLParser::ScanToken();
    if (TokenType == tkString && QuoteChar == '"' && IBServerOptions->SQLDialect == 3 &&
        !StrValue.empty()) {
        TokenType = tkIdent;
        TokenText = StrValue;
    }
}

// alternative-quote literal: Q "'" open { character } close "'", where close
// is the partner of an opening ( [ { < and else the opening character
// itself; quotes inside need no doubling. The current character is the Q.
void TIbParser::ReadAlternativeString(std::string& S) {
    S.clear();
    NextChar(); // the quote
    NextChar();
    const char close = platform::AlternativeQuoteClose(Ch);
    if (!AtEnd()) NextChar();
    while (!AtEnd()) {
        if (Ch == close && PeekChar() == '\'') {
            NextChar();
            NextChar();
            return;
        }
        S += Ch;
        NextChar();
    }
}

std::string TIbParser::QuoteCurrentName(const std::string& S) const {
    return QuoteIdentifier(S, stIBServer, IBServerOptions->SQLServerVersion,
                           IBServerOptions->SQLDialect);
}

void TIbParser::EmitStatement(TStatementType StatementType, const std::string& ObjName,
                              TStmtObjType ObjType, TStatementAction Action,
                              const std::string& SubName, TStatement*& Statement) {
    Statement = nullptr;
    LastStatement = nullptr;
    if (!OnStatement) return;
    THeldRecord r;
    if (FClauseStart > 0) {
        r.Text = FClauseHead + " " + TrimmedSource(FClauseStart, TokenStart - FClauseStart);
    } else {
        r.From = StatementStart;
        std::int32_t end = TokenStart;
        if (FTextToTerminator && TokenType == tkTerminator)
            end = std::max(end, CharPos() - TermLen);
        r.Count = end - StatementStart;
    }
    FTextToTerminator = false;
    if (!FHolding) {
        const std::string_view text =
            r.Count < 0 ? std::string_view(r.Text) : TrimmedSourceView(r.From, r.Count);
        AddStatementText(text, StatementType, ObjName, ObjType, Action, SubName, Statement);
        LastStatement = Statement;
        return;
    }
    r.StatementType = StatementType;
    r.ObjName = ObjName;
    r.ObjType = ObjType;
    r.Action = Action;
    r.SubName = SubName;
    FHeld.push_back(std::move(r));
}

void TIbParser::Emit(TStatementType StatementType, const std::string& ObjName, TStmtObjType ObjType,
                     TStatementAction Action, const std::string& SubName,
                     const std::string& Description) {
    TStatement* st = nullptr;
    const std::size_t held = FHeld.size();
    EmitStatement(StatementType, ObjName, ObjType, Action, SubName, st);
    if (Description.empty()) return;
    if (st)
        st->Description = Description;
    else if (FHeld.size() > held)
        FHeld.back().Description = Description;
}

void TIbParser::EndStatement(TStatementType StatementType, const std::string& ObjName,
                             TStmtObjType ObjType, TStatementAction Action,
                             const std::string& SubName) {
    Expect(tkTerminator);
    Emit(StatementType, ObjName, ObjType, Action, SubName);
    NextToken();
}

void TIbParser::LogCreateText(const char* Prefix, const TDbObj& Obj) {
    if (LogWanted()) LogLine(Prefix + Obj.GetCreateSQL());
}

std::string TIbParser::TakeName() {
    NextToken();
    Expect(tkIdent);
    std::string name = TokenType == tkIdent ? TokenText : "";
    if (TokenType != tkTerminator && TokenType != tkEOF) NextToken();
    return name;
}

char TIbParser::PeekNonBlank() const {
    std::size_t i = std::size_t(CharPos() - 1);
    if (AtEnd()) return '\0';
    while (i < FSource.size() && IsBlankChar(FSource[i]))
        ++i;
    return i < FSource.size() ? FSource[i] : '\0';
}

std::string TIbParser::PeekWord() const {
    if (AtEnd()) return {};
    std::size_t i = std::size_t(CharPos() - 1);
    while (i < FSource.size() && IsBlankChar(FSource[i]))
        ++i;
    std::string w;
    if (i >= FSource.size()) return w;
    const char first = FSource[i];
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) return w;
    while (i < FSource.size() && IsIdentChar(FSource[i]))
        w += FSource[i++];
    return support::UpperAscii(w);
}

std::string TIbParser::TokenSourceText() const {
    return CopySource(TokenStart, CharPos() - TokenStart);
}

bool TIbParser::IsKeyOrWord(int Code, const char* Word) const {
    return TokenType == Code || IsWord(Word);
}

bool TIbParser::IgnoreIBE() const {
    return Objs ? Objs->IBServerOptions.IBCompareOptions().IgnoreIBEObjects
                : IBServerOptions->IBCompareOptions().IgnoreIBEObjects;
}

// connect: CONNECT [DATABASE] 'db' [option ...] terminator
// create database: CREATE DATABASE 'db' [option ...] terminator
// option: PAGE_SIZE [=] n | DEFAULT CHARACTER SET name | USER 'x' | PASSWORD 'x' | ROLE 'x'
void TIbParser::ParseConnect(bool Create) {
    NextToken();
    if (!Create && TokenType == kwDATABASE) NextToken();
    Expect(tkString);
    std::string name;
    if (TokenType == tkString) {
        name = StrValue;
        ConnectionOptions->DatabaseName = name;
        LogLine("Database connect: " + name);
    }
    for (bool more = true; more;) {
        NextToken();
        switch (TokenType) {
        case kwPAGE_SIZE:
            NextToken();
            if (TokenType == tkEqual) NextToken();
            Expect(tkInteger);
            if (TokenType == tkInteger) IBServerOptions->DatabaseOptions().PageSize = IntValue;
            break;
        case kwDEFAULT:
            NextExpect(kwCHAR);
            NextExpect(kwSET);
            NextExpect(tkIdent);
            if (TokenType == tkIdent) IBServerOptions->SetDBCharSet(TokenText);
            break;
        case kwUSER:
            NextExpect(tkString);
            if (TokenType == tkString) ConnectionOptions->UserName = StrValue;
            break;
        case kwPASSWORD:
            NextExpect(tkString);
            if (TokenType == tkString) ConnectionOptions->Password = StrValue;
            break;
        case tkTerminator:
            Emit(Create ? sqlCreateDatabase : sqlConnect, name, sotNone, saSetting);
            more = false;
            break;
        case tkEOF:
            more = false;
            break;
        default:
            if (IsKeyOrWord(kwROLE, "ROLE")) {
                NextExpect(tkString);
                if (TokenType == tkString) ConnectionOptions->RoleName = StrValue;
                break;
            }
            Error("Unknown token in DB-declaration.");
            more = false;
            break;
        }
    }
    NextToken();
}

// reconnect: RECONNECT terminator
void TIbParser::ParseReconnect() {
    NextToken();
    EndStatement(sqlReconnect, "", sotNone, saNone);
}

// set: SET AUTODDL {ON | OFF} | SET SQL DIALECT [=] n | SET BLOBFILE 'file' | SET TERM new old
//    | SET GENERATOR name TO [+ | -] n | SET NAMES cs | SET STATISTICS INDEX name
//    | SET anything terminator
void TIbParser::ParseSet() {
    NextToken();
    if (Fb3() && IsIsqlCommand(true)) {
        PassOverIsqlCommand();
    } else if (IsWord("TERM")) {
        ParseSetTerm();
    } else if (IsWord("AUTODDL")) {
        NextToken();
        if (TokenType == kwON) {
            AutoDDL = true;
            NextToken();
        } else if (IsWord("OFF")) {
            AutoDDL = false;
            NextToken();
        } else {
            Error("Missing: ON/OFF in \"SET AUTODDL...\"");
        }
        // Firebird 3: the executor keeps definitions open while it is off.
        if (Fb3())
            EndStatement(sqlSet, "AUTODDL", sotNone, saSetting, AutoDDL ? "ON" : "OFF");
        else
            EndStatement(sqlSet, "", sotNone, saSetting);
    } else if (IsWord("SQL")) {
        NextToken();
        ExpectWord("DIALECT");
        NextToken();
        if (TokenType == tkEqual) NextToken();
        Expect(tkInteger);
        std::string dialect;
        if (TokenType == tkInteger) {
            IBServerOptions->SQLDialect = TIBSQLDialectType(IntValue);
            dialect = std::to_string(IntValue);
            NextToken();
        }
        EndStatement(sqlSetDialect, dialect, sotNone, saSetting);
    } else if (IsWord("BLOBFILE")) {
        NextExpect(tkString);
        std::string file;
        if (TokenType == tkString) {
            file = StrValue;
            NextToken();
        }
        EndStatement(sqlSetBlobFile, file, sotNone, saSetting);
    } else if (TokenType == kwGENERATOR) {
        NextExpect(tkIdent);
        const std::string name = TokenType == tkIdent ? TokenText : "";
        NextExpect(kwTO);
        NextToken();
        std::string sign;
        if (TokenType == tkMinus || TokenType == tkPlus) {
            if (TokenType == tkMinus) sign = "-";
            NextToken();
        }
        Expect(tkInteger);
        if (TokenType == tkInteger) {
            if (TGnrData* g = Objs ? Objs->FindGenerator(name) : nullptr)
                g->StartWith = sign + StrValue;
            NextToken();
        }
        LogLine("Generator: " + name);
        EndStatement(sqlDDL, name, sotGenerator, saAlter);
    } else if (TokenType == kwNAMES) {
        const std::string charset = TakeName();
        if (!charset.empty()) IBServerOptions->SetDBCharSet(charset);
        EndStatement(sqlSetNames, charset, sotNone, saSetting);
    } else if (TokenType == kwSTATISTICS) {
        NextExpect(kwINDEX);
        const std::string name = TakeName();
        EndStatement(sqlDDL, name, sotIndex, saSetting);
    } else {
        SkipToTerminator();
        EndStatement(sqlSet, "", sotNone, saSetting);
    }
}

// set term: SET TERM new old, where new runs up to a blank or the first
// character of the current terminator
void TIbParser::ParseSetTerm() {
    while (SkipWhitespace()) {
    }
    std::string term;
    while (!AtEnd() && Ch != ' ' && Ch != '\t' && Ch != '\r' && Ch != '\n' &&
           !(TermLen > 0 && Ch == Terminator[0])) {
        term += Ch;
        NextChar();
    }
    NextToken();
    Expect(tkTerminator);
    // An empty terminator would never end a statement again.
    if (term.empty())
        Error("Missing: new terminator in \"SET TERM...\"");
    else
        SetTerminator(term);
    NextToken();
}

// commit: COMMIT [WORK] terminator
// (a record of its own at st_FireBird_3x, where the executor commits the
// open transaction on it)
void TIbParser::ParseCommit() {
    NextToken();
    if (TokenType == kwWORK) NextToken();
    if (Fb3()) {
        EndStatement(sqlCommit, "", sotNone, saSetting);
        return;
    }
    Expect(tkTerminator);
    NextToken();
}

// rollback (st_FireBird_3x): ROLLBACK [WORK] terminator
void TIbParser::ParseRollback() {
    NextToken();
    if (TokenType == kwWORK) NextToken();
    EndStatement(sqlRollback, "", sotNone, saSetting);
}

// data: INSERT INTO table ... | UPDATE table ... | DELETE FROM table ... | SELECT ...
//     | UPDATE OR INSERT INTO table ... | MERGE INTO table ... (st_FireBird_2x and later)
void TIbParser::ParseData() {
    const std::uint8_t first = TokenType;
    std::string table;
    if (first != kwSELECT) {
        if (first == kwINSERT || first == kwMERGE) NextExpect(kwINTO);
        if (first == kwDELETE) NextExpect(kwFROM);
        // UPDATE OR INSERT INTO table ... (st_FireBird_2x and later): an
        // update record of that table.
        NextToken();
        if (first == kwUPDATE && TokenType == kwOR && Level2x()) {
            NextExpect(kwINSERT);
            NextExpect(kwINTO);
            NextToken();
        }
        Expect(tkIdent);
        if (TokenType == tkIdent) table = TokenText;
    }
    SkipToTerminator();
    switch (first) {
    case kwINSERT:
        Emit(sqlInsert, table, sotTable, saInsert);
        break;
    case kwUPDATE:
    case kwMERGE: // an update record of its target
        Emit(sqlUpdate, table, sotTable, saUpdate);
        break;
    case kwDELETE:
        Emit(sqlDelete, table, sotTable, saDelete);
        break;
    default:
        Emit(sqlSelect, "", sotNone, saNone);
        break;
    }
    if (TokenType == tkTerminator) NextToken();
}

// isql command: SHOW ... | INPUT ... | OUTPUT ...
//   | SET {LIST | ECHO | BAIL | HEADING | COUNT | STATS | PLAN | PLANONLY | WARNINGS
//        | WNG | TIME | ROWCOUNT | BLOBDISPLAY} ...
bool TIbParser::IsIsqlCommand(bool AfterSet) const {
    // COUNT and PLAN are keywords; the words are compared as written.
    if (TokenType != tkIdent && TokenType < 30) return false;
    auto isWord = [this](const char* w) { return support::SameText(TokenText, w); };
    static constexpr const char* kStatements[] = {"SHOW", "INPUT", "OUTPUT"};
    static constexpr const char* kSettings[] = {"LIST",     "ECHO",  "BAIL",     "HEADING",
                                                "COUNT",    "STATS", "PLAN",     "PLANONLY",
                                                "WARNINGS", "WNG",   "ROWCOUNT", "BLOBDISPLAY"};
    if (AfterSet) {
        for (const char* w : kSettings)
            if (isWord(w)) return true;
        return false;
    }
    for (const char* w : kStatements)
        if (isWord(w)) return true;
    return false;
}

// The command goes neither to the server nor into the records; the log says
// it was passed over.
void TIbParser::PassOverIsqlCommand() {
    SkipToTerminator();
    const std::string text = TrimmedSource(StatementStart, TokenStart - StatementStart);
    LogLine("isql command passed over: " + text);
    if (TokenType == tkTerminator) NextToken();
}

// execute: EXECUTE PROCEDURE name [args] [RETURNING_VALUES ...] terminator
//        | EXECUTE BLOCK [(params)] [RETURNS (params)] AS body terminator
// Under ";" the block's body holds ";" as a routine's does: the statement
// reaches up to the ";" after the END of its outermost BEGIN.
void TIbParser::ParseExecute() {
    NextToken();
    std::string name;
    TStmtObjType type = sotNone;
    if (TokenType == kwPROCEDURE) {
        NextExpect(tkIdent);
        if (TokenType == tkIdent) name = TokenText;
        type = sotProcedure;
    } else if (IsWord("BLOCK")) {
        const TStatementExtent extent =
            FindStatementExtent(SourceText(), std::size_t(StatementStart - 1), Terminator);
        if (extent.Terminated && !extent.Certain) {
            SeekTo(extent.End);
            NextToken();
        }
    } else {
        Error("Must be: PROCEDURE / BLOCK");
    }
    SkipToTerminator();
    EndStatement(sqlExecute, name, type, saNone);
}

} // namespace engine
