/*
 * Loads a script into an engine object without executing it, then prints one tab-separated line
 * per statement on Out and one per message on Err. RunList opens the input, sets options and
 * callbacks before the load, writes the records and hands the engine object to FinishLoad, which
 * reports the messages and derives the exit status. Escaping the text fields keeps a record on one
 * line even when a name or message holds tabs or line breaks.
 */
#include "VxsqlList.h"

#include "FieldWriter.h"
#include "LoadMemory.h"
#include "ScriptInput.h"
#include "engine/exec/dbcIBSQLExec.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

namespace vxsql {

namespace {

// Scripts shorter than this load too fast to need a progress indicator.
constexpr int kProgressMinLines = 5000;

} // namespace

std::ostream& operator<<(std::ostream& Out, EscapeField Field) {
    std::string text;
    AppendEscaped(text, Field.Text);
    return Out.write(text.data(), std::streamsize(text.size()));
}

int FinishLoad(std::unique_ptr<engine::TIBSQLExec> Exec, std::ostream& Out, std::ostream& Err) {
    for (const auto& m : Exec->Messages.Items) {
        Err << (m->Kind == engine::mkError ? "error" : "warning") << '\t' << m->Line << '\t'
            << m->Column << '\t' << EscapeField{m->Text} << '\n';
    }
    Out.flush();
    // Read before the move below, which leaves Exec null.
    const int status = Exec->Messages.HasErrors() ? 1 : 0;
    KeepUntilExit(std::move(Exec));
    return status;
}

int RunList(const ListOptions& Options, std::istream& In, std::ostream& Out, std::ostream& Err) {
    TScriptInput input;
    if (!input.Open(Options.Script, In, Err)) return 2;
    std::istream* script = &input.Stream();

    // Held by pointer so that FinishLoad can take ownership; exec refers to the same object.
    auto held = std::make_unique<engine::TIBSQLExec>();
    engine::TIBSQLExec& exec = *held;
    exec.KeepStructure = true; // freed by the system at the end (KeepUntilExit)
    exec.IBServerOptions->SQLServerVersion = Options.ServerVersion;
    exec.LoadDialect = engine::LoadDialectFor(Options.ServerVersion, Options.Dialect, 0);
    // Every message is printed from the message list after the load.
    exec.OnErrorMessage = [](engine::TEngineComponent*, const std::string&) {};
    if (Options.Verbose) {
        exec.OnLogNextLine = [&Err](engine::TEngineComponent*, const std::string& text) {
            Err << "log\t" << EscapeField{text} << "\n";
        };
    }
    int shownPercent = -1;
    if (Options.Progress) {
        exec.OnProgressUpdate = [&Err, &shownPercent](engine::TEngineComponent*, int value,
                                                      int max) {
            if (max < kProgressMinLines) return;
            // Widened first, since value * 100 overflows a 32-bit int above 21474836. The min caps
            // the result at 100; 2500 of 10000 gives 25.
            const int percent = int(std::int64_t(std::min(value, max)) * 100 / max);
            if (percent == shownPercent) return;
            shownPercent = percent;
            Err << "\rLoading script: " << percent << "%" << std::flush;
        };
    }

    exec.LoadFromStream(*script);
    // Tests bad() alone, because reaching the end of the script sets other state bits on a
    // successful read.
    if (script->bad()) {
        Err << "vxsql: cannot read " << Options.Script << "\n";
        return 2;
    }
    // Still -1 when nothing was drawn. The spaces cover the longest text, "Loading script: 100%",
    // 20 characters.
    if (shownPercent >= 0) Err << "\r                      \r" << std::flush;

    {
        TFieldWriter lines(Out);
        for (std::size_t i = 0; i < exec.Statements.size(); ++i) {
            const engine::TStatement& st = *exec.Statements[i];
            lines.Number(std::int64_t(i));
            lines.Char('\t');
            // The enums are printed as numbers, so renumbering their values changes the output.
            lines.Number(int(st.StatementType));
            lines.Char('\t');
            lines.Number(int(st.Action));
            lines.Char('\t');
            lines.Number(int(st.ObjType));
            lines.Char('\t');
            lines.Escaped(st.ObjName);
            lines.Char('\t');
            lines.Escaped(st.SubName);
            lines.Char('\t');
            lines.Escaped(engine::DescribeStatement(st));
            lines.EndLine();
        }
    }
    return FinishLoad(std::move(held), Out, Err);
}

} // namespace vxsql
