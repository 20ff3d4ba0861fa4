#pragma once

// Texts from outside (an update list, archive item names, a server's error
// text) written where a terminal or a reader takes them as they are: the log
// file, standard output, the check's listing. Control characters become
// visible escapes ("\x1b"), so that an escape sequence or a carriage return
// cannot repaint a terminal or forge a line; UTF-8 text (Cyrillic included)
// stays as it is.

#include <string>
#include <string_view>

namespace support {

struct TPrintableOptions {
    // Written in place of each line break of the text (CR LF, or a lone LF);
    // empty: line breaks are escaped like the other control characters. A
    // lone CR is never a line break.
    std::string_view LineBreak;
    // Tabs stay as they are (false: escaped as "\x09").
    bool KeepTab = true;
};

// Text with every control character written as "\x" and two lower-case hex
// digits: the C0 controls (below 0x20), DEL (0x7f), the C1 controls in
// their UTF-8 form (U+0080 to U+009F, each of their two bytes) and every
// byte that is not part of valid UTF-8.
std::string PrintableText(std::string_view Text, const TPrintableOptions& Options = {});

} // namespace support
