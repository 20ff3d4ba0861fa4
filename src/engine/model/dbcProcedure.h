// A stored procedure: input and output parameters and its PSQL body (Source).
#pragma once

#include "engine/model/dbcField.h"

namespace engine {

class TPrcData : public TDbObj {
public:
    explicit TPrcData(TObjs* Objs) : TDbObj(Objs) { Kind = okProcedure; }
    const char* ClassName() const override { return "TPrcData"; }

    // Frees and removes every parameter (before ALTER PROCEDURE re-reads them).
    void ClearParams() {
        InParams.Clear();
        OutParams.Clear();
    }

    TFldList InParams;  // in declaration order, keyed by name; owned
    TFldList OutParams; // RETURNS parameters, in declaration order; owned
};

} // namespace engine
