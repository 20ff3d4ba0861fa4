#pragma once

// Step::ReadList: reading the update list and matching its products against the
// installed modules (memVers, and the executables of the modules without a
// database) into memUpdate, sorted by version.

#include "updaterun/core/RunHost.h"
#include "updaterun/steps/Catalogue.h"

#include <QDateTime>
#include <pugixml.hpp>
#include <string>

namespace updaterun {

// ReadUpdateList: posts Step::Start when updates apply, else the error step
// (NoUpdatesNeeded when none applies).
void ReadUpdateList(TRunHost& Host, TCatalogue& Catalogue);

// The first element named Name (ignoring case) below Under, depth first in
// document order; Under itself does not count. Null when there is none.
pugi::xml_node FindElement(const pugi::xml_node& Under, const char* Name);

// A date written YYYYMMDD: year from characters 1 to 4, month from 5 and 6,
// day from 7 and 8. When a part is not a number or the date does not exist,
// Default; a null Default means the current date and time.
QDateTime ParseYYYYMMDD(const std::string& Text, const QDateTime& Default = {});

} // namespace updaterun
