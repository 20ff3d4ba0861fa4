#include "updaterun/steps/SqlScriptRunner.h"

#include "platform/FbQuery.h"

#include <exception>

namespace updaterun {

namespace {

constexpr std::size_t kPrefixLength = 7;
constexpr const char* kDataPrefixes[] = {"SELECT ", "UPDATE ", "INSERT ", "DELETE "};

// Keeps the message of the last database error of one call.
struct ErrorCollector {
    std::string Message;
    void Record(const std::exception& e) { Message = e.what(); }
};

} // namespace

SqlLineKind ClassifySqlLine(std::string_view SQL) {
    // Only ASCII letters can match the four prefixes, so ASCII upper-casing
    // decides the same as the locale's would on code page 1251 bytes.
    std::string prefix(SQL.substr(0, kPrefixLength));
    for (char& c : prefix)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const char* data : kDataPrefixes)
        if (prefix == data) return SqlLineKind::DataStatement;
    return SqlLineKind::ProcedureCall;
}

std::string SqlLineText(std::string_view SQL, std::size_t ValueCount) {
    if (ClassifySqlLine(SQL) == SqlLineKind::DataStatement) return std::string(SQL);
    std::string text = "EXECUTE  PROCEDURE ";
    text += SQL;
    if (ValueCount > 0) {
        text += "(?P0";
        for (std::size_t i = 1; i < ValueCount; ++i)
            text += ",?P" + std::to_string(i);
        text += ")";
    }
    return text;
}

bool ExecSQLStatement(platform::FbDatabase& Database, platform::FbTransaction& Transaction,
                      const std::string& SQL, std::string& ErrorText,
                      const std::vector<platform::FbValue>& Values) {
    if (!Database.Connected()) return false;
    ErrorCollector errors;
    bool result = false;
    {
        // A query of its own for each call; its statement is freed when it
        // goes, and it leaves the transaction as it found it.
        platform::FbQuery query;
        query.SetDatabase(&Database);
        query.SetTransaction(&Transaction);
        try {
            query.SetSQL(SqlLineText(SQL, Values.size()));
            if (ClassifySqlLine(SQL) == SqlLineKind::ProcedureCall && !query.Prepared())
                query.Prepare();
            // Values go to the parameters in order; parameters beyond them stay null.
            for (std::size_t i = 0; i < Values.size() && i < query.Params().Count(); ++i)
                query.Params()[i].Value = Values[i];
            query.ExecQuery();
            result = true;
        } catch (const std::exception& e) {
            errors.Record(e);
        }
    }
    ErrorText = errors.Message;
    return result;
}

} // namespace updaterun
