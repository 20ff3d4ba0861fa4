// Texts of statements that are shown (log lines, messages, listings) must not
// carry a user's password: only the text sent to the server does.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Sql with the string literal (or quoted name) that follows each word
// PASSWORD replaced by '***'. Literals and comments elsewhere are kept as
// they are; a PASSWORD inside them is not a clause and is left alone.
std::string MaskPasswords(std::string_view Sql);

} // namespace engine
