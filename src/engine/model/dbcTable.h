// A table: its ordered columns and its temporary-table and external-file
// settings.
#pragma once

#include "engine/model/dbcField.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

enum TOnCommitAction : std::uint8_t {
    ocNone = 0,
    ocDeleteRows = 1,
    ocPreserveRows = 2,
};

class TTblData : public TDbObj {
public:
    explicit TTblData(TObjs* Objs);
    // Frees the columns in list order; a column that fails to release what it
    // holds is reported through the engine's message-box hook and destruction
    // goes on with the next one.
    ~TTblData() override;
    const char* ClassName() const override { return "TTblData"; }

    // The first column named Name (ignoring case for the MS SQL Server type).
    TFldData* FindField(std::string_view Name) const;

    TFldList Fields;          // columns in declaration order, each under its name; owned
    std::string ExternalFile; // EXTERNAL FILE name
    bool Temporary = false;   // GLOBAL TEMPORARY
    std::uint8_t OnCommitAction = ocNone;
};

} // namespace engine
