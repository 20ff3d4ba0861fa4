// Loading a stream (one buffer) and loading its lines give the same
// records; the object pool hands its blocks back once a load is over.
#include "engine/exec/dbcIBSQLExec.h"
#include "engine/model/dbcObjPool.h"
#include "engine/parser/dbcStatement.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace engine;

namespace {

TEST(LoadText, StreamAndLinesGiveTheSameRecordsAndThePoolEmpties) {
    const std::string script = "CREATE TABLE T (ID INTEGER, A VARCHAR(10));\r"
                               "CREATE VIEW V AS SELECT ID FROM T;\n"
                               "CREATE INDEX I ON T (A);";
    {
        TIBSQLExec fromStream;
        fromStream.OnErrorMessage = [](TEngineComponent*, const std::string&) {};
        std::istringstream in(script);
        fromStream.LoadFromStream(in);
        TIBSQLExec fromLines;
        fromLines.OnErrorMessage = [](TEngineComponent*, const std::string&) {};
        fromLines.LoadFromStrings(SplitScriptLines(script));
        ASSERT_EQ(fromStream.Statements.size(), 3u);
        ASSERT_EQ(fromStream.Statements.size(), fromLines.Statements.size());
        for (std::size_t i = 0; i < fromLines.Statements.size(); ++i) {
            EXPECT_EQ(fromStream.Statements[i]->SQL, fromLines.Statements[i]->SQL);
            EXPECT_EQ(fromStream.Statements[i]->ObjName, fromLines.Statements[i]->ObjName);
        }
    }
    // The structure of each load is gone, and with it the pool's blocks.
    EXPECT_EQ(PoolBlockCount(), 0u);
}

} // namespace
