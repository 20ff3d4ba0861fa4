/*
 * Holds an INI document as a preamble and a list of sections, each a run of lines, and turns it
 * into text and back. Parse fills that model, for Load after a bounded file read, and Text writes
 * it out, for Save to put on disk through a temporary file. Lookups and edits by section go
 * through Find, a linear search that returns the first section whose name matches. Lines that are
 * not entries stay in place as raw text.
 */
#include "platform/IniFile.h"

#include "platform/BoundedFile.h"
#include "platform/FileDescriptor.h"
#include "support/StringFuncs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

using support::SameText;
using support::TrimmedView;

} // namespace

// Grammar of the text, one item per line:
//   line    := blank | comment | header | entry | other
//   comment := (";" | "#") any
//   header  := "[" name "]"            (blanks around name are dropped)
//   entry   := key "=" value           (key and value are trimmed; key not empty)
//   other   := any other text, kept as it is
void IniFile::Parse(std::string_view text) {
    preamble_.clear();
    sections_.clear();
    // A byte-order mark, as editors of other systems write one, is not text
    // (nor is a second one: a document written back must read the same).
    while (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    // Lines go to the section opened last. The pointer is taken anew after each header, since
    // adding a section may move the others in memory.
    std::vector<Line>* target = &preamble_;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view raw = text.substr(0, eol);
        // A final newline leaves nothing more to parse, so "a=1\n" gives one line, and a load and
        // save adds no blank line at the end.
        text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string_view line = TrimmedView(raw);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections_.push_back(
                Section{std::string(TrimmedView(line.substr(1, line.size() - 2))), {}});
            target = &sections_.back().lines;
            continue;
        }
        Line item;
        const size_t eq = line.find('=');
        const bool comment = !line.empty() && (line.front() == ';' || line.front() == '#');
        // The first '=' divides the line: "a=b=c" gives key "a" and value "b=c". The line is
        // already trimmed, so an '=' past position 0 leaves a key that is not empty; "=x" is kept
        // raw.
        if (!comment && eq != std::string_view::npos && eq > 0) {
            item.isEntry = true;
            item.key = std::string(TrimmedView(line.substr(0, eq)));
            item.value = std::string(TrimmedView(line.substr(eq + 1)));
        } else {
            item.raw = std::string(raw);
        }
        target->push_back(std::move(item));
    }
}

bool IniFile::Load(const std::string& path, std::string* Error) {
    BoundedRead read = ReadBoundedFile(path, kMaxBytes);
    if (!read.ok) {
        Parse({});
        if (Error) *Error = read.error;
        return false;
    }
    Parse(read.text);
    return true;
}

std::string IniFile::Text() const {
    std::string out;
    const auto put = [&out](const Line& line) {
        // Entries are rebuilt from key and value, so blanks around the '=' are not kept.
        if (line.isEntry)
            out += line.key + "=" + line.value;
        else
            out += line.raw;
        out += '\n';
    };
    for (const Line& line : preamble_)
        put(line);
    for (const Section& section : sections_) {
        out += "[" + section.name + "]\n";
        for (const Line& line : section.lines)
            put(line);
    }
    return out;
}

bool IniFile::Save(const std::string& path, mode_t mode) const {
    const size_t slash = path.rfind('/');
    // The folder of "a/b.ini" is "a/", that of a bare name is ".". The temporary file must be
    // there because rename cannot cross file systems.
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) mode = existing.st_mode & 07777;
    std::string temp = dir + (dir.back() == '/' ? "" : "/") + ".ini.XXXXXX";
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0) return false;
    const std::string text = Text();
    // mkostemp creates the file with mode 0600, so the wanted mode is set here. Syncing and
    // closing come before the rename, so that a write error shows while the old file is still in
    // place.
    const bool written = ::fchmod(fd.get(), mode) == 0 && WriteAll(fd.get(), text) &&
                         ::fsync(fd.get()) == 0 && fd.Close();
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

const IniFile::Section* IniFile::Find(std::string_view section) const {
    for (const Section& s : sections_)
        if (SameText(s.name, section)) return &s;
    return nullptr;
}

IniFile::Section* IniFile::Find(std::string_view section) {
    return const_cast<Section*>(std::as_const(*this).Find(section));
}

bool IniFile::HasSection(std::string_view section) const {
    return Find(section) != nullptr;
}

std::optional<std::string> IniFile::Read(std::string_view section, std::string_view key) const {
    const Section* s = Find(section);
    if (!s) return std::nullopt;
    // The first entry wins when a key is repeated. Entries in the preamble belong to no section
    // and are not found here.
    for (const Line& line : s->lines)
        if (line.isEntry && SameText(line.key, key)) return line.value;
    return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    std::optional<std::string> value = Read(section, key);
    // The fallback stands in for a missing key only; a key with an empty value gives an empty
    // string.
    return value ? *value : std::string(fallback);
}

void IniFile::AddSection(std::string_view section) {
    if (!Find(section)) sections_.push_back(Section{std::string(section), {}});
}

void IniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
    AddSection(section);
    // Not null, since AddSection has just made sure of the section.
    Section* s = Find(section);
    for (Line& line : s->lines) {
        if (line.isEntry && SameText(line.key, key)) {
            // Only the value changes; the key keeps the spelling and the place it has in the file.
            line.value = std::string(value);
            return;
        }
    }
    // New keys go after the last entry, before trailing blank lines.
    auto pos = s->lines.end();
    // With the lines "k=1", "", "" the new entry lands at index 1. A comment stops the walk, so a
    // trailing comment stays above the new key.
    while (pos != s->lines.begin() && !std::prev(pos)->isEntry &&
           TrimmedView(std::prev(pos)->raw).empty())
        --pos;
    Line line;
    line.isEntry = true;
    line.key = std::string(key);
    line.value = std::string(value);
    s->lines.insert(pos, std::move(line));
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* s = Find(section))
        for (const Line& line : s->lines)
            if (line.isEntry) keys.push_back(line.key);
    return keys;
}

std::vector<std::string> IniFile::Sections() const {
    std::vector<std::string> names;
    for (const Section& s : sections_)
        names.push_back(s.name);
    return names;
}

} // namespace platform
