// The two human-facing forms of "vxsql model": a plain listing and a
// Graphviz graph of the dependencies. Both read the description of
// ModelDescribe.h.
#pragma once

#include "ModelValue.h"

#include <ostream>

namespace vxsql {

// One block per object: a head line "kind NAME", then indented lines for its
// key fields, description, items and dependency records ("-> kind NAME.FIELD
// at line:column").
void WriteModelText(std::ostream& Out, const Value& Model);

// A directed graph: one node per table, view, procedure and trigger, and per
// other object that takes part in an edge (grants, roles, indices and
// constraints are no nodes); one edge from an object to each object it
// depends on. A reference to a column or parameter is drawn to its table,
// view or procedure, with the names of the columns as the edge's label; a
// computed column's references start at its table; a foreign key is an edge
// from its table to the referenced table.
void WriteModelDot(std::ostream& Out, const Value& Model);

} // namespace vxsql
