/*
 * Loads a Firebird script into statement records. Text, lines and streams all become one
 * TScriptText and meet in LoadScript, which drops the previous load, runs a new parser over the
 * script and receives each statement through the OnStatement callback. Once parsing is done, the
 * parser's connection options, server options and messages are taken over by the executor. The
 * schema structure built on the way is kept only if KeepStructure is set.
 */
#include "engine/exec/dbcIBSQLExec.h"

#include "engine/model/dbcModel.h"
#include "engine/parser/dbcIbExParser.h"

#include <algorithm>

namespace engine {

TIBSQLExec::TIBSQLExec() {
    ServerType = stIBServer;
}

TIBSQLExec::~TIBSQLExec() = default;

TIBSQLDialectType LoadDialectFor(TIBSQLServerVersionType Level, int Dialect,
                                 int ConnectionDialect) {
    const auto known = [](int d) { return d >= 1 && d <= 3; };
    // An explicit dialect wins at every level. With none given (0), st_FireBird_3x and connection
    // dialect 1 give 1, an unknown connection dialect gives 3, and the older levels give 1
    // whatever the connection uses.
    if (known(Dialect)) return static_cast<TIBSQLDialectType>(Dialect);
    if (Level != st_FireBird_3x) return 1;
    return static_cast<TIBSQLDialectType>(known(ConnectionDialect) ? ConnectionDialect : 3);
}

std::int32_t TIBSQLExec::CountedLoadErrors() const {
    if (IBServerOptions->SQLServerVersion != st_FireBird_3x) return 0;
    std::int32_t n = 0;
    for (const auto& m : Messages.Items)
        if (m->Kind == mkError) ++n;
    return n;
}

std::unique_ptr<TIbParser> TIBSQLExec::CreateParser(TObjs* Structure) {
    return std::make_unique<TIbExParser>(Structure);
}

void TIBSQLExec::LoadFromStrings(const std::vector<std::string>& Lines) {
    LoadScript(TScriptText::FromLines(Lines));
}

void TIBSQLExec::LoadFromText(std::string Text) {
    // Its own statement, so that the raw text (FromRaw's parameter, which
    // lives to the end of the full expression) is gone before the load.
    TScriptText script = TScriptText::FromRaw(std::move(Text));
    LoadScript(std::move(script));
}

void TIBSQLExec::LoadFromStream(std::istream& Stream) {
    LoadScript(TScriptText::FromStream(Stream));
}

void TIBSQLExec::LoadScript(TScriptText Script) {
    ClearStatements();
    Messages.Clear();
    Structure.reset();

    // Declared before the parser, so that if parsing throws, the parser, which refers to it, is
    // destroyed first.
    auto structure = std::make_unique<TObjs>();
    std::unique_ptr<TIbParser> parser = CreateParser(structure.get());
    parser->IBServerOptions->SQLServerVersion = IBServerOptions->SQLServerVersion;
    parser->IBServerOptions->SQLDialect = 1;
    parser->StartDialect = LoadDialect;
    parser->OnErrorMessage = OnErrorMessage;
    parser->OnLogNextLine = OnLogNextLine;
    parser->OnProgressUpdate = OnProgressUpdate;
    // Lines are counted on from the previous statement's start: records
    // arrive in script order.
    std::int32_t countedTo = 1, countedLine = 1;
    // The callback holds references to the two local counters, so it must not be called after this
    // method returns; the parser is destroyed before that.
    parser->OnStatement = [this, &countedTo,
                           &countedLine](TCustomParser* Parser, std::string_view SQL,
                                         TStatementType StatementType, const std::string& ObjName,
                                         TStmtObjType ObjType, TStatementAction Action,
                                         const std::string& SubName, TStatement*& Statement) {
        Statement = AddStatement(SQL, StatementType, ObjName, ObjType, Action, SubName,
                                 Parser ? Parser->SharedSource() : nullptr);
        if (!Statement || !Parser) return;
        const std::string_view source = Parser->SourceText();
        // Positions count from 1, and the clamp keeps the substr below within the source. For
        // "a;\nb;" with the second statement starting at 4, the first three characters hold one
        // line feed, so its Line is 2.
        const std::int32_t start =
            std::clamp<std::int32_t>(Parser->StatementStart, 1, std::int32_t(source.size()) + 1);
        // A start before the last counted position would make the length negative, so counting
        // begins again at the top.
        if (start < countedTo) countedTo = countedLine = 1;
        countedLine += std::int32_t(CountLineFeeds(
            source.substr(std::size_t(countedTo - 1), std::size_t(start - countedTo))));
        countedTo = start;
        Statement->Line = countedLine;
    };

    // Has to be read before Script is moved into the parser.
    ScriptLineBreak = Script.LineBreak;
    LogLine("Loading script...");
    parser->ParseScript(std::move(Script), structure.get());
    ConnectionOptions->Assign(*parser->ConnectionOptions);
    IBServerOptions->Assign(*parser->IBServerOptions);
    Messages.AppendFrom(&parser->Messages);
    LogLine("Script loaded.");

    // The parser refers to the structure: it goes first.
    parser.reset();
    if (KeepStructure)
        Structure = std::move(structure);
    else
        structure.reset();
}

} // namespace engine
