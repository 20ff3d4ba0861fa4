/*
 * Builds a table object, releases its columns one by one on destruction and looks a column up by
 * name.
 */
#include "engine/model/dbcTable.h"

#include "engine/frame/EngineHooks.h"

#include <exception>

namespace engine {

TTblData::TTblData(TObjs* Objs) : TDbObj(Objs) {
    Kind = okTable;
}

TTblData::~TTblData() {
    Fields.Clear([](TFldData& column) {
        try {
            // An exception leaving a destructor would end the program, so each column's failure is
            // caught here.
            column.BeforeDestruction();
        } catch (const std::exception& e) {
            ShowEngineMessage(std::string("Destroy ") + column.ClassName() + ": " + e.what());
        } catch (...) {
            ShowEngineMessage(std::string("Destroy ") + column.ClassName() + ": unknown error");
        }
    });
}

TFldData* TTblData::FindField(std::string_view Name) const {
    return Fields.Find(Name, GetServerType() == stMSSQLServer);
}

} // namespace engine
