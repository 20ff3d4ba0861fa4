// "vxsql model": loads a script and prints the structure the parser built,
// before the load frees it: every filed object with its key fields,
// description and dependency records (ModelDescribe.h documents the JSON).
#pragma once

#include "engine/frame/dbcDBOptions.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <iosfwd>
#include <string>

namespace vxsql {

enum class ModelFormat { Text, Json, Dot };

struct ModelOptions {
    std::string Script; // file name, or "-" for standard input
    engine::TIBSQLServerVersionType ServerVersion = engine::st_FireBird_3x;
    // The dialect the parser starts at; 0: 3 at st_FireBird_3x, else 1.
    int Dialect = 0;
    ModelFormat Format = ModelFormat::Text;
};

// Writes the model to Out and the load's messages to Err (one line each:
// kind, line, column, text, tab-separated, as "vxsql list" does). Exit
// status: 0 without errors in the messages, 1 with errors, 2 when the script
// cannot be read.
int RunModel(const ModelOptions& Options, std::istream& In, std::ostream& Out, std::ostream& Err);

// The "model" subcommand of the vxsql command line.
class ModelCommand {
public:
    // Adds the subcommand and its options to App; AddLoadOptions adds
    // --server-version and --dialect.
    ModelCommand(CLI::App& App,
                 const std::function<void(CLI::App&, std::string&, int&)>& AddLoadOptions);

    // Whether the command line chose this subcommand (after App parsed it).
    bool Selected() const { return FCommand->parsed(); }
    int Run(std::istream& In, std::ostream& Out, std::ostream& Err);

private:
    CLI::App* FCommand;
    ModelOptions FOptions;
    std::string FVersion;
    bool FJson = false;
    bool FDot = false;
};

} // namespace vxsql
