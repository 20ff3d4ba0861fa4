// Process memory of one large load. vxsql loads one script and ends; a load
// makes a few times the script's size in small heap blocks (names, texts,
// lists). The C library's heap grows in small steps, and every new 4 KB page
// costs a page fault, which on a virtual machine is the largest single cost
// of loading a big script. ReserveHeapFor lets the heap grow once by a
// multiple of the script's size and asks for huge pages over that stretch,
// so the load takes one fault per 2 MB. Pages still become resident only as
// they are used.
#pragma once

#include "engine/exec/dbcIBSQLExec.h"

#include <memory>
#include <string>

namespace vxsql {

// Prepares the heap for loading the script file at Path ("-" or a file that
// cannot be measured: nothing is done; small scripts need nothing either).
void ReserveHeapFor(const std::string& Path);

// Keeps Exec, with the records and the structure of its load, until the
// process ends, and never frees it: freeing hundreds of thousands of small
// objects one by one right before the end only costs time, and the system
// takes the memory back at once. For a load whose results have been written
// (no connection, no file left open).
void KeepUntilExit(std::unique_ptr<engine::TIBSQLExec> Exec);

} // namespace vxsql
