/*
 * Runs one script load and prints the structure it produced as text, JSON or DOT. The description
 * is taken from inside the load: the executor creates a parser whose Parse calls back once the
 * base parse returns, and the callback turns the structure into a value tree kept in the executor.
 * After the load that tree is wrapped with the script name, server version, dialect and messages,
 * and the writer for the chosen format prints it. The command object binds the options to its
 * fields, so its Run belongs after the command line has been parsed.
 */
#include "ModelCommand.h"

#include "ModelDescribe.h"
#include "ModelWriters.h"
#include "VxsqlList.h"

#include "LoadMemory.h"
#include "ScriptInput.h"
#include "engine/exec/dbcIBSQLExec.h"
#include "engine/model/dbcModel.h"
#include "engine/parser/dbcIbExParser.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>

namespace vxsql {

namespace {

// The executor's parser, which hands the structure over when its parse is
// done: the executor frees the structure at the end of the load.
class TModelParser : public engine::TIbExParser {
public:
    TModelParser(engine::TObjs* Structure, std::function<void(const engine::TObjs&)> Done)
        : TIbExParser(Structure), FDone(std::move(Done)) {}

    // The base parse has to come first: the callback reads the structure that it fills. Without a
    // structure, or with an empty callback, this is a plain parse.
    void Parse(const std::vector<std::string>& Strings, engine::TObjs* Structure) override {
        TIbExParser::Parse(Strings, Structure);
        if (Objs && FDone) FDone(*Objs);
    }

private:
    std::function<void(const engine::TObjs&)> FDone;
};

class TModelExec : public engine::TIBSQLExec {
public:
    // Starts as an empty array, not null: the text and DOT writers call AsArray on "objects",
    // which throws on a null value when no parse has replaced it.
    Value Objects = Array{};
    int Dialect = 0;

protected:
    // The callback keeps a pointer to this executor, so the executor must outlive the parser and
    // stay at the same address. The dialect is read after the parse and can differ from the
    // LoadDialect it started with.
    std::unique_ptr<engine::TIbParser> CreateParser(engine::TObjs* Structure) override {
        return std::make_unique<TModelParser>(Structure, [this](const engine::TObjs& Objs) {
            Objects = DescribeObjects(Objs);
            Dialect = Objs.IBServerOptions.SQLDialect;
        });
    }
};

} // namespace

int RunModel(const ModelOptions& Options, std::istream& In, std::ostream& Out, std::ostream& Err) {
    TScriptInput input;
    if (!input.Open(Options.Script, In, Err)) return 2;
    std::istream* script = &input.Stream();

    // Held on the heap because ownership passes to FinishLoad at the end; exec is just a shorter
    // name for the same object.
    auto held = std::make_unique<TModelExec>();
    TModelExec& exec = *held;
    exec.KeepStructure = true; // freed by the system at the end (KeepUntilExit)
    exec.IBServerOptions->SQLServerVersion = Options.ServerVersion;
    exec.LoadDialect = engine::LoadDialectFor(Options.ServerVersion, Options.Dialect, 0);
    // Every message is printed from the message list after the load.
    exec.OnErrorMessage = [](engine::TEngineComponent*, const std::string&) {};
    exec.LoadFromStream(*script);
    // Checked after the load, since a failed read shows only once the stream has been consumed.
    // Reaching the end of the input does not set bad(). Nothing has gone to Out yet, so a failed
    // read leaves no partial model.
    if (script->bad()) {
        Err << "vxsql: cannot read " << Options.Script << "\n";
        return 2;
    }

    const Value model = Object{{"format", "vxsql-model"},
                               {"version", 1},
                               {"script", Options.Script},
                               {"serverVersion", engine::ServerVersionName(Options.ServerVersion)},
                               {"sqlDialect", exec.Dialect},
                               {"objects", exec.Objects},
                               {"messages", DescribeMessages(exec.Messages)}};
    switch (Options.Format) {
    case ModelFormat::Json:
        WriteJson(Out, model);
        Out << "\n";
        break;
    case ModelFormat::Dot:
        WriteModelDot(Out, model);
        break;
    case ModelFormat::Text:
        WriteModelText(Out, model);
        break;
    }
    return FinishLoad(std::move(held), Out, Err);
}

// FVersion can be initialized from FOptions because the class declares FOptions first; swapping
// the two fields would read an unconstructed object.
ModelCommand::ModelCommand(CLI::App& App,
                           const std::function<void(CLI::App&, std::string&, int&)>& AddLoadOptions)
    : FVersion(engine::ServerVersionName(FOptions.ServerVersion)) {
    FCommand = App.add_subcommand(
        "model",
        "Load SCRIPT and print the structure the parser built: every object by kind with its "
        "key fields, description and dependency records (\"-> kind NAME at line:column\"). "
        "Messages go to standard error as in \"list\". Exit status 0 without errors, 1 with "
        "errors, 2 when SCRIPT cannot be read.");
    auto* json = FCommand->add_flag("--json", FJson,
                                    "Print the model as JSON for programs (format "
                                    "\"vxsql-model\", version 1)");
    FCommand->add_flag("--dot", FDot, "Print the dependency graph in Graphviz DOT")->excludes(json);
    AddLoadOptions(*FCommand, FVersion, FOptions.Dialect);
    FCommand->add_option("SCRIPT", FOptions.Script, "Script file, or - for standard input")
        ->required();
}

int ModelCommand::Run(std::istream& In, std::ostream& Out, std::ostream& Err) {
    engine::ServerVersionFromName(FVersion, FOptions.ServerVersion);
    // The two flags exclude each other on the command line, so the order of the tests matters
    // little; with neither flag the format is text.
    FOptions.Format = FJson ? ModelFormat::Json : FDot ? ModelFormat::Dot : ModelFormat::Text;
    return RunModel(FOptions, In, Out, Err);
}

} // namespace vxsql
