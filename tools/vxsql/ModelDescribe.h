// The description of a loaded structure that "vxsql model" prints: every
// filed object by kind with its key fields, description and dependency
// records, as a value tree whose JSON form is the documented output of
// "vxsql model --json".
//
// {
//   "format": "vxsql-model", "version": 1,
//   "script": file name ("-" for standard input),
//   "serverVersion": "st_FireBird_2x", "sqlDialect": 3,
//   "objects": [object, ...],   kinds in the order domain, function, generator,
//                               exception, table, view, procedure, package, trigger,
//                               constraint, index, role, grant; each kind in
//                               the structure's key order
//   "messages": [{"kind": "error" | "warning", "line", "column" (0-based), "text"}]
// }
// object: {"kind", "name", "description", kind members..., "dependsOn": [dependency]}
//   domain:     "type", "default", "nullable", "check", "collation", "charSet"
//   function:   "entryPoint", "module", "freeIt", "arguments": [item], "result": item,
//               "returnsArgument" (0 when the result is a type)
//   generator:  -
//   exception:  "message"
//   table:      "columns": [item], "externalFile", "temporary"
//   view:       "columns": [name], "source"
//   procedure:  "inputs": [item], "outputs": [item], "source"
//   package:    "functions": [name], "procedures": [name] (the routines its header
//               and body declare), "header", "body" (whether the script holds
//               each part), "source" (the header's text), "bodySource"; what
//               either part uses is in its "dependsOn"
//   trigger:    "table", "active", "phase" ("BEFORE" | "AFTER" | ""), "events"
//               (["INSERT", "UPDATE", "DELETE"] as set), "typeCode", "position",
//               "databaseEvent", "source"
//   constraint: "constraintType" ("PRIMARY KEY" | "UNIQUE" | "FOREIGN KEY" | "CHECK"),
//               "table", "columns": [name], "refTable", "refColumns": [name],
//               "updateRule", "deleteRule" (0 none, 2 cascade, 3 set default,
//               4 set null), "index", "source"
//   index:      "table", "columns": [name], "unique", "descending", "active", "computed"
//   role:       -
//   grant:      "text", "privileges", "object", "grantee", "grantOption"
// item (column, parameter, argument, result): {"name", "type", "domain",
//   "nullable", "default", "computed" (source of a computed column, else ""),
//   "dependsOn": [dependency]}
// dependency (one DependsOn record): {"kind" (of the referenced object:
//   "table", "view", "column", "parameter", ...), "name", "owner" (table, view
//   or procedure of a column or parameter; "" otherwise), "ownerKind", "field"
//   (the record's field name, normally ""), "line", "column" (where the
//   parser was when it found the reference: the line, and the 0-based column
//   just after the name)}
// "type" is empty for a computed column without a declared type.
// Missing text members are "" and missing numbers 0, never absent.
#pragma once

#include "ModelValue.h"

#include "engine/frame/MsgManager.h"

#include <string>

namespace engine {
class TObjs;
class TDbObj;
class TFldData;
} // namespace engine

namespace vxsql {

// The "objects" array of a structure.
Value DescribeObjects(const engine::TObjs& Objs);

// A data type as written in a declaration ("NUMERIC(15,2)", "VARCHAR(20)
// CHARACTER SET WIN1251", a domain name).
std::string TypeText(const engine::TFldData& Item);

// The kind word of an object ("table", "column", "constraint").
std::string KindName(const engine::TDbObj& Obj);

// The "messages" array of a message list.
Value DescribeMessages(const engine::TMsgManager& Messages);

} // namespace vxsql
