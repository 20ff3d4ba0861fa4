#pragma once

// Reading a JSON string literal: the package note of a Linux program and the
// stand-in update server's request log are JSON texts.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// string := '"' { char | '\' escape } '"'
// The string that starts at At (a '"'), its escapes decoded (\uXXXX as
// UTF-8 of the code unit; surrogates are not paired); At moves past its
// closing quote. Nothing, with At left inside, when the text there is not a
// whole string literal.
std::optional<std::string> ReadJsonString(std::string_view Text, std::size_t& At);

} // namespace platform
