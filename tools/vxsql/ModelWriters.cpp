/*
 * Prints the described model as readable text or as a Graphviz graph; both work only from the
 * value tree and never touch the engine's objects. The text form writes one block per object, with
 * a branch per kind and the dependencies last. The graph form first collects all nodes and edges
 * and prints afterwards, because whether some nodes appear depends on the edges. Members are read
 * by name: Str tolerates absent ones, while AsArray, AsBool and AsInt throw on a null value, so
 * members read that way must be present for their kind.
 */
#include "ModelWriters.h"

#include <map>
#include <set>
#include <string>

namespace vxsql {

namespace {

// An absent member and one that is not a string both give "", so an empty result serves below as
// the test for nothing to print.
std::string Str(const Value& V) {
    return V.IsString() ? V.AsString() : std::string();
}

// Source text on one line: every run of blanks and line breaks becomes one space.
std::string OneLine(const std::string& S) {
    // A blank is only remembered and is written just before the next other character, so blanks at
    // the start and at the end disappear: " a \r\n  b " becomes "a b".
    std::string r;
    bool blank = false;
    for (const char c : S) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            blank = true;
            continue;
        }
        if (blank && !r.empty()) r += ' ';
        blank = false;
        r += c;
    }
    return r;
}

// A value that is not an array gives an empty text; entries that are not strings count as empty
// names.
std::string Join(const Value& Names) {
    std::string s;
    if (!Names.IsArray()) return s;
    for (const Value& n : Names.AsArray()) {
        if (!s.empty()) s += ", ";
        s += Str(n);
    }
    return s;
}

// "kind OWNER.NAME (field F) at line:column"
std::string DependencyText(const Value& D) {
    std::string s = Str(D["kind"]) + " ";
    if (!Str(D["owner"]).empty()) s += Str(D["owner"]) + ".";
    s += Str(D["name"]);
    if (!Str(D["field"]).empty()) s += " (field " + Str(D["field"]) + ")";
    s += " at " + std::to_string(D["line"].AsInt()) + ":" + std::to_string(D["column"].AsInt());
    return s;
}

void WriteDependencies(std::ostream& Out, const Value& Deps, const char* Indent) {
    if (!Deps.IsArray()) return;
    for (const Value& d : Deps.AsArray())
        Out << Indent << "-> " << DependencyText(d) << "\n";
}

// "NAME TYPE [NOT NULL] [DEFAULT x] [COMPUTED BY (...)]"
std::string ItemText(const Value& I) {
    std::string s = Str(I["name"]);
    // A computed column ends here: its type, NOT NULL and default are not printed even when set.
    if (!Str(I["computed"]).empty()) {
        s += " COMPUTED BY " + OneLine(Str(I["computed"]));
        return s;
    }
    if (!Str(I["type"]).empty()) s += " " + Str(I["type"]);
    // The IsBool test keeps an item without "nullable" from throwing; only an explicit false
    // prints NOT NULL.
    if (I["nullable"].IsBool() && !I["nullable"].AsBool()) s += " NOT NULL";
    if (!Str(I["default"]).empty()) s += " DEFAULT " + Str(I["default"]);
    return s;
}

// Role is the word put before each item ("column", "input"). The item's dependencies are indented
// deeper than the object's own, which shows whose they are.
void WriteItems(std::ostream& Out, const Value& Items, const char* Role) {
    if (!Items.IsArray()) return;
    for (const Value& i : Items.AsArray()) {
        Out << "  " << Role << " " << ItemText(i) << "\n";
        WriteDependencies(Out, i["dependsOn"], "    ");
    }
}

// Kinds without a branch below, such as generator, role and grant, print only the heading, the
// description and the dependencies.
void WriteObjectText(std::ostream& Out, const Value& O) {
    const std::string kind = Str(O["kind"]);
    const std::string name = Str(O["name"]);
    Out << kind << " " << (name.empty() ? std::string("(unnamed)") : name) << "\n";
    if (!Str(O["description"]).empty()) Out << "  description: " << Str(O["description"]) << "\n";
    if (kind == "domain") {
        Out << "  type " << Str(O["type"]);
        if (!O["nullable"].AsBool()) Out << " NOT NULL";
        if (!Str(O["default"]).empty()) Out << " DEFAULT " << Str(O["default"]);
        if (!Str(O["check"]).empty()) Out << " CHECK " << OneLine(Str(O["check"]));
        Out << "\n";
    } else if (kind == "function") {
        // A PSQL function has a body, not an entry point in a module.
        if (!Str(O["entryPoint"]).empty() || !Str(O["module"]).empty())
            Out << "  entry point '" << Str(O["entryPoint"]) << "' in module '" << Str(O["module"])
                << "'\n";
        WriteItems(Out, O["arguments"], "argument");
        if (O["returnsArgument"].AsInt() != 0)
            Out << "  returns argument " << O["returnsArgument"].AsInt() << "\n";
        else
            Out << "  returns " << Str(O["result"]["type"]) << "\n";
    } else if (kind == "exception") {
        Out << "  message: " << Str(O["message"]) << "\n";
    } else if (kind == "table") {
        WriteItems(Out, O["columns"], "column");
    } else if (kind == "view") {
        if (!O["columns"].AsArray().empty()) Out << "  columns: " << Join(O["columns"]) << "\n";
    } else if (kind == "procedure") {
        WriteItems(Out, O["inputs"], "input");
        WriteItems(Out, O["outputs"], "output");
    } else if (kind == "package") {
        for (const Value& f : O["functions"].AsArray())
            Out << "  function " << Str(f) << "\n";
        for (const Value& p : O["procedures"].AsArray())
            Out << "  procedure " << Str(p) << "\n";
        const bool header = O["header"].AsBool(), body = O["body"].AsBool();
        if (header || body)
            Out << "  " << (header && body ? "header, body" : header ? "header" : "body") << "\n";
    } else if (kind == "trigger") {
        Out << "  on " << Str(O["table"]);
        // A database event replaces both the phase and the table events. Otherwise the first event
        // follows a space and later ones " OR ", as in ", BEFORE INSERT OR UPDATE".
        if (!Str(O["databaseEvent"]).empty()) {
            Out << ", " << Str(O["databaseEvent"]);
        } else {
            Out << ", " << Str(O["phase"]);
            std::string events;
            for (const Value& e : O["events"].AsArray())
                events += (events.empty() ? " " : " OR ") + Str(e);
            Out << events;
        }
        Out << ", type " << O["typeCode"].AsInt() << ", position " << O["position"].AsInt()
            << (O["active"].AsBool() ? ", active" : ", inactive") << "\n";
    } else if (kind == "constraint") {
        Out << "  " << Str(O["constraintType"]) << " on " << Str(O["table"]);
        if (!O["columns"].AsArray().empty()) Out << " (" << Join(O["columns"]) << ")";
        // The referenced columns are printed only together with a table. A foreign key reads, for
        // example, "FOREIGN KEY on EMP (DEPT) references DEPTS (ID)".
        if (!Str(O["refTable"]).empty()) {
            Out << " references " << Str(O["refTable"]);
            if (!O["refColumns"].AsArray().empty()) Out << " (" << Join(O["refColumns"]) << ")";
        }
        if (!Str(O["source"]).empty()) Out << " " << OneLine(Str(O["source"]));
        if (!Str(O["index"]).empty()) Out << " using index " << Str(O["index"]);
        Out << "\n";
    } else if (kind == "index") {
        Out << "  on " << Str(O["table"]);
        if (!Str(O["computed"]).empty())
            Out << " computed by " << OneLine(Str(O["computed"]));
        else
            Out << " (" << Join(O["columns"]) << ")";
        if (O["unique"].AsBool()) Out << ", unique";
        if (O["descending"].AsBool()) Out << ", descending";
        if (!O["active"].AsBool()) Out << ", inactive";
        Out << "\n";
    }
    WriteDependencies(Out, O["dependsOn"], "  ");
}

// The kind is part of the id, so a table and a procedure of the same name remain two nodes. The
// result already has its quotes and serves both as map key and as output text.
std::string DotId(const std::string& Kind, const std::string& Name) {
    std::string s = "\"" + Kind + ":";
    for (const char c : Name) {
        if (c == '"' || c == '\\') s += '\\';
        s += c;
    }
    return s + "\"";
}

// Escapes like DotId but adds no quotes, so that callers can join pieces. It must run before the
// "\\n" separators are added, or their backslashes would be doubled.
std::string DotLabel(const std::string& S) {
    std::string r;
    for (const char c : S) {
        if (c == '"' || c == '\\') r += '\\';
        r += c;
    }
    return r;
}

// The text is placed right after "shape=", which is why the entry for views can carry a second
// attribute.
const char* DotShape(const std::string& Kind) {
    if (Kind == "table") return "box";
    if (Kind == "view") return "box, style=rounded";
    if (Kind == "procedure") return "ellipse";
    if (Kind == "package") return "tab";
    if (Kind == "trigger") return "hexagon";
    if (Kind == "generator") return "diamond";
    if (Kind == "exception") return "octagon";
    if (Kind == "function") return "component";
    if (Kind == "domain") return "note";
    return "ellipse";
}

} // namespace

void WriteModelText(std::ostream& Out, const Value& Model) {
    bool first = true;
    for (const Value& o : Model["objects"].AsArray()) {
        if (!first) Out << "\n";
        first = false;
        WriteObjectText(Out, o);
    }
}

void WriteModelDot(std::ostream& Out, const Value& Model) {
    Out << "digraph model {\n  rankdir=LR;\n  node [fontname=\"Helvetica\", fontsize=10];\n"
           "  edge [fontname=\"Helvetica\", fontsize=8];\n";
    // Edges are merged per pair of nodes; their labels collect the columns.
    std::map<std::pair<std::string, std::string>, std::set<std::string>> edges;
    // Remembers the order in which edges first appear; the map alone would give them sorted by id.
    std::vector<std::pair<std::string, std::string>> order;
    // A reference to a column or parameter becomes an edge to its owner, with the name as label. A
    // computed column TOTAL that uses PRICE of table ITEMS gives an edge to "table:ITEMS" labelled
    // "TOTAL -> PRICE". A reference to a whole object points at that object and takes its label
    // from "field".
    auto addEdge = [&](const std::string& From, const Value& D, const std::string& Via) {
        std::string to;
        std::string column;
        if (!Str(D["owner"]).empty()) {
            const std::string ownerKind =
                Str(D["ownerKind"]).empty() ? std::string("table") : Str(D["ownerKind"]);
            to = DotId(ownerKind, Str(D["owner"]));
            column = Str(D["name"]);
        } else {
            to = DotId(Str(D["kind"]), Str(D["name"]));
            column = Str(D["field"]);
        }
        const auto key = std::make_pair(From, to);
        // try_emplace leaves an existing set alone, so later references between the same two nodes
        // add to its labels, and each pair enters the order once.
        auto [it, added] = edges.try_emplace(key);
        if (added) order.push_back(key);
        // Without a column nothing is inserted, not even Via, and the edge may end up without a
        // label.
        if (!column.empty()) it->second.insert(Via.empty() ? column : Via + " -> " + column);
    };
    // Tables, views, procedures, packages and triggers are always drawn; other objects
    // only when an edge touches them.
    std::vector<std::pair<std::string, std::string>> nodes; // id, attributes
    std::set<std::string> alwaysDrawn;
    for (const Value& o : Model["objects"].AsArray()) {
        const std::string kind = Str(o["kind"]);
        // These kinds give neither nodes nor edges; their dependency records are not drawn.
        if (kind == "grant" || kind == "role" || kind == "index") continue;
        if (kind == "constraint") {
            // A foreign key is drawn as an edge between its two tables.
            if (Str(o["constraintType"]) != "FOREIGN KEY" || Str(o["refTable"]).empty()) continue;
            // The key has the same form as in addEdge, so a foreign key and column references
            // between the same two tables share one edge with several labels.
            const auto key =
                std::make_pair(DotId("table", Str(o["table"])), DotId("table", Str(o["refTable"])));
            auto [it, added] = edges.try_emplace(key);
            if (added) order.push_back(key);
            it->second.insert("FK (" + Join(o["columns"]) + ")");
            continue;
        }
        const std::string id = DotId(kind, Str(o["name"]));
        const std::string name = DotLabel(Str(o["name"]));
        // The doubled backslash puts the two characters \n into the output, which Graphviz reads
        // as a line break within the label.
        const std::string label = kind == "table" || kind == "view" ? name : kind + "\\n" + name;
        nodes.emplace_back(id, "[label=\"" + label + "\", shape=" + DotShape(kind) + "]");
        if (kind == "table" || kind == "view" || kind == "procedure" || kind == "package" ||
            kind == "trigger")
            alwaysDrawn.insert(id);
        for (const Value& d : o["dependsOn"].AsArray())
            addEdge(id, d, "");
        // A kind without one of these members yields a null value here and is skipped by the array
        // test.
        for (const char* items : {"columns", "inputs", "outputs"}) {
            const Value& list = o[items];
            if (!list.IsArray()) continue;
            for (const Value& item : list.AsArray()) {
                // The columns of a view are plain names without dependencies.
                if (!item.IsObject()) continue;
                for (const Value& d : item["dependsOn"].AsArray()) {
                    // A column's domain is part of the table's declaration,
                    // not something it uses.
                    if (Str(d["kind"]) == "domain") continue;
                    addEdge(id, d, Str(item["name"]));
                }
            }
        }
    }
    // Holds both ends of every edge, so an object that is only referenced is drawn too. An end
    // without a node of its own, such as an unresolved "object", gets no line here; Graphviz
    // creates it from the edge with default attributes.
    std::set<std::string> touched;
    for (const auto& key : order) {
        touched.insert(key.first);
        touched.insert(key.second);
    }
    for (const auto& [id, attributes] : nodes)
        if (alwaysDrawn.count(id) || touched.count(id))
            Out << "  " << id << " " << attributes << ";\n";
    for (const auto& key : order) {
        Out << "  " << key.first << " -> " << key.second;
        // Every key in the order was inserted into the map as well, so this lookup adds no entry.
        const auto& columns = edges[key];
        if (!columns.empty()) {
            // The set has removed repeated labels and sorted them, so they appear in byte order,
            // one per line.
            std::string label;
            for (const std::string& c : columns)
                label += (label.empty() ? "" : "\\n") + DotLabel(c);
            Out << " [label=\"" << label << "\"]";
        }
        Out << ";\n";
    }
    Out << "}\n";
}

} // namespace vxsql
