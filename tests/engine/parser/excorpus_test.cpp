// Real scripts with procedures and triggers: their bodies load without a
// parse error, and the dependency records are what a reader of the script
// expects.
#include "ExParseHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace engine::extest {
namespace {

using Strings = std::vector<std::string>;

std::string Corpus(const std::string& file) {
    std::ifstream in(std::string(RENOVAL_TEST_DATA) + "/corpus/" + file, std::ios::binary);
    EXPECT_TRUE(in) << file;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Has(const Strings& deps, const std::string& dep) {
    return std::find(deps.begin(), deps.end(), dep) != deps.end();
}

TEST(ExCorpus, EmployeeSchemaBodies) {
    ExParsed p(Corpus("fb15_examples_empddl.sql"), st_FireBird_15);
    EXPECT_TRUE(p.Errors().empty()) << p.Errors()[0];
    EXPECT_EQ(p.Objs->Procedures.Count(), 10u);
    EXPECT_EQ(p.Objs->Triggers.Count(), 4u);

    // A procedure that selects from a table links to the table and the
    // columns it names.
    EXPECT_EQ(Deps(p.Objs->FindProcedure("GET_EMP_PROJ")),
              (Strings{"EMPLOYEE_PROJECT", "EMPLOYEE_PROJECT.PROJ_ID", "EMPLOYEE_PROJECT.EMP_NO"}));
    // A trigger links to its table through NEW. columns, and GEN_ID to the
    // generator.
    EXPECT_EQ(Deps(p.Objs->FindTrigger("SET_EMP_NO")),
              (Strings{"EMPLOYEE", "EMPLOYEE.EMP_NO", "EMP_NO_GEN"}));
    const Strings salary = Deps(p.Objs->FindTrigger("SAVE_SALARY_CHANGE"));
    for (const char* d : {"EMPLOYEE.SALARY", "EMPLOYEE.EMP_NO", "SALARY_HISTORY",
                          "SALARY_HISTORY.CHANGE_DATE", "SALARY_HISTORY.PERCENT_CHANGE"})
        EXPECT_TRUE(Has(salary, d)) << d;
    // Exceptions, and a procedure selected from; a recursive call is none.
    EXPECT_TRUE(Has(Deps(p.Objs->FindProcedure("ADD_EMP_PROJ")), "UNKNOWN_EMP_ID"));
    EXPECT_TRUE(Has(Deps(p.Objs->FindProcedure("ALL_LANGS")), "SHOW_LANGS"));
    EXPECT_FALSE(Has(Deps(p.Objs->FindProcedure("DEPT_BUDGET")), "DEPT_BUDGET"));
    // Aliases of a join resolve to their tables.
    const Strings org = Deps(p.Objs->FindProcedure("ORG_CHART"));
    for (const char* d : {"DEPARTMENT.HEAD_DEPT", "DEPARTMENT.MNGR_NO", "EMPLOYEE.FULL_NAME"})
        EXPECT_TRUE(Has(org, d)) << d;
    // A subscripted array column.
    EXPECT_TRUE(Has(Deps(p.Objs->FindProcedure("SHOW_LANGS")), "JOB.LANGUAGE_REQ"));
    // Computed columns.
    EXPECT_EQ(Deps(p.Objs->FindTable("SALARY_HISTORY")->FindField("NEW_SALARY")),
              (Strings{"SALARY_HISTORY.OLD_SALARY", "SALARY_HISTORY.PERCENT_CHANGE"}));
    // The records cover the bodies up to their two-character terminator.
    const TPrcData* all = p.Objs->FindProcedure("ALL_LANGS");
    EXPECT_EQ(all->Source.str().substr(all->Source.size() - 3), "END");
}

TEST(ExCorpus, MessageDatabaseTriggersAndProcedure) {
    // As isql reads it: in dialect 3.
    ExParsed p("SET SQL DIALECT 3;\n" + Corpus("fb25_msgs_msg_ddl.sql"));
    EXPECT_TRUE(p.Errors().empty()) << p.Errors()[0];
    EXPECT_EQ(p.Objs->Triggers.Count(), 6u);
    const Strings modify = Deps(p.Objs->FindTrigger("MSGS$MODIFY"));
    for (const char* d : {"MESSAGES", "MESSAGES.TEXT", "HISTORY", "HISTORY.OLD_ACTION",
                          "CHANGE_NUM", "MESSAGES.ACTION", "MESSAGES.EXPLANATION"})
        EXPECT_TRUE(Has(modify, d)) << d;
    EXPECT_EQ(Deps(p.Objs->FindTrigger("FACILITIES$STORE")),
              (Strings{"FACILITIES", "FACILITIES.LAST_CHANGE"}));
    // An UPDATE in a trigger links the updated table through its SET column.
    EXPECT_EQ(Deps(p.Objs->FindTrigger("MESSAGES$MODIFY")),
              (Strings{"MESSAGES", "FACILITIES", "FACILITIES.LAST_CHANGE", "FACILITIES.FAC_CODE",
                       "MESSAGES.FAC_CODE"}));
    // DECLARE without VARIABLE, TYPE OF, POSITION and SUBSTRING in the body.
    const TPrcData* verify = p.Objs->FindProcedure("VERIFYMSG");
    ASSERT_NE(verify, nullptr);
    EXPECT_EQ(Deps(verify), (Strings{"MESSAGES", "TRANSMSGS", "MESSAGES.FAC_CODE",
                                     "MESSAGES.NUMBER", "TRANSMSGS.LOCALE", "TRANSMSGS.TEXT",
                                     "TRANSMSGS.FAC_CODE", "TRANSMSGS.NUMBER"}));
}

TEST(ExCorpus, LongProceduresWithoutErrorsBesideIsqlCommands) {
    ExParsed p(Corpus("qa_core_1291_win1251_db_script.sql"));
    // SHOW PROCEDURE ...; and EXIT; at the end are isql's own commands.
    ASSERT_FALSE(p.Errors().empty());
    for (const auto& m : p.Parser->Messages.Items)
        EXPECT_TRUE(m->Line == 643 || m->Line == 645) << m->Line << ": " << m->Text;
    EXPECT_EQ(p.Objs->Procedures.Count(), 3u);
    const Strings summ = Deps(p.Objs->FindProcedure("PRC_EXPSUMM_8"));
    EXPECT_TRUE(Has(summ, "PRC_EXPSUMM_8_10"));
    EXPECT_TRUE(Has(summ, "PRC_EXPSUMM_8_20"));
    const Strings summ10 = Deps(p.Objs->FindProcedure("PRC_EXPSUMM_8_10"));
    for (const char* d : {"TBL_INDOC_TEMP", "TBL_OUTDOC_TEMP", "TBL_ITEMSALE", "TBL_INDOC",
                          "TBL_INDOC_TEMP.PRICERUB", "TBL_OUTDOC_TEMP.VOLUME", "TBL_INDOC.DOCTYPE"})
        EXPECT_TRUE(Has(summ10, d)) << d;
}

} // namespace
} // namespace engine::extest
